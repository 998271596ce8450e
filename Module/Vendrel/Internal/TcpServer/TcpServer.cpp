/*
 * Answers JSON requests from local processes, one reply per connection. The request reader hands a
 * complete body to Serve, which picks the command by number, collects the answer in one JSON
 * object and passes it to Reply, which logs, frames, writes and closes. The render configuration
 * leaves this path: its service call runs on a pool thread and its reply is sent from a completion
 * handler. Sockets travel as QPointer because a peer can go away before its answer is ready. The
 * port is published in the registry after listening starts and again after each login.
 */
#include "TcpServer/TcpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtConcurrent>

#include <glog/logging.h>

#include <Platform/RegistryStore.h>
#include <LocalRpc/Reader.h>
#include <Utils/LogRepeats.h>
#include <Utils/Logs.h>
#include <Utils/RequestReader.h>

#include "Common/VendrelTiming.h"
#include "Controller/Controller.h"
#include "Session/Session.h"
#include "TcpServer/RpcCommands.h"
#include "TcpServer/RpcFrame.h"

namespace {

// Handed to the reader as a function, and reads the current timing on each call.
RequestReader::Bounds RpcBounds()
{
    const VendrelTiming timing = VendrelTiming::Get();
    return LocalRpc::ReaderBounds(timing.rpcRequestDeadline, timing.rpcFirstByteDeadline, timing.rpcMaxConnections);
}

QByteArray Compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A peer may send a megabyte a request and as many requests as it likes:
// the lines show a prefix and the size, and the same line again is counted.
constexpr int kLoggedBytes = 256;

Logs::Repeats& RequestLines()
{
    static Logs::Repeats* lines = new Logs::Repeats; // logged to the end of the process
    return *lines;
}

Logs::Repeats& RefusalLines()
{
    static Logs::Repeats* lines = new Logs::Repeats;
    return *lines;
}

Logs::Repeats& ReplyLines()
{
    static Logs::Repeats* lines = new Logs::Repeats;
    return *lines;
}

} // namespace

// Created on first use and never deleted; the constructor reaches for the Controller singleton, so
// that one comes into being no later than this.
TcpServer* TcpServer::Instance()
{
    static TcpServer* instance = new TcpServer();
    return instance;
}

TcpServer::TcpServer()
    : server(new QTcpServer(this))
{
    // The raw socket is wrapped in a QPointer here, at the entry, so that later steps see null
    // once it is deleted.
    new RequestReader(
        server, QStringLiteral("TcpServer"), RpcBounds, LocalRpc::ReaderScanner("TcpServer refused_length:"),
        [this](const QByteArray& body, QTcpSocket* socket) { Serve(body, QPointer<QTcpSocket>(socket)); });
    connect(Controller::Instance(), &Controller::SglLoginSucceed, this, &TcpServer::SlotWritePort2Reg);
}

void TcpServer::Listen()
{
    // Port 0 asks the system for a free port. When listening fails, nothing is published from
    // here.
    if (!server->listen(QHostAddress::LocalHost, 0)) {
        LOG(ERROR) << "TcpServer::Listen"
                   << " " << server->serverError() << " " << server->errorString().toStdString();
        return;
    }
    LOG(INFO) << "tcp监听 " << server->serverPort();
    SlotWritePort2Reg();
}

int TcpServer::Port() const
{
    return server->isListening() ? server->serverPort() : 0;
}

// Runs after a successful Listen and on every login. A login while the server is not listening
// publishes the encoding of port 0, as Port gives 0 then.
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

