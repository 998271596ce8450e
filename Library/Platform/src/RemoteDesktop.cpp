#include "Platform/RemoteDesktop.h"

#include "Platform/DataProtection.h"
#include "Platform/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Platform::RemoteDesktop {
namespace {

const char kDefaultClient[] = "xfreerdp";
const QString kPasswordLine = QStringLiteral("password 51:b:");

} // namespace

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
        password.append(QChar(static_cast<ushort>(static_cast<uchar>(units[i]) | static_cast<uchar>(units[i + 1]) << 8)));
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
