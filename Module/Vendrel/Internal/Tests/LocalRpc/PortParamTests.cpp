// The registry values that tell the DCC scripts where the server listens.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>

#include <Platform/RegistryStore.h>

#include "Controller/Controller.h"
#include "RpcTestKit.h"
#include "TcpServer/TcpServer.h"

namespace {

using namespace VendrelTest;

// The port that RPC_PARAM names, or -1 when it does not decode.
int PublishedPort()
{
    // The stored value is Base64 around a bracketed number: for port 5000 the plain text is
    // RPC[5000]RPC and the capture yields 5000. A missing value decodes to empty text, which does
    // not match and gives -1.
    Platform::RegistryStore store("HKEY_CURRENT_USER\\SOFTWARE\\Kestrune");
    const QString text = QString::fromUtf8(QByteArray::fromBase64(store.value("Vendrel/RPC_PARAM").toByteArray()));
    const auto match = QRegularExpression("^RPC\\[(\\d+)\\]RPC$").match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString InstallDir()
{
    Platform::RegistryStore store("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node");
    return store.value("Vendrel/Install_Dir").toString();
}

TEST_F(RpcTest, ListenPublishesThePortAndTheApplicationFolder)
{
    EXPECT_EQ(PublishedPort(), port);
    EXPECT_EQ(InstallDir(), QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    // Loopback only.
    const auto* server = TcpServer::Instance()->findChild<QTcpServer*>();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->serverAddress(), QHostAddress(QHostAddress::LocalHost));
}

TEST_F(RpcTest, LoginRewritesTheValue)
{
    Platform::RegistryStore store("HKEY_CURRENT_USER\\SOFTWARE\\Kestrune");
    // Clears what SetUp's Listen published. The -1 checked next proves it gone, so the port read
    // at the end can only come from the login signal.
    ASSERT_TRUE(store.remove("Vendrel").has_value());
    ASSERT_EQ(PublishedPort(), -1);
    emit Controller::Instance()->SglLoginSucceed();
    EXPECT_EQ(PublishedPort(), port);
}

// A plain TEST without the fixture, because the fixture's SetUp would start listening.
TEST(RpcPortParam, WithoutListeningALoginPublishesPortZero)
{
    // Called for its effect alone: the server object has to exist before the signal is emitted.
    TcpServer::Instance();
    emit Controller::Instance()->SglLoginSucceed();
    EXPECT_EQ(PublishedPort(), 0);
    Platform::RegistryStore store("HKEY_CURRENT_USER\\SOFTWARE\\Kestrune");
    // Checks the stored text itself, since the DCC scripts depend on the exact encoding and not on
    // the decoder above.
    EXPECT_EQ(store.value("Vendrel/RPC_PARAM").toString(), QString("UlBDWzBdUlBD"));
}

} // namespace