// Runs one request from parsing to reply. Each path either replies here or hands the socket to
// ServeRenderConfig.
void TcpServer::Serve(const QByteArray& body, QPointer<QTcpSocket> socket)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        // Not JSON, so nothing in it can be told apart from a token: the size only.
        RefusalLines().Log(google::GLOG_ERROR,
                           "解析插件请求失败 " + std::to_string(error.error) + " " + error.errorString().toStdString() +
                               " size:" + std::to_string(body.size()),
                           "解析插件请求失败");
        // Command 0 stands in because no command could be read; the error therefore carries no
        // length head.
        Reply(socket, 0, Compact(QJsonObject{{"ok", false}, {"error", error.errorString()}}));
        return;
    }
    // JSON that is not an object, such as [1], gives an empty map here; "cmd" then reads as 0 and
    // the request ends in the default branch.
    const QVariantMap request = document.object().toVariantMap();
    const int command = request.value("cmd").toInt();
    RequestLines().Log(google::GLOG_INFO,
                       "插件请求 cmd:" + std::to_string(command) + " size:" + std::to_string(body.size()) + " " +
                           Logs::Excerpt(Compact(LocalRpc::Redacted(document.object())), kLoggedBytes));
    QJsonObject reply{{"ok", true}};
    // Starts out as success, so the commands that cannot fail leave it alone and pass the check
    // after the switch.
    std::expected<void, QString> done;
    switch (command) {
    case 1:
        LocalRpc::ReadUserState(reply);
        break;
    case 2:
        done = LocalRpc::SubmitTaskFolder(request);
        break;
    case 3:
        done = LocalRpc::DeliverAnalysisResult(request);
        break;
    case 4:
        // Returns instead of breaking: the reply is now the callee's to send, and falling through
        // would answer and close the socket too early.
        ServeRenderConfig(request, reply, socket);
        return;
    case 5:
        LocalRpc::ReadAnalysisToken(reply);
        break;
    default:
        RefusalLines().Log(google::GLOG_WARNING, "Unknow cmd " + std::to_string(command), "Unknow cmd");
        reply = QJsonObject{{"ok", false}, {"error", "Unknow cmd"}};
        break;
    }
    if (!done) {
        RefusalLines().Log(google::GLOG_WARNING,
                           "插件请求被拒绝 cmd:" + std::to_string(command) + " " +
                               Logs::Excerpt(done.error().toUtf8(), kLoggedBytes),
                           "插件请求被拒绝 cmd:" + std::to_string(command));
        // Replaces the whole object, so the "ok": true set above and any members added since do
        // not reach the peer.
        reply = QJsonObject{{"ok", false}, {"error", done.error()}};
    }
    // A receiver of command 2 may have turned the event loop while the peer
    // went away.
    if (socket)
        Reply(socket, command, Compact(reply));
}

// Takes the reply by value because the completion handler needs its own copy after this call has
// returned.
void TcpServer::ServeRenderConfig(const QVariantMap& request, QJsonObject reply, QPointer<QTcpSocket> socket)
{
    const auto query = LocalRpc::StartRenderConfig(request, reply);
    if (!query.loggedIn) {
        Reply(socket, 4, Compact(reply));
        return;
    }
    auto* watcher = new QFutureWatcher<bs::FindUsableNodeTypeListResp>(this);
    // Connected before setFuture, so a call that finishes quickly cannot signal before anyone
    // listens. The lambda is mutable because it completes its captured copy of the reply.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, query, reply, socket]() mutable {
        // Deferred because this code runs inside the watcher's own signal; placed first so that
        // both ways out release it.
        watcher->deleteLater();
        if (!socket) {
            LOG(WARNING) << "TcpServer::ServeRenderConfig peer_closed:true";
            return;
        }
        LocalRpc::FinishRenderConfig(query, watcher->result(), reply);
        Reply(socket, 4, Compact(reply));
    });
    const auto appType = static_cast<pb::AppType>(query.appType);
    // The worker captures only the application type, by value, and touches neither this object nor
    // the socket, which belong to the GUI thread.
    watcher->setFuture(QtConcurrent::run([appType] { return Session::Instance()->FindUsableNodeTypeList(appType); }));
}

// Accepts null, which a QPointer gives once its socket is deleted, and then does nothing.
void TcpServer::Reply(QTcpSocket* socket, int command, const QByteArray& json)
{
    if (!socket)
        return;
    // Parsed back only for the log line, where tokens are replaced; the bytes written below are
    // the original JSON with its tokens.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    ReplyLines().Log(google::GLOG_INFO, "响应插件 cmd:" + std::to_string(command) +
                                            " size:" + std::to_string(json.size()) + " " +
                                            Logs::Excerpt(Compact(LocalRpc::Redacted(object)), kLoggedBytes));
    socket->write(LocalRpc::FrameReply(command, json));
    // Closing a socket with unsent data first lets that data go out, so the reply just written is
    // not cut off.
    socket->close();
}
