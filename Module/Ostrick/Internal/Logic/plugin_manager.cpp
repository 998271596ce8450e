/*
 * Serves local requests over TCP and makes the chosen port known through an ini file and the
 * registry. start() listens, attaches the reader, publishes the port and then runs the 3ds Max
 * installation before it returns. For each request body the reader calls serve(), which gets the
 * answer from pluginRequests and ends the connection. The server pointer and the closed flag
 * decide what start() may still do; no lock guards them, so start() and close() belong on the
 * manager's own thread.
 */
#include "Logic/plugin_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <glog/logging.h>

#include <LocalRpc/Frame.h>
#include <LocalRpc/Reader.h>
#include <Platform/Paths.h>
#include <Platform/RegistryStore.h>

#include "Common/fileutil.h"
#include "Common/ostrick_timing.h"
#include "Logic/functions.h"
#include "Logic/plugin_requests.h"

namespace {

const char kUninstallKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

void setValues(const QString& keyPath, const QList<QPair<QString, QVariant>>& values)
{
    // One write of the hive for all of them.
    if (auto written = Platform::RegistryStore(keyPath).setValues(values); !written)
        LOG(WARNING) << "写入注册表失败 " << keyPath.toStdString() << " " << written.error().toStdString();
}

} // namespace

PluginManager* PluginManager::instance()
{
    // Not a static object: its server and sockets would outlive the
    // application object. Callers may hold the pointer to the end.
    static PluginManager* manager = new PluginManager;
    return manager;
}

bool PluginManager::start()
{
    if (closed)
        return false;
    // The pointer stays set after a failed listen, so a later call reports false without trying
    // again.
    if (server)
        return server->isListening();
    server = new QTcpServer(this);
    // Only local peers: the 3ds Max scripts on this machine.
    if (!server->listen(QHostAddress::LocalHost, 0)) {
        LOG(ERROR) << "tcp服务监听失败: " << server->errorString().toStdString();
        return false;
    }
    const auto bounds = [] {
        const OstrickTiming timing = OstrickTiming::Get();
        return LocalRpc::ReaderBounds(timing.rpcRequestDeadline, timing.rpcFirstByteDeadline, timing.rpcMaxConnections);
    };
    new RequestReader(server, "PluginManager", bounds, LocalRpc::ReaderScanner("PluginManager refused_length:"),
                      [this](const QByteArray& body, QTcpSocket* socket) { serve(body, socket); });
    LOG(INFO) << "tcp服务监听: " << server->serverPort();
    // Port 0 lets the system choose, so the number exists only after listen(). Installation
    // results are just logged and do not change what start() returns.
    publish(server->serverPort());
    for (const InstallResult& result : autoInstallPlugin())
        LOG(INFO) << (result.ok ? 1 : 0) << " " << result.version.toStdString() << " "
                  << result.productName.toStdString() << " " << result.folder.toStdString();
    return true;
}

void PluginManager::close()
{
    closed = true;
    // The connections and their readers are the server's children.
    delete server;
    server = nullptr;
}

void PluginManager::publish(int port)
{
    const QString param = LocalRpc::EncodePortParam(port);
    const QString appDir = Functions::applicationDir();
    QSettings file(Platform::Paths::FromWindows("C:/ProgramData/OSK/plugin"), QSettings::IniFormat);
    file.beginGroup("settings");
    file.setValue("server_port", param);
    // QSettings escapes backslashes in ini values; forward slashes keep the path readable for
    // other parsers.
    file.setValue("install_dir", QString(appDir).replace('\\', '/'));
    file.endGroup();
    file.sync();
    // Each setValues call logs its own failure, so a refused write under HKEY_LOCAL_MACHINE does
    // not hold back the others.
    setValues("HKEY_CURRENT_USER\\SOFTWARE\\Kestrune\\Ostrick", {{"RPC_PARAM", param}});
    setValues(QString(kUninstallKey) + "\\Ostrick",
              {{"DisplayIcon", QDir::toNativeSeparators(QCoreApplication::applicationFilePath())},
               {"DisplayName", "Ostrick"},
               {"DisplayVersion", "6.0.2.4"},
               {"Publisher", "Kestrune"},
               {"UninstallString", QDir::toNativeSeparators(fileutil::joinPath({appDir, "uninstall"}))}});
    setValues("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Ostrick", {{"Install_Dir", appDir}});
}

void PluginManager::serve(const QByteArray& body, QTcpSocket* socket)
{
    const pluginRequests::Reply reply = pluginRequests::answer(body, this);
    socket->write(reply.framed ? LocalRpc::Framed(reply.body) : reply.body);
    // Qt sends the bytes still waiting before it closes, so the reply is not cut off. A connection
    // carries one request.
    socket->disconnectFromHost();
}
