#include "Model/TaskFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>

#include <Platform/Paths.h>
#include <Utils/FileSystem.h>

#include "Common/TaskFolders.h"

namespace Model::TaskFiles {

namespace {

QString UnderRoot(const QString& path)
{
    return path.startsWith('/') ? path : "/" + path;
}

bool IsNetworkPath(const QString& path)
{
    return path.startsWith("//") || path.startsWith("\\\\");
}

} // namespace

QString CloudServerPath(const QString& local)
{
    return UnderRoot(QString(local).remove(':'));
}

QString OtherFileServerPath(const QString& local)
{
    return UnderRoot(QString(local).replace(":/", "/"));
}

QString LightMapServerPath(const QString& local)
{
    if (IsNetworkPath(local))
        return "/unc" + local.mid(1);
    return CloudServerPath(local);
}

QString SaveDirFolder(const QString& saveDir)
{
    static const QRegularExpression drivePath("^[A-Za-z]:[\\\\/]");
    if (saveDir.isEmpty() || IsNetworkPath(saveDir))
        return {};
    if (drivePath.match(saveDir).hasMatch())
        return Platform::Paths::FromWindows(saveDir);
    if (saveDir.startsWith('/'))
        return QDir::cleanPath(saveDir);
    return {};
}

QString FetchFolder(const QString& saveDir, const QString& taskId)
{
    const QString mapped = SaveDirFolder(saveDir);
    if (!mapped.isEmpty()) {
        if (const auto own = TaskFolders::CheckOwnFolder(mapped))
            return *own;
    }
    const QString name = PlainName(taskId);
    if (name.isEmpty())
        return {};
    return FileSystem::Join({TaskFolders::CloudAnalysisFolder(), "vendrel_task_" + name});
}

QString PlainName(const QString& taskId)
{
    constexpr int kLongest = 64;
    QString name = taskId;
    for (QChar& c : name) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain)
            c = '_';
    }
    if (name == taskId && name.size() <= kLongest)
        return name;
    const QByteArray hash = QCryptographicHash::hash(taskId.toUtf8(), QCryptographicHash::Md5).toHex().left(8);
    return name.left(kLongest) + "_" + QString::fromLatin1(hash);
}

} // namespace Model::TaskFiles
