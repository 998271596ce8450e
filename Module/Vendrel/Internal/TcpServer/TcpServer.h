#pragma once
// The module's local RPC server for the scripts inside the DCC applications:
// listens on 127.0.0.1 on a port the system picks, publishes that port in
// the registry value RPC_PARAM and answers one request per connection, read
// within the bounds of RequestReader (VendrelTiming's deadline and cap).
#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <memory>

class QTcpServer;
class QTcpSocket;

class TcpServer : public QObject {
    Q_OBJECT

public:
    static TcpServer* Instance();

    void Listen();
    // The listening port; 0 when not listening.
    int Port() const;

private slots:
    void SlotWritePort2Reg();

private:
    TcpServer();

    void Serve(const QByteArray& body, QPointer<QTcpSocket> socket);
    // Command 4: the service call runs off the GUI thread; the reply goes to
    // the socket only if it is still there.
    void ServeRenderConfig(const QVariantMap& request, QJsonObject reply, QPointer<QTcpSocket> socket);
    void Reply(QTcpSocket* socket, int command, const QByteArray& json);

    QTcpServer* server;
};
