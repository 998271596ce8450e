#include "Common/TaskFolders.h"

#include <QDir>
#include <QFileInfo>

#include <Platform/Paths.h>
#include <Utils/FileSystem.h>
#include <Utils/FolderOwner.h>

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

// Something is at the path, a link included (even one pointing nowhere).
bool Present(const QFileInfo& info)
{
    return info.exists() || info.isSymLink();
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

std::expected<QString, QString> CheckOwnFolder(const QString& path, Presence presence)
{
    auto refuse = [&path](const QString& why) {
        return std::unexpected(QStringLiteral("拒绝的文件夹 %1：%2").arg(path, why));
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
    if (presence == Presence::Exists && !info.isDir())
        return refuse(QStringLiteral("文件夹不存在"));

    // The place the folder is in, and the names from there down to it: the
    // projects sub-folder must be this user's as much as the folder.
    const QString parent = info.path();
    QString root;
    QStringList names;
    if (SameFolder(parent, QDir::tempPath())) {
        root = QDir::tempPath();
    } else if (SameFolder(parent, CloneFolder())) {
        root = CloneFolder();
    } else {
        const QFileInfo sub(parent);
        if (sub.fileName().isEmpty() || sub.isSymLink() || !SameFolder(sub.path(), ProjectsFolder()))
            return refuse(QStringLiteral("文件夹不在临时文件夹、项目文件夹或克隆文件夹中"));
        root = ProjectsFolder();
        if (Present(sub))
            names << sub.fileName();
    }
    if (Present(info))
        names << info.fileName();
    // Checked from the place with its links resolved, by name below it: the
    // place may be reached through a link, nothing below it may.
    if (!names.isEmpty()) {
        const QString place = QFileInfo(root).canonicalFilePath();
        if (place.isEmpty())
            return refuse(QStringLiteral("无法读取 %1").arg(root));
        if (const auto owned = FolderOwner::CheckBelow(place, FileSystem::Join(QStringList{place} + names)); !owned)
            return refuse(owned.error());
    }
    return folder;
}

} // namespace TaskFolders
