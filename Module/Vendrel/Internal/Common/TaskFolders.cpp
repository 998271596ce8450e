#include "Common/TaskFolders.h"

#include <QDir>
#include <QFileInfo>

#include <Platform/Paths.h>
#include <Utils/FileSystem.h>


namespace TaskFolders {

namespace {

const QString kPrefix = QStringLiteral("vendrel_");

// The same folder: the same cleaned text, or, where both exist, the same
// folder once links are resolved (the temporary folder may be reached
// through a link).
bool SameFolder(const QString& folder, const QString& root)
{
    const QString cleanRoot = QDir::cleanPath(root);
    if (cleanRoot.isEmpty())
        return false;
    if (folder == cleanRoot)
        return true;
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(cleanRoot).canonicalFilePath();
}

// A sub-folder of the projects folder that is not a link.
bool IsProjectSubFolder(const QString& folder)
{
    const QFileInfo sub(folder);
    return !sub.fileName().isEmpty() && !sub.isSymLink() && SameFolder(sub.path(), ProjectsFolder());
}

} // namespace

QString ProjectsFolder()
{
    return Platform::Paths::FromWindows(QStringLiteral("C:/ProgramData/Kestrune/projects"));
}

QString CloudAnalysisFolder()
{
    return FileSystem::Join({ProjectsFolder(), "cloud-analysis"});
}

QString CloneFolder()
{
    return Platform::Paths::CacheDir(QStringLiteral("TaskClone"));
}

std::expected<QString, QString> CheckOwnFolder(const QString& path)
{
    auto refuse = [&path](const QString& why) {
        return std::unexpected(QStringLiteral("不是本客户端的任务文件夹 %1：%2").arg(path, why));
    };
    QString text = path;
    text.replace('\\', '/');
    if (!text.startsWith('/'))
        return refuse(QStringLiteral("不是绝对路径"));
    if (text.split('/').contains(QStringLiteral("..")))
        return refuse(QStringLiteral("路径含有.."));
    const QString folder = QDir::cleanPath(text);
    const QFileInfo info(folder);
    if (!info.fileName().startsWith(kPrefix))
        return refuse(QStringLiteral("文件夹名不以vendrel_开头"));
    if (info.isSymLink())
        return refuse(QStringLiteral("文件夹是链接"));
    const QString parent = info.path();
    if (!SameFolder(parent, QDir::tempPath()) && !SameFolder(parent, CloneFolder()) && !IsProjectSubFolder(parent))
        return refuse(QStringLiteral("文件夹不在临时文件夹、项目文件夹或克隆文件夹中"));
    return folder;
}

} // namespace TaskFolders
