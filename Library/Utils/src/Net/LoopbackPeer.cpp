#include "Utils/LoopbackPeer.h"

#include "FileSystem/Fd.h"

#include <QTcpSocket>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace LoopbackPeer {
namespace {

QString SystemError(const char* what)
{
    return QString("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// One end of the connection in sock_diag's terms: address words and port,
// both in network order.
struct End {
    __be32 address[4] = {};
    __be16 port = 0;
};

struct Ends {
    int family = AF_UNSPEC;
    End local;
    End peer;
};

std::expected<End, QString> EndOf(const sockaddr_storage& address, int family)
{
    End end;
    if (address.ss_family == AF_INET && family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        end.address[0] = in.sin_addr.s_addr;
        end.port = in.sin_port;
        return end;
    }
    if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        end.port = in6.sin6_port;
        if (family == AF_INET)
            std::memcpy(&end.address[0], &in6.sin6_addr.s6_addr[12], 4);
        else
            std::memcpy(end.address, in6.sin6_addr.s6_addr, 16);
        return end;
    }
    return std::unexpected(QString("不是TCP/IP连接"));
}

bool Mapped(const sockaddr_storage& address)
{
    return address.ss_family == AF_INET6 &&
           IN6_IS_ADDR_V4MAPPED(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
}

std::expected<Ends, QString> EndsOf(int fd)
{
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localSize = sizeof(local);
    socklen_t peerSize = sizeof(peer);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0)
        return std::unexpected(SystemError("getsockname"));
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
        return std::unexpected(SystemError("getpeername"));
    Ends ends;
    // An IPv4 peer of a dual-stack socket owns an IPv4 socket: it is asked
    // for as one.
    ends.family = local.ss_family == AF_INET || (Mapped(local) && Mapped(peer)) ? AF_INET : AF_INET6;
    auto ourEnd = EndOf(local, ends.family);
    auto theirEnd = EndOf(peer, ends.family);
    if (!ourEnd)
        return std::unexpected(ourEnd.error());
    if (!theirEnd)
        return std::unexpected(theirEnd.error());
    ends.local = *ourEnd;
    ends.peer = *theirEnd;
    return ends;
}

// Whether a row's end (of a socket of `rowFamily`) is `end` of the family
// asked for; an IPv6 socket speaking to an IPv4 address holds it mapped.
bool Same(const End& end, int family, const __be32 (&address)[4], __be16 port, int rowFamily)
{
    if (port != end.port)
        return false;
    if (rowFamily == family)
        return std::memcmp(address, end.address, family == AF_INET ? 4 : 16) == 0;
    return family == AF_INET && rowFamily == AF_INET6 && address[0] == 0 && address[1] == 0 &&
           address[2] == htonl(0xffff) && address[3] == end.address[0];
}

// Asks the kernel for the one socket whose own end is the peer's and whose
// remote end is ours: the peer's socket, not our accepted one (which has the
// pair reversed and is ours).
std::expected<uid_t, QString> AskKernel(const Ends& ends)
{
    const FileSystem::Fd netlink(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (netlink.Get() < 0)
        return std::unexpected(SystemError("sock_diag socket"));

    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    constexpr __u32 kSequence = 1;
    message.header.nlmsg_len = sizeof(message);
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // No dump: an exact look-up by the whole 4-tuple.
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = kSequence;
    inet_diag_req_v2& request = message.request;
    request.sdiag_family = __u8(ends.family);
    request.sdiag_protocol = IPPROTO_TCP;
    request.idiag_states = 1u << TCP_ESTABLISHED;
    std::memcpy(request.id.idiag_src, ends.peer.address, sizeof(request.id.idiag_src));
    request.id.idiag_sport = ends.peer.port;
    std::memcpy(request.id.idiag_dst, ends.local.address, sizeof(request.id.idiag_dst));
    request.id.idiag_dport = ends.local.port;
    request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(netlink.Get(), &message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel)) < 0)
        return std::unexpected(SystemError("sock_diag sendto"));

    // The kernel answers within the send: nothing to wait for.
    alignas(nlmsghdr) char buffer[8192];
    const ssize_t got = ::recv(netlink.Get(), buffer, sizeof(buffer), MSG_DONTWAIT);
    if (got < 0)
        return std::unexpected(SystemError("sock_diag recv"));
    int left = int(got);
    for (auto* reply = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(reply, left); reply = NLMSG_NEXT(reply, left)) {
        if (reply->nlmsg_seq != kSequence)
            continue;
        if (reply->nlmsg_type == NLMSG_ERROR) {
            const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(reply));
            if (error->error == -ENOENT)
                return std::unexpected(QString("内核中找不到对端的套接字"));
            errno = -error->error;
            return std::unexpected(SystemError("sock_diag"));
        }
        if (reply->nlmsg_type != SOCK_DIAG_BY_FAMILY || reply->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            continue;
        const auto* row = static_cast<const inet_diag_msg*>(NLMSG_DATA(reply));
        if (!Same(ends.peer, ends.family, row->id.idiag_src, row->id.idiag_sport, row->idiag_family) ||
            !Same(ends.local, ends.family, row->id.idiag_dst, row->id.idiag_dport, row->idiag_family))
            return std::unexpected(QString("内核返回的套接字不是对端的"));
        // A socket that is closing may have no owner left, and then reads
        // uid 0.
        if (row->idiag_state != TCP_ESTABLISHED)
            return std::unexpected(QString("对端的套接字状态 %1 不是已连接").arg(row->idiag_state));
        return uid_t(row->idiag_uid);
    }
    return std::unexpected(QString("内核没有回答对端套接字的查询"));
}

} // namespace

std::expected<uid_t, QString> PeerUid(const QTcpSocket& socket)
{
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0)
        return std::unexpected(QString("连接已关闭"));
    const auto ends = EndsOf(int(fd));
    if (!ends)
        return std::unexpected(ends.error());
    return AskKernel(*ends);
}

std::expected<void, QString> CheckOwnUser(const QTcpSocket& socket)
{
    const auto uid = PeerUid(socket);
    if (!uid)
        return std::unexpected(uid.error());
    if (*uid != ::geteuid())
        return std::unexpected(QString("对端用户 uid %1 不是本用户 uid %2").arg(*uid).arg(::geteuid()));
    return {};
}

} // namespace LoopbackPeer
