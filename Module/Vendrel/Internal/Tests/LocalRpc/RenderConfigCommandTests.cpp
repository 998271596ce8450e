// Command 4: the render configuration for a DCC application.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpSocket>

#include "RpcTestKit.h"

namespace {

using namespace VendrelTest;

// The version travels as Base64, the application type as a plain number. Type 2 is Maya here: the
// test of the gathered data checks that it goes out as APP_TYPE_MYA.
QJsonObject MayaRequest(const QString& version)
{
    return {{"cmd", 4}, {"application_type", 2}, {"application_version", Base64(version)}};
}

TEST_F(RpcTest, CommandFourWhileSignedOut)
{
    const auto reply = Ask(port, MayaRequest("2024"));
    EXPECT_EQ(reply, (QJsonObject{{"ok", true}, {"state", false}, {"message", "客户端未登录"}}));
    // The signed-out answer is given before any machine query goes out.
    EXPECT_EQ(fake.CallCount("FindUsableNodeTypeList"), 0u);
}

TEST_F(RpcTest, CommandFourGathersEnvironmentsGroupsAndMachines)
{
    SignIn(9);
    FillConfig();
    fake.Set("FindUsableNodeTypeList", UsableNodes());
    const auto reply = Ask(port, MayaRequest("2024"));
    EXPECT_EQ(reply, (QJsonObject{{"ok", true}, {"state", true}, {"message", "ok"}, {"data", MayaRenderData()}}));
    const auto calls = fake.Calls("FindUsableNodeTypeList");
    ASSERT_EQ(calls.size(), 1u);
    bs::FindUsableNodeTypeListReq request;
    // The fake's reply is prepared in advance and says nothing about the question, so the
    // application type is checked in the recorded request.
    ASSERT_TRUE(request.ParseFromString(calls[0].request));
    EXPECT_EQ(request.app_type(), pb::APP_TYPE_MYA);
}

TEST_F(RpcTest, CommandFourWithAnUnknownVersionListsNoProject)
{
    SignIn(9);
    FillConfig();
    fake.Set("FindUsableNodeTypeList", UsableNodes());
    // The trailing space makes this a different version from "2024": the match is exact and
    // nothing is trimmed. Groups and machines do not depend on the version, so they are still
    // listed in full.
    const auto data = Ask(port, MayaRequest("2024 ")).value("data").toObject();
    EXPECT_EQ(data.value("project_list").toArray(), QJsonArray());
    EXPECT_EQ(data.value("project_group_list"), MayaRenderData().value("project_group_list"));
    EXPECT_EQ(data.value("usable_hardware_list"), MayaRenderData().value("usable_hardware_list"));
}

TEST_F(RpcTest, CommandFourReportsARefusedOrFailedMachineQuery)
{
    SignIn(9);
    // The ok flag is never set and keeps its protobuf default of false, which makes this a
    // refusal. Its message is expected after the fixed prefix.
    bs::FindUsableNodeTypeListResp refused;
    refused.mutable_basic()->set_msg("余额不足");
    fake.Push("FindUsableNodeTypeList", refused);
    EXPECT_EQ(Ask(port, MayaRequest("2024")),
              (QJsonObject{{"ok", true}, {"state", false}, {"message", "获取可用机器列表失败，余额不足"}}));

    // Here the call itself fails, so there is no server message to pass on. Only the start of the
    // text is compared, as the rest comes from the transport error.
    fake.Push("FindUsableNodeTypeList", FakeVendrel::Reply::Error(grpc::StatusCode::UNAVAILABLE, "down"));
    const auto reply = Ask(port, MayaRequest("2024"));
    EXPECT_EQ(reply.value("state"), QJsonValue(false));
    EXPECT_TRUE(reply.value("message").toString().startsWith("获取可用机器列表失败，请求服务器失败: "));
    EXPECT_FALSE(reply.contains("data"));
}

TEST_F(RpcTest, CommandFourLeavesTheServerFreeWhileItWaits)
{
    SignIn(9);
    FillConfig();
    // The reply is held under this name until Release, which keeps the first request pending for
    // as long as the test needs.
    fake.Push("FindUsableNodeTypeList", FakeVendrel::Reply::Of(UsableNodes()).Held("slow"));
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(WaitFor([&] { return slow.state() == QAbstractSocket::ConnectedState; }));
    slow.write(Frame(MayaRequest("2024")));
    // Once the call is held, the server has read the request and passed it on. Without this wait
    // the next client might be served before the slow one had even begun.
    ASSERT_TRUE(WaitFor([&] { return fake.HeldCount("slow") == 1; }));
    // Another client is served meanwhile.
    EXPECT_EQ(Ask(port, {{"cmd", 5}}).value("status"), QJsonValue(true));
    // A connection opened later, silent, is closed at the request deadline:
    // the slow one's deadline has passed too.
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(WaitFor([&] { return idle.state() == QAbstractSocket::ConnectedState; }));
    ASSERT_TRUE(WaitFor([&] { return idle.state() == QAbstractSocket::UnconnectedState; }));
    // No bytes and still connected: the deadline applies to receiving a request, not to the time
    // its answer takes.
    EXPECT_EQ(slow.bytesAvailable(), 0);
    EXPECT_EQ(slow.state(), QAbstractSocket::ConnectedState);
    // The slow request is answered once the call returns, past that deadline.
    fake.Release("slow");
    QByteArray reply;
    ASSERT_TRUE(WaitFor([&] {
        reply += slow.readAll();
        return slow.state() == QAbstractSocket::UnconnectedState;
    }));
    reply += slow.readAll();
    EXPECT_EQ(ParseObject(reply).value("data").toObject(), MayaRenderData());
}

TEST_F(RpcTest, CommandFourAnswersNobodyWhenThePeerHasGone)
{
    // Declared first, so it is already capturing when the late answer is handled.
    LogCapture log;
    SignIn(9);
    fake.Push("FindUsableNodeTypeList", FakeVendrel::Reply::Of(UsableNodes()).Held("gone"));
    {
        QTcpSocket gone;
        gone.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(WaitFor([&] { return gone.state() == QAbstractSocket::ConnectedState; }));
        gone.write(Frame(MayaRequest("2024")));
        ASSERT_TRUE(WaitFor([&] { return fake.HeldCount("gone") == 1; }));
        // Drops the connection at once instead of closing it in order. It comes after the call is
        // held, so the server is left with an answer and nobody to send it to.
        gone.abort();
    }
    // The server has let go of the connection before the answer comes.
    ASSERT_TRUE(WaitFor([this] { return OpenSockets() == 0; }));
    fake.Release("gone");
    // The log line is the only visible sign that the late answer was dealt with. Waiting for it
    // makes the next request a real check that the server survived.
    EXPECT_TRUE(WaitFor([&] { return !log.LinesStartingWith("TcpServer::ServeRenderConfig").empty(); }));
    // Still serving.
    EXPECT_EQ(Ask(port, {{"cmd", 1}}).value("user_id"), QJsonValue(9));
}

} // namespace
