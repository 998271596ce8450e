/*
 * Vets a folder path from a local process: first its text, then the entry itself, then where its
 * parent really lies. The first failed check ends the call with a reason that quotes the path as
 * it was sent. Locations are compared as canonical paths, so a link on the way to the temporary or
 * projects folder causes no mismatch.
 */
#include "TcpServer/ScratchFolder.h"

#include <QDir>
#include <QFileInfo>

#include "Common/TaskFolders.h"

namespace LocalRpc {

namespace {

const QString kPrefix = QStringLiteral("vendrel_");

QString Canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

bool InTemporaryFolder(const QString& parent)
{
    const QString temporary = Canonical(QDir::tempPath());
    // A missing path has an empty canonical form, so without this test two missing folders would
    // compare equal.
    return !temporary.isEmpty() && Canonical(parent) == temporary;
}

bool InProjectSubFolder(const QString& parent)
{
    const QString projects = Canonical(TaskFolders::ProjectsFolder());
    const QFileInfo sub(parent);
    return !projects.isEmpty() && !sub.isSymLink() && sub.isDir() && Canonical(sub.path()) == projects;
}

} // namespace

std::expected<QString, QString> CheckScratchFolder(const QString& sent)
{
    QString text = sent;
    text.replace('\\', '/');
    auto refuse = [&sent](const QString& why) {
        return std::unexpected(QStringLiteral("拒绝的文件夹 %1：%2").arg(sent, why));
    };
    if (!text.startsWith('/'))
        return refuse(QStringLiteral("不是绝对路径"));
    // Cleaning comes before the name check: "/tmp/vendrel_a/" would otherwise have an empty file
    // name.
    const QString folder = QDir::cleanPath(text);
    const QFileInfo info(folder);
    if (!info.fileName().startsWith(kPrefix))
        return refuse(QStringLiteral("文件夹名不以vendrel_开头"));
    // Tested before isDir, which follows links and would accept a link to a folder.
    if (info.isSymLink())
        return refuse(QStringLiteral("文件夹是链接"));
    if (!info.isDir())
        return refuse(QStringLiteral("文件夹不存在"));
    if (!InTemporaryFolder(info.path()) && !InProjectSubFolder(info.path()))
        return refuse(QStringLiteral("文件夹不在临时文件夹或项目文件夹中"));
    return folder;
}

} // namespace LocalRpc
