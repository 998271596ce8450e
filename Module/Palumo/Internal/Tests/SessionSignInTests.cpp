// Sign-in against the fake service: request fields, what the session keeps,
// the signals, and failures that change nothing.
#include <QElapsedTimer>
#include <QSignalSpy>

#include <Utils/Settings.h>

#include "Controller.h"
#include "Main/LogCapture.h"
#include "PalumoTestKit.h"
#include "Support/ApplicationEnd.h"

namespace PalumoTest {
namespace {

using SessionSignIn = PalumoTest;

// Runs sign-ins against a fake service and checks both ends: what the service received, read back
// from its recorded calls, and what the session and the Controller signals show afterwards. A
// reply is queued under the method's name before the call that takes it. Unless the user is
// internal, a successful sign-in starts a background loop in a thread named PalumoSync, which
// sends ClientAsset on its own schedule. Tests that depend on calls or signals therefore wait for
// that loop or stop it first.
TEST_F(SessionSignIn, PasswordRequestAndWhatTheSessionKeeps)
{
    QStringList order;
    QList<std::shared_ptr<pb::TaskInfo>> tasks;
    auto* controller = Controller::Instance();
    // Declared after order and tasks, so it is destroyed before them and the lambdas, which hold
    // both by reference, are disconnected in time.
    QObject receiver; // the connections end with the test
    QObject::connect(controller, &Controller::SglUserChanged, &receiver, [&](std::shared_ptr<pb::UserInfo> user) {
        order << "user:" + QString::fromStdString(user->nickname());
    });
    QObject::connect(controller, &Controller::SglTaskChanged, &receiver,
                     [&](QList<std::shared_ptr<pb::TaskInfo>> list) {
                         order << "tasks";
                         tasks = list;
                     });

    fake.Push("SignIn", SignInReply());
    pb::SignInReq request;
    // Full-width digits and a Chinese character show that the text survives as UTF-8; plain digits
    // would pass under almost any encoding.
    request.set_mobile(QString("１３８号").toUtf8().toStdString());
    request.set_password(QString("密码pw").toUtf8().toStdString());
    // Set on purpose so that the check for false below proves the session overrides the caller's
    // value.
    request.set_isinternal(true);
    const pb::SignInResp reply = session->SignIn(request);
    ASSERT_TRUE(reply.basic().ok());

    const auto calls = fake.Calls("SignIn");
    ASSERT_EQ(calls.size(), 1u);
    const auto sent = calls[0].As<pb::SignInReq>();
    EXPECT_EQ(QString::fromStdString(sent.mobile()), "１３８号");
    EXPECT_EQ(QString::fromStdString(sent.password()), "密码pw");
    EXPECT_FALSE(sent.isinternal()) << "only the internal-user file sets it";
    EXPECT_TRUE(sent.wechatopenid().empty());
    // No token exists before the first sign-in, so the field goes out empty.
    EXPECT_EQ(calls[0].Metadata("token"), "");

    // No event loop turns between SignIn and this check, so both signals must arrive inside the
    // call, the user first. The task signal comes even when the list is empty.
    EXPECT_EQ(order, QStringList({"user:Ann", "tasks"}));
    EXPECT_TRUE(tasks.isEmpty());
    EXPECT_EQ(session->GetUserId(), 7);
    EXPECT_EQ(session->GetAreaList().size(), 2);
    EXPECT_EQ(session->GetRegionTitle(31), "上海");
    // A region the reply gives no title for reads as its number, so 5 becomes "5".
    EXPECT_EQ(session->GetRegionTitle(5), "5");
    EXPECT_EQ(session->GetUserRights().clientdownloadsizequota(), 1000);
    // The keys must come out deciphered and matched to their own region: 31 gives "ak-31" and
    // "sk-31", 1 gives "ak-1" and "sk-1".
    for (int region : {31, 1}) {
        const pb::OssConfig config = session->GetOssConfig(region);
        EXPECT_EQ(config.ak(), "ak-" + std::to_string(region));
        EXPECT_EQ(config.sk(), "sk-" + std::to_string(region));
        EXPECT_EQ(config.endpoint(), "https://s3.example/" + std::to_string(region));
        EXPECT_EQ(config.bucket(), "bucket");
        EXPECT_TRUE(config.s3forcepathstyle());
        EXPECT_EQ(config.uploadprefix(), "u7/");
    }
    // An unknown region yields a default config with empty fields, not another region's keys.
    const pb::OssConfig none = session->GetOssConfig(40);
    EXPECT_TRUE(none.ak().empty() && none.endpoint().empty() && !none.s3forcepathstyle());

    // The next call carries the new token.
    ASSERT_TRUE(fake.WaitForCalls("ClientAsset", 1, std::chrono::seconds(30)));
    EXPECT_EQ(fake.Calls("ClientAsset")[0].Metadata("token"), kToken);
}

TEST_F(SessionSignIn, OpenIdRequestAndNodes)
{
    QList<std::shared_ptr<pb::TaskInfo>> tasks;
    QObject receiver; // the connection ends with the test
    QObject::connect(Controller::Instance(), &Controller::SglTaskChanged, &receiver,
                     [&](QList<std::shared_ptr<pb::TaskInfo>> list) { tasks = list; });
    fake.Push("SignIn", SignInReply({Node("a", 1), Node("b", 2)}));
    pb::SignInReq request;
    request.set_wechatopenid(QString("开放id").toUtf8().toStdString());
    ASSERT_TRUE(session->SignIn(request).basic().ok());
    const auto sent = fake.Calls("SignIn")[0].As<pb::SignInReq>();
    EXPECT_EQ(QString::fromStdString(sent.wechatopenid()), "开放id");
    EXPECT_TRUE(sent.mobile().empty() && sent.password().empty());
    ASSERT_EQ(tasks.size(), 2);
    // Node b carries the greater second value, 2 against 1, so it comes first although the reply
    // lists it last.
    EXPECT_EQ(tasks[0]->taskid(), "b");
}

TEST_F(SessionSignIn, InternalUserSendsTheFlagAndRunsNoLoop)
{
    Controller::Instance()->internalUser = true;
    SignIn();
    // The flag is down again before SyncAssetNow, so the checks show that the choice to run no
    // loop was made during the sign-in.
    Controller::Instance()->internalUser = false;
    EXPECT_TRUE(fake.Calls("SignIn")[0].As<pb::SignInReq>().isinternal());
    // A wake-up finds no loop: no thread of it runs that could call later.
    session->SyncAssetNow();
    EXPECT_TRUE(WaitFor([]() { return !TestKit::Threads().values().contains("PalumoSync"); }))
        << "a loop runs (a thread of an earlier one would leave at once)";
    EXPECT_EQ(fake.CallCount("ClientAsset"), 0u);
}

// A sign-in while the previous session's loop still runs (going offline
// leaves it ending): that loop's end must not take the new user id along.
TEST_F(SessionSignIn, ASignInOverARunningLoopKeepsItsUserId)
{
    SignIn();
    // Without this wait the second sign-in could come before the loop's thread exists, and the
    // overlap would go untested.
    ASSERT_TRUE(WaitFor([]() { return TestKit::Threads().values().contains("PalumoSync"); }));
    SignIn();
    // An ending loop clears the user id to -1; seeing 7 means the first loop's end did not reach
    // the second session.
    EXPECT_EQ(session->GetUserId(), 7);
}

TEST_F(SessionSignIn, KeysThatDoNotDecipherAreKeptEmpty)
{
    TestKit::LogCapture log;
    pb::SignInResp shortToken = SignInReply();
    // Only the token changes here, yet the keys of region 31 come out empty: deciphering depends
    // on the token. The bucket is unaffected.
    shortToken.set_token("short");
    SignIn(shortToken);
    EXPECT_TRUE(session->GetOssConfig(31).ak().empty());
    EXPECT_TRUE(session->GetOssConfig(31).sk().empty());
    EXPECT_EQ(session->GetOssConfig(31).bucket(), "bucket");

    pb::SignInResp badText = SignInReply();
    (*badText.mutable_ossconfig())[1].set_ak("%%not base64%%");
    session->StopSyncAsset();
    SignIn(badText);
    EXPECT_TRUE(session->GetOssConfig(1).ak().empty());
    // Each key is deciphered by itself, so a bad ak leaves the sk of the same region usable.
    EXPECT_EQ(session->GetOssConfig(1).sk(), "sk-1");
    bool named = false;
    for (const auto& line : log.Messages(google::GLOG_WARNING))
        named = named || line.find("region 1") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(SessionSignIn, FailuresChangeNothingAndEmitNothing)
{
    SignIn(SignInReply({Node("kept", 1)}));
    // Ends the loop so that no round of it can emit while the spies count. It also resets the user
    // id, which is why the last check expects -1 and not 7.
    session->StopSyncAsset();
    QSignalSpy users(Controller::Instance(), &Controller::SglUserChanged);
    QSignalSpy tasks(Controller::Instance(), &Controller::SglTaskChanged);

    pb::SignInResp refused;
    // ok stays unset, which protobuf reads as false, so this reply is a refusal.
    refused.mutable_basic()->set_msg("密码错误");
    fake.Push("SignIn", refused);
    pb::SignInReq request;
    pb::SignInResp reply = session->SignIn(request);
    EXPECT_FALSE(reply.basic().ok());
    EXPECT_EQ(reply.basic().msg(), "密码错误");

    fake.Push("SignIn", FakePalumo::Reply::Error(grpc::StatusCode::UNAVAILABLE, "down"));
    reply = session->SignIn(request);
    EXPECT_FALSE(reply.basic().ok());
    // A transport failure gets the prefix in front of the status text, while the service's own
    // refusal above passes unchanged.
    EXPECT_EQ(reply.basic().msg(), "请求服务器失败: down");

    // Delivers whatever might be queued, so that the zero counts below mean nothing was emitted.
    QCoreApplication::processEvents();
    EXPECT_EQ(users.count(), 0);
    EXPECT_EQ(tasks.count(), 0);
    EXPECT_EQ(session->GetAreaList().size(), 2);
    EXPECT_EQ(session->GetOssConfig(31).ak(), "ak-31");
    EXPECT_EQ(session->GetUserRights().clientdownloadsizequota(), 1000);
    EXPECT_EQ(session->GetUserId(), -1) << "signed out before the attempts";
}

TEST_F(SessionSignIn, ServiceDownFailsWithinTheDeadline)
{
    SetServicePort(ClosedPort());
    QElapsedTimer timer;
    timer.start();
    const pb::SignInResp reply = session->SignIn(pb::SignInReq());
    EXPECT_FALSE(reply.basic().ok());
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // transport's wording open.
    EXPECT_EQ(reply.basic().msg().rfind("请求服务器失败: ", 0), 0u) << reply.basic().msg();
    // A refused connection fails at once; the margin is for a loaded machine.
    EXPECT_LT(timer.elapsed(), 10000);
}

TEST_F(SessionSignIn, HostWithoutAddressFailsTheCall)
{
    TestKit::LogCapture log;
    // The .invalid domain is reserved and never resolves, so the failure does not depend on the
    // network the test runs in.
    Settings::Instance()->Set("Palumo", "ServiceHost", "no-such-host.invalid");
    const pb::SignInResp reply = session->SignIn(pb::SignInReq());
    EXPECT_FALSE(reply.basic().ok());
    EXPECT_EQ(reply.basic().msg().rfind("请求服务器失败: ", 0), 0u);
    EXPECT_TRUE(log.Contains("Palumo BS连接失败 no-such-host.invalid"));
}

TEST_F(SessionSignIn, CallBeforeAnySignInGetsTheTransportFailure)
{
    // With no connection made yet, the call must still return a failed reply in the usual form.
    const pb::ListNodesResp reply = session->ListNodes(pb::TENCENT_SHANGHAI);
    EXPECT_FALSE(reply.basic().ok());
    EXPECT_EQ(reply.basic().msg().rfind("请求服务器失败: ", 0), 0u);
    EXPECT_EQ(session->GetUserId(), -1);
}

} // namespace
} // namespace PalumoTest
