/*
 * Installs a waiting hot update, then starts the host. Run takes the launcher's own lock first and
 * calls InstallHotUpdate before StartHost, since the install is skipped while a host holds its
 * lock. The install compares the package with the digest stored beside it, unpacks it into the
 * application folder and deletes both files. A skipped or failed install does not keep the host
 * from being started.
 */
#include "Launcher.h"

#include "Identity.h"
#include "PackageExtractor.h"
#include "UpdaterLog.h"

#include <Platform/Paths.h>
#include <Platform/Process.h>
#include <Platform/SingleInstance.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace Launcher {
namespace {

constexpr qint64 kHashPiece = 1048576;

// The host holds its lock for as long as it runs; a missing host runs nowhere.
bool HostRunning(const QString& brand)
{
    Platform::SingleInstance lock(TrayDock::HostLockName(brand));
    if (!lock.TryLock())
        return true;
    // The lock was taken only as a test; the host started later needs it free.
    lock.Release();
    return false;
}

} // namespace

void InstallHotUpdate(const QString& appDir, const QString& brand, UpdaterLog& log)
{
    if (HostRunning(brand))
        return;

    // Where the host leaves them: the user's cache folder, not the application folder.
    const QString pkg = Platform::Paths::CacheDir(QStringLiteral("HotUpdate/pkg"));
    const QString dat = Platform::Paths::CacheDir(QStringLiteral("HotUpdate/dat"));
    // Both files are needed: the package and the digest it is checked against.
    if (!QFile::exists(pkg) || !QFile::exists(dat)) {
        log.Write(QStringLiteral("没有热更新"));
        return;
    }

    QFile datFile(dat);
    if (!datFile.open(QIODevice::ReadOnly)) {
        log.Write(QStringLiteral("打开文件失败 ") + dat + QLatin1Char(' ') + datFile.errorString());
        return;
    }
    const QString expected = QString::fromUtf8(datFile.readAll());
    datFile.close();
    log.Write(QStringLiteral("期待的md5 ") + dat + QStringLiteral(" => ") + expected);

    QFile pkgFile(pkg);
    if (!pkgFile.open(QIODevice::ReadOnly)) {
        log.Write(QStringLiteral("打开文件失败 ") + pkg + QLatin1Char(' ') + pkgFile.errorString());
        return;
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    while (!pkgFile.atEnd()) {
        const QByteArray piece = pkgFile.read(kHashPiece);
        // A failed read gives no bytes while atEnd() can stay false; without the break the loop
        // would never end.
        if (piece.isEmpty())
            break;
        hash.addData(piece);
    }
    pkgFile.close();
    const QString computed = QString::fromLatin1(hash.result().toHex());
    log.Write(QStringLiteral("真实的md5 ") + pkg + QStringLiteral(" => ") + computed);

    // The match is exact: toHex() gives 32 lower-case digits, so upper case or a trailing newline
    // in the digest file counts as different.
    if (computed != expected) {
        log.Write(QStringLiteral("md5不相同 不执行热更新"));
        return;
    }

    log.Write(QStringLiteral("开始解压缩热更新包"));
    // A failure returns before the removals, so both files stay and the next start tries again.
    if (auto extracted = ExtractPackage(pkg, appDir); !extracted) {
        log.Write(extracted.error());
        log.Write(QStringLiteral("解压缩失败"));
        return;
    }
    // Removed only after a full extraction; a pair left here would be installed again at the next
    // start.
    const bool pkgRemoved = QFile::remove(pkg);
    log.Write(QStringLiteral("删除文件: ") + pkg + QLatin1Char(' ') +
              (pkgRemoved ? QLatin1Char('1') : QLatin1Char('0')));
    const bool datRemoved = QFile::remove(dat);
    log.Write(QStringLiteral("删除文件: ") + dat + QLatin1Char(' ') +
              (datRemoved ? QLatin1Char('1') : QLatin1Char('0')));
    log.Write(QStringLiteral("更新完成"));
}

void InstallHotUpdate(const QString& brand)
{
    InstallHotUpdate(QCoreApplication::applicationDirPath(), brand, ProcessLog());
}

void StartHost(const QString& appDir, const QString& brand, UpdaterLog& log)
{
    const QString host = appDir + QLatin1Char('/') + TrayDock::HostExecutableName(brand);
    if (!QFileInfo(host).isFile()) {
        log.Write(QStringLiteral("启动失败 找不到主程序 ") + host);
        return;
    }
    if (auto started = Platform::Process::StartDetached(host, {}, appDir); !started)
        log.Write(QStringLiteral("启动失败 ") + host + QLatin1Char(' ') + started.error());
}

int Run(int argc, char** argv, const QString& brand)
{
    // Must exist before applicationName() and applicationDirPath() are used below.
    QCoreApplication app(argc, argv);
    // Held until the process ends: a second launcher of this name does nothing.
    auto* instance = new Platform::SingleInstance(QStringLiteral("Launcher.") + QCoreApplication::applicationName());
    if (!instance->TryLock())
        return 0;
    InstallHotUpdate(brand);
    StartHost(QCoreApplication::applicationDirPath(), brand, ProcessLog());
    return 0;
}

} // namespace Launcher
