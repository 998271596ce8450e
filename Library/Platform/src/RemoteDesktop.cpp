#include "Platform/RemoteDesktop.h"

#include "Platform/DataProtection.h"
#include "Platform/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::RemoteDesktop {
namespace {

const char kDefaultClient[] = "xfreerdp";
const QString kPasswordLine = QStringLiteral("password 51:b:");

// `folder` as a real folder of this user that only this user can enter.
std::expected<void, QString> MakePrivateFolder(const QString& folder)
{
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(qt_error_string(errno));
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return std::unexpected(qt_error_string(errno));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return std::unexpected(QString("不是本用户的文件夹 %1").arg(folder));
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return std::unexpected(qt_error_string(errno));
    return {};
}

} // namespace

QString ConnectionFolder()
{
    return Paths::CacheDir(QStringLiteral("rdp"));
}

std::expected<QString, QString> WriteConnectionFile(const QString& fileName, const QByteArray& text)
{
    if (fileName.isEmpty() || fileName == "." || fileName == ".." || fileName.contains('/'))
        return std::unexpected(QString("无效的文件名 %1").arg(fileName));
    const QString folder = ConnectionFolder();
    if (auto made = MakePrivateFolder(folder); !made)
        return std::unexpected(made.error());

    // Whatever holds the name (an earlier file, a link) goes first; the new
    // file is created here exclusively, so nothing is written through a link.
    const QString path = folder + "/" + fileName;
    const QByteArray native = QFile::encodeName(path);
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        return std::unexpected(qt_error_string(errno));
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(qt_error_string(errno));
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        const QString error = file.errorString();
        ::close(fd);
        ::unlink(native.constData());
        return std::unexpected(error);
    }
    if (file.write(text) != text.size() || !file.flush()) {
        const QString error = file.errorString();
        file.close();
        ::unlink(native.constData());
        return std::unexpected(error);
    }
    file.close();
    return path;
}

std::expected<QString, QString> Client(const QString& configured)
{
    const QString wanted = configured.trimmed();
    if (wanted.isEmpty()) {
        const QString found = QStandardPaths::findExecutable(kDefaultClient);
        if (found.isEmpty())
            return std::unexpected(
                QString("未配置远程桌面客户端（设置 Palumo/RdpClient），PATH 中也没有 %1").arg(kDefaultClient));
        return found;
    }
    const QString found = wanted.contains('/') ? wanted : QStandardPaths::findExecutable(wanted);
    const QFileInfo info(found);
    if (found.isEmpty() || !info.isFile() || !info.isExecutable())
        return std::unexpected(QString("找不到配置的远程桌面客户端 %1").arg(wanted));
    return info.absoluteFilePath();
}

QStringList Arguments(const QString& connectionFile)
{
    return {connectionFile, QStringLiteral("/from-stdin:force"), QStringLiteral("/cert:tofu")};
}

std::expected<QByteArray, QString> StandardInput(const QString& connectionText)
{
    QString hex;
    for (const QString& line : connectionText.split('\n')) {
        if (line.startsWith(kPasswordLine)) {
            hex = line.mid(kPasswordLine.size()).trimmed();
            break;
        }
    }
    if (hex.isEmpty())
        return QByteArray("\n");
    const auto plain = DataProtection::Unprotect(QByteArray::fromHex(hex.toLatin1()));
    if (!plain)
        return std::unexpected(plain.error());
    // The sealed bytes are UTF-16LE code units.
    const QByteArray& units = *plain;
    QString password;
    for (int i = 0; i + 1 < units.size(); i += 2)
        password.append(
            QChar(static_cast<ushort>(static_cast<uchar>(units[i]) | static_cast<uchar>(units[i + 1]) << 8)));
    return password.toUtf8() + '\n';
}

QString TrustFolder(const QString& nodeKey)
{
    const QByteArray name = QCryptographicHash::hash(nodeKey.toUtf8(), QCryptographicHash::Sha256).toHex();
    const QString folder = Paths::DataRoot() + "/RemoteDesktop/" + QString::fromLatin1(name);
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

QProcessEnvironment Environment(const QString& nodeKey)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), TrustFolder(nodeKey));
    return environment;
}

} // namespace Platform::RemoteDesktop
