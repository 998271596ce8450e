/*
 * Relays HTTP requests between client and server sockets and breaks chosen ones, with one thread
 * polling both sides. Client bytes collect until the head is whole; then a fault is drawn for the
 * request, the server is connected and the request goes out. Reply bytes meet the same decision on
 * their way back, and Settle ends the connection once its queues and deadlines allow. Rules, seed
 * and records are shared with the caller's threads under one mutex, while the connections belong
 * to the polling thread and Stop touches them after the join. Start must succeed before the
 * endpoint is of use.
 */
#include "FaultProxy.h"

#include <QRegularExpression>
#include <QUrl>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace TestKit {

using Fault = FaultProxy::Fault;
using Clock = std::chrono::steady_clock;

const char* FaultName(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return "none";
    case Fault::CutReply:
        return "cut reply";
    case Fault::CutRequest:
        return "cut request";
    case Fault::Status500Before:
        return "500 before";
    case Fault::Status500After:
        return "late 500";
    case Fault::Stall:
        return "stall";
    }
    // Reached by a value outside the enum; the switch has no default, so a compiler can warn about
    // a new Fault without a name.
    return "?";
}

namespace {

// Checked after a read that still lacks the blank line, so the stored head can pass this by up to
// one read.
constexpr qsizetype kMaxHead = 64 * 1024;
constexpr size_t kReadChunk = 256 * 1024;

QByteArray ErrorReply()
{
    // Content-Length is taken from this text below, so the body can change without a second edit.
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<Error><Code>InternalError</Code>"
                            "<Message>We encountered an internal error. Please try again.</Message>"
                            "<RequestId>faultproxy</RequestId></Error>";
    return "HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/xml\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Bytes waiting to go out on one side, consumed from the front.
struct Pending {
    std::string data;
    size_t pos = 0;

    size_t Size() const { return data.size() - pos; }
    bool Empty() const { return Size() == 0; }
    const char* Front() const { return data.data() + pos; }
    void Append(const char* bytes, size_t n) { data.append(bytes, n); }
    // n is at most Size(). Sent bytes are erased once more than 1 MiB of them has piled up, which
    // spares moving the rest on each send: 3 MiB consumed in steps of 256 KiB is erased at the
    // fifth step, leaving 1.75 MiB.
    void Consume(size_t n)
    {
        pos += n;
        if (pos == data.size()) {
            data.clear();
            pos = 0;
        } else if (pos > (1u << 20)) {
            data.erase(0, pos);
            pos = 0;
        }
    }
    void Clear()
    {
        data.clear();
        pos = 0;
    }
};

// What the rules chose for one request. It is a copy, so rules added or cleared later do not
// change a request under way.
struct Decision {
    Fault fault = Fault::None;
    std::int64_t offset = 0;
    std::chrono::milliseconds stall{0};
};

// One client socket and its server socket, -1 where closed or not yet open. There is no destructor
// that closes them, so entries can move within the vector, and Kill must run before an entry is
// dropped.
struct Connection {
    int client = -1;
    int upstream = -1;
    bool headDone = false;
    QByteArray head;
    Decision decision;
    Pending toUpstream;
    Pending toClient;
    std::int64_t requestLimit = -1; // CutRequest: bytes of the request forwarded at most
    std::int64_t requestSent = 0;
    bool cutRequest = false;       // the limit is reached: close once the bytes are out
    bool finalStarted = false;     // the server's final (not 1xx) reply began
    QByteArray interim;            // reply bytes before the final reply is recognised
    std::int64_t replySent = 0;    // final reply bytes queued for the client
    bool ownReply = false;         // client bytes are read and dropped
    bool finishAfterDrain = false; // close the client once toClient is out
    bool holding = false;          // Stall: waiting for the deadline
    bool lingering = false;        // our side is shut, reading the client's last bytes
    Clock::time_point deadline{};
    bool dead = false;
};

void SetNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Resets the caller's variable too: a second close does nothing, and Run can tell that a socket
// was closed earlier in the same round.
void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// 64-bit FNV-1a: stable across runs and builds, unlike std::hash.
std::uint64_t Fnv(const QByteArray& bytes, std::uint64_t hash = 1469598103934665603ull)
{
    for (const char c : bytes) {
        // The cast keeps bytes above 127 from being sign-extended into the high bits. Passing an
        // earlier result as the start value chains two hashes.
        hash ^= std::uint8_t(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The target without what the server makes up anew on each run.
QByteArray StableTarget(const QByteArray& target)
{
    // The name stays and its value goes, up to the next "&": "/b/k?uploadId=abc&partNumber=2"
    // becomes "/b/k?uploadId=&partNumber=2".
    static const QRegularExpression volatileValues("(uploadId|continuation-token)=[^&]*");
    return QString::fromLatin1(target).replace(volatileValues, "\\1=").toLatin1();
}

// The head as forwarded: any Connection header replaced by "Connection: close".
QByteArray RewriteHead(const QByteArray& head)
{
    // The head ends in an empty line; those four bytes come off first so that split yields header
    // lines alone, and the return puts them back.
    const QList<QByteArray> lines = head.left(head.size() - 4).split('\n');
    QByteArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (i > 0 && line.toLower().startsWith("connection:"))
            continue;
        out += line + "\r\n";
    }
    // With this header the server closes after its reply. The proxy relies on that to see the end,
    // as it does not parse reply lengths.
    return out + "Connection: close\r\n\r\n";
}

// Content-Length of a head; -1 when absent or chunked.
std::int64_t BodyLength(const QByteArray& head)
{
    // Stays 0 when no length header is found, so such a request counts as its head alone. Chunked
    // gives -1 even if a length came before it.
    std::int64_t length = 0;
    for (const QByteArray& raw : head.split('\n')) {
        const QByteArray line = raw.trimmed().toLower();
        if (line.startsWith("transfer-encoding:") && line.contains("chunked"))
            return -1;
        if (line.startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    return length;
}

} // namespace

// The public methods may be called from the test's threads while the proxy runs. The private ones
// that take a Connection have no locks, as they run on the proxy thread, or in Stop after that
// thread has ended.
class FaultProxyCore {
public:
    FaultProxyCore(const QString& upstream, const FaultProxy::Options& options)
        : options_(options)
    {
        const QUrl url(upstream);
        // Has to be a numeric IPv4 address: ConnectUpstream passes it to inet_pton, which looks up
        // no names.
        upstreamHost_ = url.host().toStdString();
        upstreamPort_ = quint16(url.port(80));
    }

    // Joins the thread before the members go; destroying a std::thread that is still joinable
    // would end the process.
    ~FaultProxyCore() { Stop(); }

    bool Start()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (listener_ < 0)
            return false;
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // The port stays 0, so the system picks a free one, and getsockname below reads back
        // which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 256) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            CloseFd(listener_);
            return false;
        }
        port_ = ntohs(address.sin_port);
        if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) {
            CloseFd(listener_);
            return false;
        }
        // Comes last, because Run uses the listener and the wake pipe from its first round.
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    void Stop()
    {
        // Also covers a proxy that never started or has already been stopped.
        if (!thread_.joinable())
            return;
        // Set before the byte is written: poll may be waiting without a timeout, and once woken
        // the loop must find the flag true.
        stopping_ = true;
        const char byte = 1;
        (void)::write(wake_[1], &byte, 1);
        // The connections have no lock, so they can be closed here only after the thread has
        // ended.
        thread_.join();
        for (auto& c : connections_)
            Kill(c);
        connections_.clear();
        CloseFd(listener_);
        CloseFd(wake_[0]);
        CloseFd(wake_[1]);
    }

    quint16 Port() const { return port_; }

    void AddRule(const FaultProxy::Rule& rule)
    {
        std::lock_guard lock(mutex_);
        rules_.push_back({rule, 0});
    }
    void ClearRules()
    {
        std::lock_guard lock(mutex_);
        rules_.clear();
    }
    // Forgets how often each request came, so that the same requests after the same seed get the
    // same random draws.
    void Seed(std::uint64_t seed, const QByteArray& ignored)
    {
        std::lock_guard lock(mutex_);
        seed_ = seed;
        ignored_ = ignored;
        seen_.clear();
    }
    void SetDown(bool down) { down_ = down; }
    void OnRequest(const std::function<void(const QByteArray&)>& hook)
    {
        std::lock_guard lock(mutex_);
        hook_ = hook;
    }

    int Requests() const
    {
        std::lock_guard lock(mutex_);
        return int(firstLines_.size());
    }
    int Count(Fault fault) const
    {
        std::lock_guard lock(mutex_);
        const auto found = counts_.find(fault);
        return found == counts_.end() ? 0 : found->second;
    }
    int Refused() const { return refused_; }
    QList<QByteArray> FirstLines() const
    {
        std::lock_guard lock(mutex_);
        return firstLines_;
    }
    QList<Fault> Faults() const
    {
        std::lock_guard lock(mutex_);
        return faults_;
    }
    // Rules keep their match counts and the seed its request counts: a rule for the 3rd match that
    // has seen two still fires on the next one.
    void ResetRecord()
    {
        std::lock_guard lock(mutex_);
        firstLines_.clear();
        faults_.clear();
        counts_.clear();
        refused_ = 0;
    }

private:
    struct RuleState {
        FaultProxy::Rule rule;
        int matched = 0;
    };

    // Records the request and picks its fault. Rules are tried in the order they were added, and
    // the first that fires ends the search.
    Decision Decide(const QByteArray& method, const QByteArray& target)
    {
        // Copied under the lock but called without it, since the hook may itself call methods that
        // take the mutex, such as AddRule, and would otherwise deadlock.
        std::function<void(const QByteArray&)> hook;
        {
            std::lock_guard lock(mutex_);
            hook = hook_;
        }
        if (hook)
            hook(method + " " + target);
        std::lock_guard lock(mutex_);
        firstLines_.append(method + " " + target);
        QByteArray stable = StableTarget(target);
        if (!ignored_.isEmpty())
            stable.replace(ignored_, "");
        const QByteArray key = method + " " + stable;
        // 1 for the first time this request is seen since Seed, so a retry of the same request
        // gets a draw of its own.
        const int occurrence = ++seen_[key];
        Decision decision;
        for (size_t i = 0; i < rules_.size(); ++i) {
            RuleState& state = rules_[i];
            const FaultProxy::Rule& rule = state.rule;
            // Compared with the target as received, so a rule can still name an upload id that the
            // random key leaves out.
            if ((!rule.method.isEmpty() && rule.method != method) ||
                (!rule.target.isEmpty() && !target.contains(rule.target)))
                continue;
            // A request taken by an earlier rule does not get here, so nth counts just the
            // matching requests that reached this rule.
            ++state.matched;
            // A fresh generator seeded from seed, request, occurrence and rule index: the result
            // does not depend on which of several parallel requests comes first, and two rules of
            // equal chance draw separately.
            std::mt19937_64 random(
                Fnv(key + "#" + QByteArray::number(occurrence) + "#" + QByteArray::number(qulonglong(i)),
                    Fnv(QByteArray::number(qulonglong(seed_)))));
            bool fires = true;
            // A probability takes precedence over nth; with neither, the rule fires on each match.
            // With nth = 2, matches 1, 2 and 3 give false, true, false.
            if (rule.probability > 0)
                fires = std::uniform_real_distribution<double>(0, 1)(random) < rule.probability;
            else if (rule.nth > 0)
                fires = state.matched == rule.nth;
            if (!fires)
                continue;
            // A rule with Fault::None can fire too, and then shields the request from the rules
            // after it.
            decision.fault = rule.fault;
            decision.offset = rule.offset;
            if (rule.offsetSpread > 0)
                decision.offset += std::int64_t(random() % std::uint64_t(rule.offsetSpread + 1));
            decision.stall = rule.stall;
            break;
        }
        ++counts_[decision.fault];
        faults_.append(decision.fault);
        return decision;
    }

    // Connects while the socket still blocks, so the result is known on return and the poll loop
    // needs no "connecting" state. The other connections wait meanwhile. Gives -1 on failure.
    int ConnectUpstream()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(upstreamPort_);
        if (::inet_pton(AF_INET, upstreamHost_.c_str(), &address.sin_addr) != 1 ||
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        SetNonBlocking(fd);
        return fd;
    }

    // Closes both sides at once and drops what is still queued. The entry itself stays until the
    // end of the round, because Run holds indexes into the vector.
    void Kill(Connection& c)
    {
        CloseFd(c.client);
        CloseFd(c.upstream);
        c.dead = true;
    }

    // Queues request bytes for the server, up to a cut.
    void QueueRequest(Connection& c, const char* bytes, size_t n)
    {
        // Past the cut, further client bytes are ignored.
        if (c.cutRequest)
            return;
        if (c.requestLimit >= 0)
            n = size_t(std::min<std::int64_t>(std::int64_t(n), c.requestLimit - c.requestSent));
        c.toUpstream.Append(bytes, n);
        c.requestSent += std::int64_t(n);
        // With a limit of 100, pieces of 80 and 50 bytes queue 80 and then 20, which sets the
        // flag. A limit of 0 sets it on the first call with nothing queued.
        if (c.requestLimit >= 0 && c.requestSent >= c.requestLimit)
            c.cutRequest = true;
    }

    // Answers in the server's place. Closing the server side keeps its own reply from being read,
    // and ownReply lets the client finish sending a body that nobody needs.
    void AnswerOwn(Connection& c)
    {
        CloseFd(c.upstream);
        const QByteArray reply = ErrorReply();
        c.toClient.Append(reply.constData(), size_t(reply.size()));
        c.ownReply = true;
        c.finishAfterDrain = true;
    }

    // end is where the blank line starts; what follows its four bytes is body that came in the
    // same reads.
    void OnHead(Connection& c, qsizetype end)
    {
        c.headDone = true;
        const QByteArray head = c.head.left(end + 4);
        const QByteArray rest = c.head.mid(end + 4);
        c.head.clear();
        const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
        // value() gives an empty array for a missing word, so a malformed first line does not go
        // out of range.
        const QByteArray method = first.value(0);
        const QByteArray target = first.value(1);
        c.decision = Decide(method, target);
        // Decided before connecting, so the server does not even see a connection.
        if (c.decision.fault == Fault::Status500Before) {
            AnswerOwn(c);
            return;
        }
        const QByteArray forwarded = RewriteHead(head);
        if (c.decision.fault == Fault::CutRequest) {
            c.requestLimit = c.decision.offset;
            const std::int64_t body = BodyLength(head);
            // Counted on the rewritten head and kept one byte short of the whole: with a head of
            // 77 bytes and a body of 2000, an offset of 5000 becomes 2076. For a chunked body the
            // end is unknown and the rule's offset stands.
            if (body >= 0)
                c.requestLimit = std::min<std::int64_t>(c.requestLimit, forwarded.size() + body - 1);
        }
        c.upstream = ConnectUpstream();
        if (c.upstream < 0) {
            Kill(c);
            return;
        }
        QueueRequest(c, forwarded.constData(), size_t(forwarded.size()));
        QueueRequest(c, rest.constData(), size_t(rest.size()));
    }

    // Applies the fault to the reply once any 1xx heads are past. Status500Before does not get
    // here, since it opens no server side.
    void OnFinalReply(Connection& c, const char* bytes, size_t n)
    {
        switch (c.decision.fault) {
        case Fault::None:
        case Fault::Status500Before:
            c.toClient.Append(bytes, n);
            return;
        case Fault::CutRequest:
            // The server answered before the cut: nothing of it goes back.
            Kill(c);
            return;
        case Fault::Status500After:
            AnswerOwn(c);
            return;
        case Fault::CutReply:
        case Fault::Stall: {
            // Pieces add up across calls: with offset 12, a first piece of 8 bytes passes whole
            // and a second of 10 passes 4.
            const size_t allowed = size_t(std::min<std::int64_t>(std::int64_t(n), c.decision.offset - c.replySent));
            c.toClient.Append(bytes, allowed);
            c.replySent += std::int64_t(allowed);
            if (c.replySent < c.decision.offset)
                return;
            // No more of the reply is read; this also ends the loop in OnReply, which checks the
            // socket.
            CloseFd(c.upstream);
            if (c.decision.fault == Fault::CutReply) {
                c.finishAfterDrain = true;
            } else {
                c.holding = true;
                // The wait starts when the last allowed byte is queued, not when the client has
                // read it.
                c.deadline = Clock::now() + c.decision.stall;
            }
            return;
        }
        }
    }

    // 1xx heads pass as they are; the fault applies to the final reply.
    void OnReply(Connection& c, const char* bytes, size_t n)
    {
        if (c.finalStarted) {
            OnFinalReply(c, bytes, n);
            return;
        }
        c.interim.append(bytes, qsizetype(n));
        // One read may hold several 1xx heads and the start of the final reply, so this goes on
        // until the final one is found or bytes run out.
        while (!c.interim.isEmpty() && !c.finalStarted && c.upstream >= 0) {
            // "HTTP/1.1 " is nine characters, so the first status digit is at index 9 and ten
            // bytes are needed to look at it.
            if (c.interim.size() < 10)
                return;
            if (c.interim.startsWith("HTTP/1.") && c.interim[9] == '1') {
                const qsizetype end = c.interim.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                c.toClient.Append(c.interim.constData(), size_t(end + 4));
                c.interim.remove(0, end + 4);
                continue;
            }
            c.finalStarted = true;
            const QByteArray final = c.interim;
            c.interim.clear();
            OnFinalReply(c, final.constData(), size_t(final.size()));
        }
    }

    // The server's close, or an error on its side, counts as the end of the reply; what the client
    // then gets depends on the fault.
    void OnUpstreamClosed(Connection& c)
    {
        CloseFd(c.upstream);
        if (c.decision.fault == Fault::CutRequest) {
            Kill(c);
            return;
        }
        // The server closed without any reply; the client still gets its 500.
        if (c.decision.fault == Fault::Status500After && !c.ownReply) {
            AnswerOwn(c);
            return;
        }
        // A reply shorter than the offset, say 200 bytes with offset 500, is passed whole, and the
        // close is still held back for the stall time.
        if (c.decision.fault == Fault::Stall && !c.holding) {
            c.holding = true;
            c.deadline = Clock::now() + c.decision.stall;
            return;
        }
        if (!c.holding)
            c.finishAfterDrain = true;
    }

    void ReadClient(Connection& c, char* buffer)
    {
        const ssize_t n = ::recv(c.client, buffer, kReadChunk, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // 0 also comes when the client merely shuts down its sending side, so a client has to keep
        // that open until it has its reply.
        if (n <= 0) {
            // The client went away (or gave up on a held reply).
            Kill(c);
            return;
        }
        // Read but dropped. Reading goes on in these states to notice when the client leaves and
        // to keep its unread bytes from turning our close into a reset.
        if (c.ownReply || c.lingering || c.holding || c.cutRequest)
            return;
        if (!c.headDone) {
            c.head.append(buffer, qsizetype(n));
            // Searched in everything collected so far, since the blank line may be split between
            // two reads.
            const qsizetype end = c.head.indexOf("\r\n\r\n");
            if (end >= 0)
                OnHead(c, end);
            else if (c.head.size() > kMaxHead)
                Kill(c);
            return;
        }
        QueueRequest(c, buffer, size_t(n));
    }

    void ReadUpstream(Connection& c, char* buffer)
    {
        const ssize_t n = ::recv(c.upstream, buffer, kReadChunk, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n <= 0) {
            OnUpstreamClosed(c);
            return;
        }
        OnReply(c, buffer, size_t(n));
    }

    // True when all is sent or the socket is full for now, with the rest left queued; false when
    // the connection is broken. MSG_NOSIGNAL turns a write to a closed peer into an error instead
    // of a SIGPIPE.
    static bool Flush(int fd, Pending& pending)
    {
        while (!pending.Empty()) {
            const ssize_t n = ::send(fd, pending.Front(), pending.Size(), MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return true;
            if (n <= 0)
                return false;
            pending.Consume(size_t(n));
        }
        return true;
    }

    // Ends a connection whose work is done. Called after the round's sends, so that queues emptied
    // just now count.
    void Settle(Connection& c, Clock::time_point now)
    {
        if (c.dead)
            return;
        if (c.cutRequest && c.toUpstream.Empty()) {
            Kill(c);
            return;
        }
        if ((c.holding || c.lingering) && now >= c.deadline) {
            Kill(c);
            return;
        }
        // Shuts our sending side, so the client sees the end of the reply, then reads on until it
        // closes or the linger time is up. The lingering test keeps the deadline from being set
        // anew each round.
        if (c.finishAfterDrain && !c.lingering && c.toClient.Empty()) {
            CloseFd(c.upstream);
            ::shutdown(c.client, SHUT_WR);
            c.lingering = true;
            c.deadline = now + options_.linger;
        }
    }

    void Accept()
    {
        // Takes what is waiting until the non-blocking listener has no more.
        for (;;) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            // The connection is accepted and then closed, so the client may see a connect that
            // succeeds followed by an end without a byte.
            if (down_) {
                ++refused_;
                ::close(fd);
                continue;
            }
            Connection c;
            c.client = fd;
            connections_.push_back(std::move(c));
        }
    }

    void Run()
    {
        std::vector<char> buffer(kReadChunk);
        // Reading a side pauses while the queue it feeds holds this much; a read begun below the
        // limit can still take the queue over it.
        const size_t cap = size_t(options_.bufferBytes);
        std::vector<pollfd> fds;
        // For each pollfd past the first two: the connection and whether it is the server side.
        std::vector<std::pair<size_t, bool>> owners;
        while (!stopping_) {
            fds.clear();
            owners.clear();
            // Slots 0 and 1 are fixed; the entry at k from 2 on belongs to owners[k - 2].
            fds.push_back({wake_[0], POLLIN, 0});
            fds.push_back({listener_, POLLIN, 0});
            auto now = Clock::now();
            int timeout = -1;
            for (size_t i = 0; i < connections_.size(); ++i) {
                Connection& c = connections_[i];
                short clientEvents = 0;
                // Bytes that will be dropped are read whatever the queue size; otherwise a full
                // queue holds the client back.
                if (!c.headDone || c.ownReply || c.lingering || c.holding || c.cutRequest || c.toUpstream.Size() < cap)
                    clientEvents |= POLLIN;
                if (!c.toClient.Empty())
                    clientEvents |= POLLOUT;
                // Added even with no events asked for, as poll reports a hang-up or an error all
                // the same.
                fds.push_back({c.client, clientEvents, 0});
                owners.emplace_back(i, false);
                if (c.upstream >= 0) {
                    short upstreamEvents = 0;
                    if (c.toClient.Size() < cap)
                        upstreamEvents |= POLLIN;
                    if (!c.toUpstream.Empty())
                        upstreamEvents |= POLLOUT;
                    fds.push_back({c.upstream, upstreamEvents, 0});
                    owners.emplace_back(i, true);
                }
                if (c.holding || c.lingering) {
                    // Rounded up: 0.4 ms left becomes 1. Rounding down would give 0 and spin until
                    // the deadline.
                    const int left = int(
                        std::max<long long>(std::chrono::ceil<std::chrono::milliseconds>(c.deadline - now).count(), 0));
                    timeout = timeout < 0 ? left : std::min(timeout, left);
                }
            }
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
                break;
            if (fds[0].revents) {
                char drain[64];
                while (::read(wake_[0], drain, sizeof drain) > 0) {
                }
            }
            // connections_ neither grows nor shrinks in this loop, so the indexes in owners stay
            // valid.
            for (size_t k = 2; k < fds.size(); ++k) {
                Connection& c = connections_[owners[k - 2].first];
                const bool server = owners[k - 2].second;
                const short events = fds[k].revents;
                if (c.dead || events == 0)
                    continue;
                int& fd = server ? c.upstream : c.client;
                // The client entry comes before the server's, and handling it may have closed the
                // server socket.
                if (fd != fds[k].fd)
                    continue; // closed meanwhile
                if (events & POLLOUT) {
                    if (!Flush(fd, server ? c.toUpstream : c.toClient)) {
                        if (server)
                            OnUpstreamClosed(c);
                        else
                            Kill(c);
                        continue;
                    }
                }
                // Hang-ups and errors go through recv as well, which gives the last bytes first
                // and then the 0 or the error.
                if (events & (POLLIN | POLLHUP | POLLERR)) {
                    if (server)
                        ReadUpstream(c, buffer.data());
                    else
                        ReadClient(c, buffer.data());
                }
            }
            // Taken again, as poll may have slept for long and Settle compares deadlines with it.
            now = Clock::now();
            for (auto& c : connections_) {
                // Bytes queued by the reads above go out at once where they can.
                if (!c.dead && c.upstream >= 0 && !c.toUpstream.Empty() && !Flush(c.upstream, c.toUpstream))
                    OnUpstreamClosed(c);
                if (!c.dead && c.client >= 0 && !c.toClient.Empty() && !Flush(c.client, c.toClient))
                    Kill(c);
                Settle(c, now);
            }
            connections_.erase(
                std::remove_if(connections_.begin(), connections_.end(), [](const Connection& c) { return c.dead; }),
                connections_.end());
            // Last in the round, because a new connection may move the vector and has no entry in
            // fds yet.
            if (fds[1].revents)
                Accept();
        }
    }

    const FaultProxy::Options options_;
    std::string upstreamHost_;
    quint16 upstreamPort_ = 0;
    int listener_ = -1;
    // Pipe that ends a waiting poll: Stop writes to [1], Run polls [0].
    int wake_[2] = {-1, -1};
    quint16 port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> down_{false};
    std::atomic<int> refused_{0};
    std::vector<Connection> connections_; // the proxy thread's own

    // Guards the members below it; those above are fixed before the thread starts, atomic or the
    // thread's own.
    mutable std::mutex mutex_;
    std::vector<RuleState> rules_;
    std::uint64_t seed_ = 1;
    QByteArray ignored_;
    std::map<QByteArray, int> seen_;
    std::map<Fault, int> counts_;
    QList<QByteArray> firstLines_;
    QList<Fault> faults_;
    std::function<void(const QByteArray&)> hook_;
};

FaultProxy::FaultProxy(const QString& upstream)
    : FaultProxy(upstream, Options{})
{
}

FaultProxy::FaultProxy(const QString& upstream, const Options& options)
    : core(std::make_unique<FaultProxyCore>(upstream, options))
{
}

// Defined here because unique_ptr needs the complete FaultProxyCore to delete it; that in turn
// stops the thread.
FaultProxy::~FaultProxy() = default;

bool FaultProxy::Start()
{
    return core->Start();
}

QString FaultProxy::Endpoint() const
{
    // The port is 0 until Start has succeeded, so ask for the endpoint after it.
    return QString("http://127.0.0.1:%1").arg(core->Port());
}

void FaultProxy::AddRule(const Rule& rule)
{
    core->AddRule(rule);
}

void FaultProxy::ClearRules()
{
    core->ClearRules();
}

void FaultProxy::Seed(std::uint64_t seed, const QByteArray& ignored)
{
    core->Seed(seed, ignored);
}

void FaultProxy::SetDown(bool down)
{
    core->SetDown(down);
}

void FaultProxy::OnRequest(const std::function<void(const QByteArray&)>& hook)
{
    core->OnRequest(hook);
}

int FaultProxy::Requests() const
{
    return core->Requests();
}

int FaultProxy::Count(Fault fault) const
{
    return core->Count(fault);
}

int FaultProxy::Refused() const
{
    return core->Refused();
}

QList<QByteArray> FaultProxy::FirstLines() const
{
    return core->FirstLines();
}

QList<Fault> FaultProxy::Faults() const
{
    return core->Faults();
}

void FaultProxy::ResetRecord()
{
    core->ResetRecord();
}

} // namespace TestKit
