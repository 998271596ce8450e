/*
 * Converts local paths to their service-side form, and finds or makes the folder for a fetched
 * cloud result. Both folder functions try the task's save folder first and then a folder named
 * from the prefix, the plain task id and a random part. They build that name from the same prefix
 * and PlainName, which is how FetchFolder finds again what MakeFetchFolder made. FetchFolder also
 * asks for the lock file, so a folder whose result is not yet unpacked is passed over.
 */
#include "Model/TaskFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <glog/logging.h>

#include <cerrno>
#include <cstring>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Only a colon directly before a slash goes: "D:/a/b" becomes "/D/a/b", while "/a:b" keeps its
    // colon, which CloudServerPath would drop.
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
    // A separator must follow the colon. "D:x" is relative to the current folder of that drive,
    // matches no case below and gives an empty result.
    static const QRegularExpression drivePath("^[A-Za-z]:[\\\\/]");
    // Network paths must be refused before the test for a leading "/", since "//host/x" would pass
    // it and be cleaned to the local path "/host/x".
    if (saveDir.isEmpty() || IsNetworkPath(saveDir))
        return {};
    if (drivePath.match(saveDir).hasMatch())
        return Platform::Paths::FromWindows(saveDir);
    if (saveDir.startsWith('/'))
        return QDir::cleanPath(saveDir);
    return {};
}

namespace {

const QString kFetchPrefix = QStringLiteral("vendrel_task_");

// The save folder on this machine when it has the form of one of ours.
QString OwnSaveDirForm(const QString& saveDir)
{
    const QString mapped = SaveDirFolder(saveDir);
    if (mapped.isEmpty())
        return {};
    const auto own = TaskFolders::CheckOwnFolder(mapped);
    return own ? *own : QString();
}

bool HoldsLock(const QString& folder)
{
    return QFileInfo(FileSystem::Join({folder, TaskFiles::kLock})).isFile();
}

// The save folder, made by this user for this fetch, or, where it is there
// already, this user's own.
std::expected<QString, QString> MadeSaveDir(const QString& folder)
{
    using TaskFolders::Presence;
    // mkdir makes a single level, so missing parents are made first.
    const QString parent = QFileInfo(folder).path();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return std::unexpected(QStringLiteral("无法创建文件夹 %1").arg(parent));
    // Checked before mkdir, so a refused path gets no folder, and again afterwards, because EEXIST
    // is let through and the folder may not be the one made here.
    if (const auto place = TaskFolders::CheckOwnFolder(folder); !place)
        return place;
    // Only this user may enter it; one that someone made first is checked.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(
            QStringLiteral("无法创建文件夹 %1：%2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    return TaskFolders::CheckOwnFolder(folder, Presence::Exists);
}

// A new folder of ours for the task, under a name nobody could take first.
std::expected<QString, QString> MadeFreshFolder(const QString& taskId)
{
    const QString name = PlainName(taskId);
    if (name.isEmpty())
        return std::unexpected(QStringLiteral("任务号为空"));
    const QString cloud = TaskFolders::CloudAnalysisFolder();
    if (!QDir().mkpath(cloud))
        return std::unexpected(QStringLiteral("无法创建文件夹 %1").arg(cloud));
    // mkdtemp writes the random characters over the six X in this buffer, so afterwards `pattern`
    // holds the real name of the folder.
    QByteArray pattern = QFile::encodeName(FileSystem::Join({cloud, kFetchPrefix + name + "_XXXXXX"}));
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::unexpected(QStringLiteral("无法创建文件夹 %1：%2")
                                   .arg(QFile::decodeName(pattern), QString::fromLocal8Bit(std::strerror(errno))));
    const QString folder = QFile::decodeName(pattern);
    const auto own = TaskFolders::CheckOwnFolder(folder, TaskFolders::Presence::Exists);
    // The folder was only just made and is still empty, so rmdir can remove it; otherwise a
    // refused folder would stay behind.
    if (!own)
        ::rmdir(pattern.constData());
    return own;
}

} // namespace

QString FetchFolder(const QString& saveDir, const QString& taskId)
{
    using TaskFolders::Presence;
    const QString saved = OwnSaveDirForm(saveDir);
    if (!saved.isEmpty() && TaskFolders::CheckOwnFolder(saved, Presence::Exists) && HoldsLock(saved))
        return saved;
    const QString name = PlainName(taskId);
    if (name.isEmpty())
        return {};
    static const QRegularExpression randomPart("^[A-Za-z0-9]{6}$");
    const QString prefix = kFetchPrefix + name + "_";
    const QDir cloud(TaskFolders::CloudAnalysisFolder());
    for (const QFileInfo& entry :
         cloud.entryInfoList({prefix + "*"}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        // The wildcard also catches longer ids. For id "7" it matches "vendrel_task_7_b_Ab12Cd",
        // but the rest "b_Ab12Cd" is not six letters or digits, so that folder of another task is
        // skipped.
        if (!randomPart.match(entry.fileName().mid(prefix.size())).hasMatch())
            continue;
        const auto own = TaskFolders::CheckOwnFolder(entry.absoluteFilePath(), Presence::Exists);
        if (own && HoldsLock(*own))
            return *own;
    }
    return {};
}

std::expected<QString, QString> MakeFetchFolder(const QString& saveDir, const QString& taskId)
{
    const QString saved = OwnSaveDirForm(saveDir);
    if (!saved.isEmpty()) {
        const auto made = MadeSaveDir(saved);
        // An unusable save folder does not fail the fetch: the reason is logged and a fresh folder
        // is tried.
        if (made)
            return made;
        LOG(WARNING) << "云解析任务保存目录不可用 " << made.error().toStdString();
    }
    return MadeFreshFolder(taskId);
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
    // An unchanged id of at most 64 characters is its own name, and an empty id also returns here,
    // as empty; the callers test for that.
    if (name == taskId && name.size() <= kLongest)
        return name;
    // The hash is taken over the original id, because "a:b" and "a/b" both turn into "a_b" and
    // differ only by this suffix. The longest result is 64 + 1 + 8 = 73 characters.
    const QByteArray hash = QCryptographicHash::hash(taskId.toUtf8(), QCryptographicHash::Md5).toHex().left(8);
    return name.left(kLongest) + "_" + QString::fromLatin1(hash);
}

} // namespace Model::TaskFiles
