#include "Node/RemoteDesktopLaunch.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QStringList>

#include <Platform/DataProtection.h>
#include <Platform/Process.h>
#include <Platform/RemoteDesktop.h>
#include <Utils/FileSystem.h>

#include <glog/logging.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "Controller.h"
#include "PalumoTiming.h"
#include "ServiceSettings.h"
#include "ServiceText.h"

namespace RemoteDesktopLaunch {
namespace {

using Platform::Process::OwnedProcess;

// The client processes started, for the module's end.
QList<QPointer<OwnedProcess>>& ClientProcesses()
{
    static QList<QPointer<OwnedProcess>> clients;
    return clients;
}

const char kLoginFailed[] = "登录失败";
const char kBillingTitle[] = "云电脑关机及停止计费提示";
const char kBillingText[] = "您当前仅退出了该台云电脑，并未关闭该云电脑，计费仍在继续。\n"
                            "如需停止计费，请点击该机器列表最右边【删除】按钮，以停止计费并销毁机器。\n\n";
// Exit statuses from here up mean the client could not connect.
constexpr int kConnectFailureStatus = 128;
// Lines of the client's output kept for the error text.
constexpr int kKeptLines = 40;

// Clients still running on each connection file (GUI thread only): the file
// goes when the last of them has ended.
QHash<QString, int>& RunningClients()
{
    static QHash<QString, int> running;
    return running;
}

// Counts one client on `path`; calling the result (once or more) counts it
// out again.
std::function<void()> ClientOn(const QString& path)
{
    ++RunningClients()[path];
    auto done = std::make_shared<bool>(false);
    return [path, done]() {
        if (*done)
            return;
        *done = true;
        auto& running = RunningClients();
        if (--running[path] > 0)
            return;
        running.remove(path);
        QFile::remove(path);
    };
}

// The client's last "ERRCONNECT_..." text, else its exit status: for the log.
QString FailureText(const QStringList& lines, int exitCode)
{
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const int at = it->indexOf("ERRCONNECT_");
        if (at >= 0)
            return it->mid(at).trimmed();
    }
    return QString("远程桌面客户端退出，状态 %1").arg(exitCode);
}

// What the customer reads when the client could not connect: the node by
// name and address, and the likely cause in words rather than the client's
// own error code.
QString ConnectFailureText(const QString& nodeName, const QString& publicIp, const QString& clientText)
{
    QString cause = "无法连接到云电脑，请确认云电脑正在运行且本机网络通畅";
    if (clientText.contains("LOGON") || clientText.contains("AUTHENTICATION") || clientText.contains("PASSWORD") ||
        clientText.contains("ACCOUNT"))
        cause = "云电脑未接受登录账号或密码";
    else if (clientText.contains("TLS") || clientText.contains("NEGO") || clientText.contains("SECURITY"))
        cause = "与云电脑的安全连接未能建立";
    else if (clientText.contains("CANCELLED"))
        cause = "连接已被取消";
    const QString node = nodeName.isEmpty() ? publicIp : QString("“%1”（%2）").arg(nodeName, publicIp);
    return QString("连接云电脑%1失败：%2。\n请稍后重试，如仍无法连接请联系客服。").arg(node, cause);
}

// Keeps the last lines of the client's output.
void KeepOutput(QProcess* process, QStringList& lines, QString& partial)
{
    partial += QString::fromLocal8Bit(process->readAll());
    QStringList parts = partial.split('\n');
    partial = parts.takeLast();
    for (const QString& part : parts)
        lines << part;
    while (lines.size() > kKeptLines)
        lines.removeFirst();
}

// The file holds the address, the user and the sealed password: private to
// the user (see Platform::RemoteDesktop::WriteConnectionFile).
std::optional<QString> WriteConnectionFile(const QString& fileName, const QString& text)
{
    auto written = Platform::RemoteDesktop::WriteConnectionFile(fileName, text.toUtf8());
    if (!written) {
        Controller::Instance()->ShowError(kLoginFailed, "生成rdp文件失败: " + written.error());
        return std::nullopt;
    }
    return *written;
}

// `nodeName` and `publicIp` name the node in a failure.
void StartClient(const QString& path, const QString& text, const QString& nodeKey, const QString& nodeName,
                 const QString& publicIp)
{
    Controller* controller = Controller::Instance();
    const auto gone = ClientOn(path);
    const auto client = Platform::RemoteDesktop::Client(ServiceSettings::RdpClient());
    if (!client) {
        gone();
        controller->ShowError(kLoginFailed, "执行rdp文件失败: " + client.error());
        return;
    }
    auto input = Platform::RemoteDesktop::StandardInput(text);
    if (!input) {
        LOG(ERROR) << "RemoteDesktopLaunch 无法解密rdp文件中的密码: " << input.error().toStdString();
        input = QByteArray("\n");
    }

    // Owned: the client, and whatever a wrapper of it starts, ends with the
    // host however the host ends ("退出" kills it outright).
    auto* process = new OwnedProcess();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setProcessEnvironment(Platform::RemoteDesktop::Environment(nodeKey));
    auto output = std::make_shared<std::pair<QStringList, QString>>();
    QObject::connect(process, &QProcess::readyRead, process,
                     [process, output]() { KeepOutput(process, output->first, output->second); });
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
                     [process, output, gone, nodeName, publicIp](int exitCode, QProcess::ExitStatus status) {
                         KeepOutput(process, output->first, output->second);
                         QStringList lines = output->first;
                         lines << output->second;
                         process->deleteLater();
                         gone();
                         // No session ran: one failure naming the node, and no
                         // reminder that a session bills on after it ends.
                         if (status == QProcess::NormalExit && exitCode >= kConnectFailureStatus) {
                             const QString clientText = FailureText(lines, exitCode);
                             LOG(WARNING) << "远程桌面连接失败 " << publicIp.toStdString() << " 状态 " << exitCode
                                          << ": " << clientText.toStdString();
                             Controller::Instance()->ShowError(kLoginFailed,
                                                               ConnectFailureText(nodeName, publicIp, clientText));
                             return;
                         }
                         Controller::Instance()->ShowError(kBillingTitle, kBillingText);
                     });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, process, &OwnedProcess::KillGroup);
    ClientProcesses().append(process);

    process->start(*client, Platform::RemoteDesktop::Arguments(path), QIODevice::ReadWrite);
    if (!process->waitForStarted(static_cast<int>(PalumoTiming::Get().rdpClientStart.count()))) {
        const QString error = process->errorString();
        process->deleteLater();
        gone();
        controller->ShowError(kLoginFailed, "执行rdp文件失败: " + error);
        return;
    }
    process->write(*input);
    process->closeWriteChannel();
}

} // namespace

