#include "TcpServer/TcpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtConcurrent>

#include <glog/logging.h>

#include <Platform/RegistryStore.h>

#include "Common/VendrelTiming.h"
#include "Controller/Controller.h"
#include "Session/Session.h"
#include "TcpServer/RpcCommands.h"
#include "TcpServer/RpcFrame.h"

namespace {

// Set on a socket once its request is whole: later bytes are ignored.
constexpr char kServedProperty[] = "vendrelRpcServed";

} // namespace

TcpServer* TcpServer::Instance()
{
    static TcpServer* instance = new TcpServer();
    return instance;
}

TcpServer::TcpServer()
    : server(new QTcpServer(this))
{
    connect(server, &QTcpServer::newConnection, this, &TcpServer::SlotNewConnection);
    connect(Controller::Instance(), &Controller::SglLoginSucceed, this, &TcpServer::SlotWritePort2Reg);
}

void TcpServer::Listen()
{
    if (!server->listen(QHostAddress::LocalHost, 0)) {
        LOG(ERROR) << "TcpServer::Listen" << " " << server->serverError() << " "
                   << server->errorString().toStdString();
        return;
    }
    LOG(INFO) << "tcp监听 " << server->serverPort();
    SlotWritePort2Reg();
}

int TcpServer::Port() const
{
    return server->isListening() ? server->serverPort() : 0;
}

void TcpServer::SlotWritePort2Reg()
{
    Platform::RegistryStore machine("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node");
    machine.beginGroup("Vendrel");
    (void)machine.setValue("Install_Dir", QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    machine.endGroup();

    Platform::RegistryStore user("HKEY_CURRENT_USER\\SOFTWARE\\Kestrune");
    user.beginGroup("Vendrel");
    (void)user.setValue("RPC_PARAM", LocalRpc::EncodePortParam(Port()));
    user.endGroup();
}

void TcpServer::SlotNewConnection()
{
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        // Closes a connection whose request does not become whole in time;
        // stopped while its command is served.
        auto* idle = new QTimer(socket);
        idle->setObjectName("idle");
        idle->setSingleShot(true);
        idle->setInterval(static_cast<int>(VendrelTiming::Get().rpcIdleTimeout.count()));
        connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
        connect(
            socket, &QTcpSocket::readyRead, this,
            [this, socket, buffer, idle] {
                if (socket->property(kServedProperty).toBool()) {
                    socket->readAll();
                    return;
                }
                idle->start();
                ReadRequest(*buffer, socket);
            },
            Qt::DirectConnection);
        connect(
            socket, &QTcpSocket::aboutToClose, this, [buffer] { *buffer = QByteArray(); }, Qt::DirectConnection);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        idle->start();
    }
}

void TcpServer::ReadRequest(QByteArray& buffer, QTcpSocket* socket)
{
    buffer.append(socket->readAll());
    const auto scan = LocalRpc::ScanRequest(buffer);
    switch (scan.state) {
    case LocalRpc::FrameScan::State::NeedMore:
        return;
    case LocalRpc::FrameScan::State::Refused:
        LOG(WARNING) << "TcpServer::ReadRequest refused_length:" << buffer.left(LocalRpc::kHeadSize).toStdString();
        socket->abort();
        return;
    case LocalRpc::FrameScan::State::Complete:
        break;
    }
    socket->setProperty(kServedProperty, true);
    if (auto* idle = socket->findChild<QTimer*>("idle", Qt::FindDirectChildrenOnly))
        idle->stop();
    Serve(scan.body, QPointer<QTcpSocket>(socket));
}

void TcpServer::Serve(const QByteArray& body, QPointer<QTcpSocket> socket)
{
    LOG(INFO) << "插件请求: " << body.toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        LOG(ERROR) << "解析插件请求失败 " << error.error << " " << error.errorString().toStdString();
        const QJsonObject reply{{"ok", false}, {"error", error.errorString()}};
        Reply(socket, 0, QJsonDocument(reply).toJson(QJsonDocument::Compact));
        return;
    }
    const QVariantMap request = document.object().toVariantMap();
    QJsonObject reply{{"ok", true}};
    const int command = request.value("cmd").toInt();
    switch (command) {
    case 1:
        LocalRpc::ReadUserState(reply);
        break;
    case 2:
        LocalRpc::SubmitTaskFolder(request);
        break;
    case 3:
        LocalRpc::DeliverAnalysisResult(request);
        break;
    case 4:
        ServeRenderConfig(request, reply, socket);
        return;
    case 5:
        LocalRpc::ReadAnalysisToken(reply);
        break;
    default:
        LOG(WARNING) << "Unknow cmd";
        reply = QJsonObject{{"ok", false}, {"error", "Unknow cmd"}};
        break;
    }
    // A receiver of command 2 may have turned the event loop while the peer
    // went away.
    if (socket)
        Reply(socket, command, QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

void TcpServer::ServeRenderConfig(const QVariantMap& request, QJsonObject reply, QPointer<QTcpSocket> socket)
{
    const auto query = LocalRpc::StartRenderConfig(request, reply);
    if (!query.loggedIn) {
        Reply(socket, 4, QJsonDocument(reply).toJson(QJsonDocument::Compact));
        return;
    }
    auto* watcher = new QFutureWatcher<bs::FindUsableNodeTypeListResp>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, query, reply, socket]() mutable {
        watcher->deleteLater();
        if (!socket) {
            LOG(WARNING) << "TcpServer::ServeRenderConfig peer_closed:true";
            return;
        }
        LocalRpc::FinishRenderConfig(query, watcher->result(), reply);
        Reply(socket, 4, QJsonDocument(reply).toJson(QJsonDocument::Compact));
    });
    const auto appType = static_cast<pb::AppType>(query.appType);
    watcher->setFuture(QtConcurrent::run([appType] { return Session::Instance()->FindUsableNodeTypeList(appType); }));
}

void TcpServer::Reply(QTcpSocket* socket, int command, const QByteArray& json)
{
    if (!socket)
        return;
    LOG(INFO) << "响应插件:" << json.toStdString();
    socket->write(LocalRpc::FrameReply(command, json));
    socket->close();
}
