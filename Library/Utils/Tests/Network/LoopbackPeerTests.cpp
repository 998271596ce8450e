// The owner of the other end of an accepted loopback connection, as the
// kernel tells it, for peers of this user and of another one.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <Utils/LoopbackPeer.h>

#include "Support/LoopbackClient.h"
#include "Support/OtherUser.h"

#include <unistd.h>

#include <memory>
#include <optional>

namespace {

enum class Peer {
    Own,         // this process, connection open
    OtherOpen,   // another user's process, holding the connection open
    OtherClosed, // another user's process that closed its end before the look-up
};

TEST(LoopbackPeer, TellsTheUidOfTheProcessAtTheOtherEnd)
{
    if (!TestKit::OtherUser::Available())
        GTEST_SKIP() << TestKit::OtherUser::SkipReason();
    const struct {
        const char* name;
        Peer peer;
        std::optional<uid_t> uid; // none: refused
    } cases[] = {
        // Our own accepted socket carries our uid too: an own peer proves
        // little alone, another user's shows the right row was read.
        {"own", Peer::Own, ::geteuid()},
        {"other user", Peer::OtherOpen, TestKit::OtherUser::Uid()},
        // A closed socket has no owner left and reads uid 0, which is root's.
        {"other user, closed", Peer::OtherClosed, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        const unsigned short port = server.serverPort();
        std::unique_ptr<QTcpSocket> own;
        pid_t child = -1;
        switch (c.peer) {
        case Peer::Own:
            own = std::make_unique<QTcpSocket>();
            own->connectToHost(QHostAddress::LocalHost, port);
            ASSERT_TRUE(own->waitForConnected(5000));
            break;
        case Peer::OtherOpen:
            // Holds its end until the server closes.
            child = TestKit::OtherUser::Start([port] {
                const int fd = TestKit::LoopbackClient::Connect(port);
                if (fd < 0)
                    return 2;
                TestKit::LoopbackClient::ReadToEnd(fd);
                return 0;
            });
            break;
        case Peer::OtherClosed:
            ASSERT_EQ(TestKit::OtherUser::Run([port] {
                          const int fd = TestKit::LoopbackClient::Connect(port);
                          return fd < 0 ? 2 : ::close(fd);
                      }),
                      0);
            break;
        }
        ASSERT_TRUE(server.waitForNewConnection(30000));
        QTcpSocket* accepted = server.nextPendingConnection();
        ASSERT_NE(accepted, nullptr);

        const auto uid = LoopbackPeer::PeerUid(*accepted);
        const auto ownUser = LoopbackPeer::CheckOwnUser(*accepted);
        if (c.uid) {
            ASSERT_TRUE(uid) << uid.error().toStdString();
            EXPECT_EQ(*uid, *c.uid);
            EXPECT_EQ(ownUser.has_value(), *c.uid == ::geteuid());
        } else {
            EXPECT_FALSE(uid) << "uid " << *uid;
            ASSERT_FALSE(ownUser);
            EXPECT_FALSE(ownUser.error().isEmpty());
        }
        accepted->abort();
        if (child > 0) {
            EXPECT_EQ(TestKit::OtherUser::Wait(child), 0);
        }
    }
}

} // namespace