void StopClients()
{
    for (const QPointer<OwnedProcess>& process : std::exchange(ClientProcesses(), {})) {
        if (!process || process->state() == QProcess::NotRunning)
            continue;
        process->KillGroup();
        // Reaps it: a killed process ends at once.
        process->waitForFinished(static_cast<int>(PalumoTiming::Get().teardownBound.count()));
    }
}

QString ProtectPassword(const QString& password)
{
    QByteArray units;
    for (const QChar unit : password) {
        if (unit.unicode() == 0)
            break;
        units.append(static_cast<char>(unit.unicode() & 0xFF));
        units.append(static_cast<char>(unit.unicode() >> 8));
    }
    const auto sealed = Platform::DataProtection::Protect(units);
    if (!sealed) {
        LOG(ERROR) << "Encryption error using DataProtection: " << sealed.error().toStdString();
        return QString();
    }
    return QString::fromLatin1(sealed->toHex().toUpper());
}

QString ConnectionText(const QString& publicIp, const QString& protectedPassword)
{
    return QStringList{
        "authentication level:i:2",
        "auto connect:i:1",
        "full address:s:" + publicIp,
        "username:s:Administrator",
        "password 51:b:" + protectedPassword,
        "span monitors:i:1",
        "use multimon:i:1",
    }
        .join('\n');
}

bool IsPlainAddress(const QString& publicIp)
{
    if (publicIp.isEmpty())
        return false;
    for (const QChar c : publicIp) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

QString Folder()
{
    return Platform::RemoteDesktop::ConnectionFolder();
}

void RemoveFolder()
{
    (void)FileSystem::RemoveDir(Folder());
}

void Open(const pb::TaskInfo& node)
{
    if (node.status() != pb::TaskStatusRunning)
        return;
    const QString publicIp = ServiceText(node.publicip());
    if (!IsPlainAddress(publicIp))
        return;
    const QString text = ConnectionText(publicIp, ProtectPassword(ServiceText(node.password())));
    const auto path = WriteConnectionFile(publicIp + ".rdp", text);
    if (!path)
        return;
    StartClient(*path, text, ServiceText(node.taskid()), ServiceText(node.title()), publicIp);
}

} // namespace RemoteDesktopLaunch
