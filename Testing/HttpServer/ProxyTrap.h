#pragma once

// Catches the plain-http requests of this process to hosts that are not
// loopback: curl (through "http_proxy") and Qt's network access (through
// the application proxy factory) send them to a loopback server of the trap
// instead of the network, which answers 404. Loopback requests go direct as
// before. For tests that show something was never fetched: the trap records
// what reached it. One trap at a time; it is undone on destruction.

#include "HttpServer.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace TestKit {

class ProxyTrap {
public:
    ProxyTrap() = default;
    ~ProxyTrap();
    ProxyTrap(const ProxyTrap&) = delete;
    ProxyTrap& operator=(const ProxyTrap&) = delete;

    // Starts the server and diverts; false when no port could be bound.
    bool Start();
    // The hosts (the "Host" header, "name[:port]") asked through the trap, in order.
    QStringList Hosts() const;

private:
    HttpServer server;
    bool diverting = false;
    std::optional<QByteArray> savedHttpProxy;
    std::optional<QByteArray> savedNoProxy;
    std::optional<QByteArray> savedNoProxyUpper;
};

} // namespace TestKit
