#pragma once

// A loopback TCP proxy in front of an HTTP/1.1 server that breaks requests on
// purpose: it cuts replies or requests, answers 500 before or after the
// server acted, stalls a reply, or refuses every connection for a while. It
// runs on a thread of its own (poll over non-blocking sockets), so a test may
// block its own thread on a client call.
//
// Each client connection carries one request: the proxy puts
// "Connection: close" in the head it forwards (that header is never signed)
// and then passes bytes both ways, closing the client after the server.

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace TestKit {

class FaultProxyCore;

class FaultProxy {
public:
    enum class Fault {
        None,
        CutReply,        // after `offset` bytes of the server's reply (head included), close both sides
        CutRequest,      // after `offset` bytes of the request, close both sides; never forwarded whole
        Status500Before, // answer 500 at once, the server sees nothing
        Status500After,  // the server gets the whole request and acts; its reply becomes a 500
        Stall,           // after `offset` reply bytes, hold the rest for `stall`, then close
    };

    // Which requests a rule breaks. The first rule that fires wins.
    struct Rule {
        QByteArray method; // "" matches any
        QByteArray target; // a substring of the request target, "" matches any
        Fault fault = Fault::None;
        std::int64_t offset = 0;
        std::int64_t offsetSpread = 0; // a random 0..spread is added to offset
        std::chrono::milliseconds stall{0};
        // The nth matching request only (1 is the first); 0 with probability 0: every one.
        int nth = 0;
        // When above 0: each matching request with this chance (seeded, see Seed).
        double probability = 0;

        static Rule Of(Fault fault, const QByteArray& method = {}, const QByteArray& target = {},
                       std::int64_t offset = 0)
        {
            Rule rule;
            rule.fault = fault;
            rule.method = method;
            rule.target = target;
            rule.offset = offset;
            return rule;
        }
    };

    struct Options {
        // How long a closing connection still reads what the client sends, so
        // that our last bytes are not lost to a reset.
        std::chrono::milliseconds linger{2000};
        int bufferBytes = 1 << 20; // per direction and connection
    };

    // upstream: "http://127.0.0.1:<port>".
    explicit FaultProxy(const QString& upstream);
    FaultProxy(const QString& upstream, const Options& options);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    // Listens on a free loopback port; false when that fails.
    bool Start();
    // "http://127.0.0.1:<port>".
    QString Endpoint() const;

    void AddRule(const Rule& rule);
    void ClearRules();
    // Random decisions depend on the seed, the request and how often that
    // request came, not on thread timing. Left out of the request: upload
    // ids, continuation tokens and `ignored` (a text that changes from run
    // to run, such as a bucket's unique name).
    void Seed(std::uint64_t seed, const QByteArray& ignored = {});

    // Called on the proxy's thread with "METHOD target" of each request
    // head, before its fault is decided: a test may switch the proxy down
    // after a certain request, while its own thread is blocked in a call.
    void OnRequest(const std::function<void(const QByteArray& firstLine)>& hook);

    // Down: every new connection is closed at once, until switched back.
    void SetDown(bool down);

    // What the proxy did so far.
    int Requests() const;                 // heads read (refused connections not counted)
    int Count(Fault fault) const;         // requests given that fault (None: passed untouched)
    int Refused() const;                  // connections closed while down
    QList<QByteArray> FirstLines() const; // "METHOD target" of each request, in order
    QList<Fault> Faults() const;          // the fault each of them got, in the same order
    void ResetRecord();

private:
    std::unique_ptr<FaultProxyCore> core;
};

const char* FaultName(FaultProxy::Fault fault);

} // namespace TestKit
