/*
 * Points curl's environment variables and Qt's proxy factory at a loopback server, whose recorded
 * requests then show what was asked. Start brings the server up before it changes any setting, so
 * a failure leaves the process as it was. The destructor puts the settings back only after a
 * successful Start.
 */
#include "ProxyTrap.h"

#include <QHostAddress>
#include <QNetworkProxyFactory>

namespace TestKit {
namespace {

bool Loopback(const QString& host)
{
    // A host name that is not an address parses to a null QHostAddress, which is not loopback.
    return host.compare("localhost", Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

class TrapFactory : public QNetworkProxyFactory {
public:
    explicit TrapFactory(quint16 port)
        : port(port)
    {
    }

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        // Other schemes, https among them, go direct.
        if (query.url().scheme().compare("http", Qt::CaseInsensitive) == 0 && !Loopback(query.peerHostName()))
            return {QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", port)};
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }

private:
    quint16 port;
};

// Keeps unset apart from set but empty, so Restore can bring back either.
std::optional<QByteArray> Take(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

void Restore(const char* name, const std::optional<QByteArray>& value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

} // namespace

ProxyTrap::~ProxyTrap()
{
    if (!diverting)
        return;
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
    Restore("http_proxy", savedHttpProxy);
    Restore("no_proxy", savedNoProxy);
    Restore("NO_PROXY", savedNoProxyUpper);
}

bool ProxyTrap::Start()
{
    if (diverting)
        return true;
    if (!server.Start())
        return false;
    savedHttpProxy = Take("http_proxy");
    savedNoProxy = Take("no_proxy");
    savedNoProxyUpper = Take("NO_PROXY");
    // curl reads these at every transfer; only the lower-case http_proxy
    // counts for http.
    qputenv("http_proxy", server.Url().toUtf8());
    qputenv("no_proxy", "localhost,127.0.0.1,::1");
    qunsetenv("NO_PROXY");
    // Qt owns the factory and deletes it when the destructor sets a null one.
    QNetworkProxyFactory::setApplicationProxyFactory(new TrapFactory(server.Port()));
    diverting = true;
    return true;
}

QStringList ProxyTrap::Hosts() const
{
    QStringList hosts;
    for (const HttpRequest& request : server.Requests())
        hosts << QString::fromUtf8(request.headers.value("host"));
    return hosts;
}

} // namespace TestKit
