// Node, image and usage operations against the fake service, with boxes
// answered through MessageBoxSink.
#include <QSignalSpy>

#include <future>

#include <Utils/MessageBoxSink.h>
#include <Utils/Settings.h>

#include "Controller.h"
#include "Main/LogCapture.h"
#include "PalumoTestKit.h"
#include "PalumoTiming.h"
#include "ServiceSettings.h"
#include "Session/RechargePage.h"

namespace PalumoTest {
namespace {

using Kind = MessageBoxSink::Kind;

// Each test acts as a signed-in customer with id 7 while the sync loop sleeps on its own thread.
// ClientAsset is the call the loop makes when it wakes, so it serves as the sign that an operation
// woke it.
class SessionActions : public PalumoTest {
protected:
    void SetUp() override
    {
        PalumoTest::SetUp();
        // A loop wait of minutes, so that a ClientAsset call means a wake-up.
        PalumoTiming timing = PalumoTiming::Get();
        // In place before SignIn, so that no regular sync falls due during a test.
        timing.syncSecond = std::chrono::seconds(60);
        PalumoTiming::Set(timing);
        SignIn();
    }
    // The titles and texts of the error boxes shown so far.
    QStringList Errors() const
    {
        QStringList shown;
        for (const auto& box : sink.Shown(Kind::Error))
            shown << box.title + "|" + box.text;
        return shown;
    }
    // Waits for the loop's first call and tells whether it came after the
    // last call of `method`: woken by that call's outcome, and by no earlier
    // one (whose wake-up would have called before it).
    bool WokenAfterTheLast(const std::string& method) const
    {
        // Thirty seconds is shorter than the loop's own wait, so a call within that time comes
        // from a wake-up.
        if (!fake.WaitForCalls("ClientAsset", 1, std::chrono::seconds(30)))
            return false;
        const auto calls = fake.Calls();
        // The size stands for "not found". If the method was never called, `last` stays there and
        // the result is false.
        std::size_t last = calls.size();
        std::size_t woken = calls.size();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].method == method)
                last = i;
            // Keeps the first ClientAsset only, while `last` moves on with each call of the
            // method. The order RunNode, RunNode, ClientAsset gives 1 < 2 and is true; RunNode,
            // ClientAsset, RunNode gives 2 < 1 and is false.
            if (calls[i].method == "ClientAsset" && woken == calls.size())
                woken = i;
        }
        return last < woken;
    }

    MessageBoxSink sink;
};

TEST_F(SessionActions, ListNodesRequest)
{
    session->ListNodes(pb::TENCENT_NANJING);
    // ListNodes returns after the service has answered, so the calls can be read without a wait.
    const auto calls = fake.Calls("ListNodes");
    ASSERT_EQ(calls.size(), 1u);
    const auto sent = calls[0].As<pb::ListNodesReq>();
    EXPECT_EQ(sent.userid(), 7);
    EXPECT_EQ(sent.ossarea(), pb::TENCENT_NANJING);
    EXPECT_EQ(sent.hardwaretype(), pb::HARDWARE_TYPE_UNKNOWN);
    EXPECT_EQ(calls[0].Metadata("token"), kToken);
    ASSERT_TRUE(calls[0].deadline.has_value());
    EXPECT_GT(calls[0].deadline->count(), 2000);
}

TEST_F(SessionActions, RunNodeSendsTheSessionUserAndWakesTheLoopOnSuccessOnly)
{
    TestKit::LogCapture log;
    pb::RunNodeReq order;
    // A wrong id on purpose: the session has to put its own, 7, in its place.
    order.set_userid(99);
    order.set_title("标题");
    order.set_imageid("img-1");
    order.set_count(2);
    // Answers the first order only. The second finds nothing pushed and gets the fake's default
    // reply, which is ok.
    fake.Push("RunNode", Refused<pb::RunNodeResp>("余额不足"));
    // The snapshot means something only once the loop is at rest; before that its state would
    // still change by itself.
    ASSERT_TRUE(LoopSleeps());
    const TestKit::ThreadState asleep = LoopThreadNow();
    EXPECT_EQ(session->RunNode(order).basic().msg(), "余额不足");
    // An equal state shows that the loop thread has not run since the snapshot.
    EXPECT_EQ(LoopThreadNow(), asleep) << "the refused order woke the loop";

    // The accepted order wakes the loop; a wake-up by the refused one would
    // have called before the second order.
    EXPECT_TRUE(session->RunNode(order).basic().ok());
    EXPECT_TRUE(WokenAfterTheLast("RunNode"));
    // Index 1 is the accepted order; the refused one is at 0.
    const auto sent = fake.Calls("RunNode")[1].As<pb::RunNodeReq>();
    EXPECT_EQ(sent.userid(), 7);
    EXPECT_EQ(sent.count(), 2);
    EXPECT_EQ(QString::fromStdString(sent.title()), "标题");
    EXPECT_TRUE(log.Contains("Session::RunNode img-1"));
    // The log names the image but not the title the customer typed.
    EXPECT_FALSE(log.Contains("标题"));
}

TEST_F(SessionActions, DestroyNodeDeclinedSendsNothing)
{
    sink.AnswerQuestion(false);
    session->DestroyNode("t1");
    // The question is asked and answered before DestroyNode returns.
    ASSERT_EQ(sink.Shown(Kind::Question).size(), 1);
    EXPECT_EQ(sink.Shown(Kind::Question)[0].title, "操作确认");
    EXPECT_EQ(sink.Shown(Kind::Question)[0].text, "销毁机器后不可恢复，确定要继续吗？");
    EXPECT_EQ(sink.Shown(Kind::Question)[0].button, "确定");
    EXPECT_TRUE(Errors().isEmpty());
    // A marker: an accepted destroy of another node; a call for the declined
    // one would have come before it.
    fake.Push("DeleteNode", Refused<pb::DeleteNodeResp>("标记"));
    sink.AnswerQuestion(true);
    session->DestroyNode("t2");
    ASSERT_TRUE(WaitFor([&]() { return !Errors().isEmpty(); }));
    // The marker is refused on purpose: its error box gives the test something to wait for.
    EXPECT_EQ(Errors(), QStringList({"销毁失败|标记"}));
    ASSERT_EQ(fake.CallCount("DeleteNode"), 1u);
    EXPECT_EQ(fake.Calls("DeleteNode")[0].As<pb::DeleteNodeReq>().taskid(), "t2");
}

// One reply of the service with the box the customer should see and the text the log should keep.
struct OutcomeCase {
    const char* name;
    FakePalumo::Reply reply;
    QString error;      // empty: success
    std::string logged; // the raw text the log keeps (empty: none asked)
};

TEST_F(SessionActions, DestroyNodeOutcomes)
{
    // A refusal shows the service's own words, while a failed call shows a readable text and
    // leaves the raw one to the log. Two cases share the status UNAVAILABLE and differ only in the
    // raw text, so the status alone cannot choose the message.
    const std::vector<OutcomeCase> cases = {
        {"refused", FakePalumo::Reply::Of(Refused<pb::DeleteNodeResp>("机器忙")), "销毁失败|机器忙", ""},
        {"timed out", FakePalumo::Reply::Error(grpc::StatusCode::DEADLINE_EXCEEDED, "Deadline Exceeded"),
         "销毁失败|请求服务器失败: 连接服务器超时，请检查网络后重试。", "请求服务器失败: Deadline Exceeded"},
        {"cannot connect",
         FakePalumo::Reply::Error(grpc::StatusCode::UNAVAILABLE,
                                  "failed to connect to all addresses; last error: UNKNOWN: ipv4:127.0.0.1:9: "
                                  "Connection refused"),
         "销毁失败|请求服务器失败: 无法连接服务器，请检查网络连接后重试。", "ipv4:127.0.0.1:9: Connection refused"},
        {"certificate",
         FakePalumo::Reply::Error(grpc::StatusCode::UNAVAILABLE,
                                  "failed to connect to all addresses; last error: UNKNOWN: ipv4:127.0.0.1:9: "
                                  "Ssl handshake failed: SSL_ERROR_SSL: CERTIFICATE_VERIFY_FAILED"),
         "销毁失败|请求服务器失败: 服务器证书校验失败，请检查系统时间和网络环境后重试。", "CERTIFICATE_VERIFY_FAILED"},
        {"accepted", FakePalumo::Reply::Of(Accepted<pb::DeleteNodeResp>()), "", ""},
    };
    for (const auto& c : cases) {
        sink.Clear();
        // Made anew in each round, so a case cannot pass on a line logged by the one before.
        TestKit::LogCapture log;
        fake.Push("DeleteNode", c.reply);
        sink.AnswerQuestion(true);
        // The fake keeps its calls over the cases, unlike the cleared sink, so the new call is
        // found by comparing with this count.
        const std::size_t calls = fake.CallCount("DeleteNode");
        ASSERT_TRUE(LoopSleeps()) << c.name;
        // Taken before the operation, to be compared once the failure has been handled.
        const TestKit::ThreadState asleep = LoopThreadNow();
        session->DestroyNode("t1");
        // DestroyNode returns before the outcome is known, so both the wait box and the call are
        // waited for.
        ASSERT_TRUE(WaitFor([&]() {
            return !sink.Shown(Kind::Wait).isEmpty() && fake.CallCount("DeleteNode") > calls;
        })) << c.name;
        // The completion step has run once the wait box is gone.
        ASSERT_TRUE(WaitFor([&]() { return !Errors().isEmpty() || fake.CallCount("ClientAsset") > 0; })) << c.name;
        EXPECT_EQ(fake.CallCount("DeleteNode"), calls + 1) << c.name;
        const auto sent = fake.Calls("DeleteNode").back().As<pb::DeleteNodeReq>();
        EXPECT_EQ(sent.userid(), 7);
        EXPECT_EQ(sent.taskid(), "t1");
        if (c.error.isEmpty()) {
            EXPECT_TRUE(Errors().isEmpty()) << c.name;
            // A wake-up by an earlier, failed case would have called first.
            EXPECT_TRUE(WokenAfterTheLast("DeleteNode")) << c.name;
        } else {
            EXPECT_EQ(Errors(), QStringList({c.error})) << c.name;
            EXPECT_TRUE(log.Contains(c.logged)) << c.name << ": the raw text goes to the log";
            EXPECT_EQ(LoopThreadNow(), asleep) << c.name << ": the failure woke the loop";
            // Calls add up over the cases, so this holds only while the accepted case, which wakes
            // the loop, stays last. New failing cases belong before it.
            EXPECT_EQ(fake.CallCount("ClientAsset"), 0u) << c.name;
        }
    }
}

TEST_F(SessionActions, RechargeOpensTheEncodedAddressAndLogsNoToken)
{
    TestKit::LogCapture log;
    // The slash at the end must not be doubled: the expected address has a single one before
    // "user".
    Settings::Instance()->Set(ServiceSettings::kGroup, ServiceSettings::kWebSite, "https://web.example/");
    pb::SignInResp reply = SignInReply();
    // Holds characters with a meaning of their own in a query. Encoded, "&" becomes %26, "="
    // becomes %3D, the space %20 and "+" %2B.
    reply.set_token("0123456789abcdef&x=1 +");
    // Ends the sync of the sign-in made in SetUp before signing in again with the new token.
    session->StopSyncAsset();
    SignIn(reply);
    QString opened;
    QString title;
    // The opener stands in for the page and only records what it was given. It holds references to
    // locals, which is why it is taken out again right after the call.
    RechargePage::SetOpener([&](QWidget*, const QString& url, const QString& t) {
        opened = url;
        title = t;
    });
    session->Recharge();
    RechargePage::SetOpener({});
    EXPECT_EQ(opened, "https://web.example/user/account/toPage?token=0123456789abcdef%26x%3D1%20%2B"
                      "&page=recharge&type=client");
    EXPECT_EQ(title, "充值");
    // Looks for the part of the token that encoding leaves unchanged, so both the plain and the
    // encoded form would be found.
    EXPECT_FALSE(log.Contains("0123456789abcdef"));
}

TEST_F(SessionActions, ListImageSendsTheTypeAsGiven)
{
    // Two different types and areas, so a fixed value in the request would fail for one of the
    // calls.
    session->ListImage(pb::TENCENT_SHANGHAI, pb::IMAGETYPE_SYSTEM);
    session->ListImage(pb::ALIYUN_SHANGHAI, pb::IAMGETYPE_CUSTOM);
    const auto calls = fake.Calls("ListImage");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].As<pb::ListImageReq>().imagetype(), pb::IMAGETYPE_SYSTEM);
    EXPECT_EQ(calls[0].As<pb::ListImageReq>().ossarea(), pb::TENCENT_SHANGHAI);
    EXPECT_EQ(calls[1].As<pb::ListImageReq>().imagetype(), pb::IAMGETYPE_CUSTOM);
    EXPECT_EQ(calls[1].As<pb::ListImageReq>().userid(), 7);
}

// The download size of 5 is a mark by which a test can tell that the rights of this reply were
// taken over, not just the switch.
pb::CloudImageEnableResp Enabled()
{
    pb::CloudImageEnableResp reply;
    reply.mutable_basic()->set_ok(true);
    reply.mutable_userrights()->set_cloudimageenabled(true);
    reply.mutable_userrights()->set_clientdownloadsize(5);
    return reply;
}

TEST_F(SessionActions, CreateImageWithTheServiceOn)
{
    // The service is turned on first, so that CreateImage below goes straight to the prompt.
    fake.Push("CloudImageEnable", Enabled());
    sink.AnswerQuestion(true);
    session->EnableCloudImage();
    ASSERT_TRUE(WaitFor([&]() { return session->GetUserRights().cloudimageenabled(); }));
    // Drops the question asked for the enabling; the check below that none was shown is then about
    // CreateImage alone.
    sink.Clear();

    QList<pb::OssArea> created;
    QObject receiver; // the connection ends with the test
    QObject::connect(Controller::Instance(), &Controller::SglImageCreated, &receiver,
                     [&](pb::OssArea r) { created << r; });
    // Differs from the area given to CreateImage, so the signal shows whether it carries the
    // image's area or the current region.
    Controller::Instance()->SetRegion(1);
    // An empty name is a valid answer and is sent as it is. A cancelled prompt is std::nullopt, as
    // in the next test.
    sink.AnswerInput(QString(""));
    session->CreateImage("t1", pb::TENCENT_SHANGHAI);
    // The signal follows the service's answer, so the request can be read once it has come.
    ASSERT_TRUE(WaitFor([&]() { return !created.isEmpty(); }));
    EXPECT_EQ(created, QList<pb::OssArea>({pb::TENCENT_SHANGHAI}));
    EXPECT_TRUE(sink.Shown(Kind::Question).isEmpty());
    ASSERT_EQ(sink.Shown(Kind::Input).size(), 1);
    EXPECT_EQ(sink.Shown(Kind::Input)[0].title, "创建镜像");
    EXPECT_EQ(sink.Shown(Kind::Input)[0].text, "输入镜像名称");
    const auto sent = fake.Calls("CreateImage")[0].As<pb::CreateImageReq>();
    EXPECT_EQ(sent.userid(), 7);
    EXPECT_EQ(sent.taskid(), "t1");
    EXPECT_EQ(sent.title(), "");
}

TEST_F(SessionActions, CreateImageEnablesFirstAndReplacesRightsBeforeThePrompt)
{
    bool enabledAtSignal = false;
    QObject receiver; // the connection ends with the test
    // Checks the order from within the signal: the new rights are already readable, and the name
    // prompt has not been shown.
    QObject::connect(Controller::Instance(), &Controller::SglUserRightsChanged, &receiver, [&]() {
        enabledAtSignal = session->GetUserRights().cloudimageenabled();
        EXPECT_TRUE(sink.Shown(Kind::Input).isEmpty()) << "the prompt comes after";
    });
    fake.Push("CloudImageEnable", Enabled());
    sink.AnswerQuestion(true);
    // Cancels the name prompt, so enabling succeeds but no image is asked for.
    sink.AnswerInput(std::nullopt);
    session->CreateImage("t1", pb::TENCENT_SHANGHAI);
    ASSERT_TRUE(WaitFor([&]() { return sink.Shown(Kind::Input).size() == 1; }));
    EXPECT_TRUE(enabledAtSignal);
    // The 5 comes from Enabled(), so the whole set of rights was replaced.
    EXPECT_EQ(session->GetUserRights().clientdownloadsize(), 5);
    ASSERT_EQ(sink.Shown(Kind::Question).size(), 1);
    EXPECT_EQ(sink.Shown(Kind::Question)[0].title, "开通「软件环境」存储服务");
    EXPECT_EQ(sink.Shown(Kind::Question)[0].button, "确认开通");
    EXPECT_TRUE(sink.Shown(Kind::Question)[0].text.startsWith("功能说明：读取云电脑"));
    EXPECT_TRUE(sink.Shown(Kind::Question)[0].text.endsWith("不支持退还开通服务费。\n"));
    // A marker: a named image now that the service is on; a call for the
    // cancelled prompt would have come before it.
    fake.Push("CreateImage", Refused<pb::CreateImageResp>("标记"));
    sink.AnswerInput(QString("标记名"));
    session->CreateImage("t2", pb::TENCENT_SHANGHAI);
    ASSERT_TRUE(WaitFor([&]() { return !Errors().isEmpty(); }));
    EXPECT_EQ(Errors(), QStringList({"创建镜像失败|标记"}));
    // The single call is the marker's, as its task id t2 confirms.
    ASSERT_EQ(fake.CallCount("CreateImage"), 1u) << "the prompt was cancelled";
    EXPECT_EQ(fake.Calls("CreateImage")[0].As<pb::CreateImageReq>().taskid(), "t2");
}

TEST_F(SessionActions, CreateImageDeclinedOrFailedEnabling)
{
    sink.AnswerQuestion(false);
    session->CreateImage("t1", pb::TENCENT_SHANGHAI);

    // Replies and answers are set after the declined attempt, so only the second attempt can use
    // them.
    fake.Push("CloudImageEnable", Refused<pb::CloudImageEnableResp>("余额不足"));
    sink.AnswerQuestion(true);
    session->CreateImage("t1", pb::TENCENT_SHANGHAI);
    ASSERT_TRUE(WaitFor([&]() { return !Errors().isEmpty(); }));
    // Once the accepted request is answered, the declined one never went out.
    EXPECT_EQ(fake.CallCount("CloudImageEnable"), 1u);
    EXPECT_EQ(Errors(), QStringList({"开通失败|余额不足"}));
    // A failed enabling ends the operation: no name is asked for and the rights stay off.
    EXPECT_TRUE(sink.Shown(Kind::Input).isEmpty());
    EXPECT_FALSE(session->GetUserRights().cloudimageenabled());
}

TEST_F(SessionActions, CreateImageRefused)
{
    fake.Push("CloudImageEnable", Enabled());
    // Replies are queued for each method by name, so both steps of one operation can be prepared
    // up front.
    fake.Push("CreateImage", Refused<pb::CreateImageResp>("最多2个"));
    sink.AnswerQuestion(true);
    sink.AnswerInput(QString("名字"));
    session->CreateImage("t1", pb::TENCENT_SHANGHAI);
    ASSERT_TRUE(WaitFor([&]() { return !Errors().isEmpty(); }));
    EXPECT_EQ(Errors(), QStringList({"创建镜像失败|最多2个"}));
    EXPECT_EQ(QString::fromStdString(fake.Calls("CreateImage")[0].As<pb::CreateImageReq>().title()), "名字");
}

TEST_F(SessionActions, DeleteImage)
{
    sink.AnswerQuestion(false);
    session->DeleteImage("i1");
    EXPECT_EQ(sink.Shown(Kind::Question)[0].text, "镜像删除后不可恢复，确定要删除吗？");

    // Counts the removals from here on; the accepted one must be the only one.
    QSignalSpy removed(Controller::Instance(), &Controller::SglImageRemoved);
    sink.AnswerQuestion(true);
    session->DeleteImage("i1");
    ASSERT_TRUE(WaitFor([&]() { return removed.count() == 1; }));
    // Once the accepted request is answered, the declined one never went out.
    EXPECT_EQ(fake.CallCount("DeleteImage"), 1u);
    EXPECT_TRUE(Errors().isEmpty());
    EXPECT_EQ(fake.Calls("DeleteImage")[0].As<pb::DeleteImageReq>().imageid(), "i1");

    fake.Push("DeleteImage", Refused<pb::DeleteImageResp>("使用中"));
    sink.AnswerQuestion(true);
    session->DeleteImage("i2");
    ASSERT_TRUE(WaitFor([&]() { return !Errors().isEmpty(); }));
    EXPECT_EQ(Errors(), QStringList({"删除失败|使用中"}));
    // Still 1 after the refused deletion: the signal is for images that are really gone.
    EXPECT_EQ(removed.count(), 1);
}

// The quota of 2000 marks rights that come from a report's reply, apart from those set at sign-in.
pb::UserRights Rights(int64_t downloaded)
{
    pb::UserRights rights;
    rights.set_clientdownloadsize(downloaded);
    rights.set_clientdownloadsizequota(2000);
    return rights;
}

TEST_F(SessionActions, UsageReports)
{
    TestKit::LogCapture log;
    QSignalSpy changed(Controller::Instance(), &Controller::SglUserRightsChanged);

    // A download of zero or less is not worth a call and is dropped before the service. A storage
    // size of zero is sent, as further down, because it states a total.
    session->ReportDownloadSize(0);
    session->ReportDownloadSize(-5);
    EXPECT_EQ(fake.CallCount("AddClientDownloadSize"), 0u);

    pb::AddClientDownloadSizeResp downloaded;
    downloaded.mutable_basic()->set_ok(true);
    *downloaded.mutable_userrights() = Rights(300);
    fake.Push("AddClientDownloadSize", downloaded);
    session->ReportDownloadSize(300);
    const auto sent = fake.Calls("AddClientDownloadSize")[0].As<pb::AddClientDownloadSizeReq>();
    EXPECT_EQ(sent.userid(), 7);
    EXPECT_EQ(sent.size(), 300);
    // The value is taken from the reply, which holds the full rights.
    EXPECT_EQ(session->GetUserRights().clientdownloadsize(), 300);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(log.Contains("Session::ReportDownloadSize size:300"));

    // Accepted, but without any rights in it. They are replaced all the same, so the quota falls
    // from 2000 to 0 and the signal is sent.
    pb::UpdateUserRightsOssResp empty;
    empty.mutable_basic()->set_ok(true);
    fake.Push("UpdateUserRightsOss", empty);
    session->ReportStorageUsed(pb::TENCENT_SHANGHAI, 0);
    const auto storage = fake.Calls("UpdateUserRightsOss")[0].As<pb::UpdateUserRightsOssReq>();
    EXPECT_EQ(storage.ossarea(), pb::TENCENT_SHANGHAI);
    EXPECT_EQ(storage.storagesize(), 0);
    EXPECT_EQ(session->GetUserRights().clientdownloadsizequota(), 0) << "an empty reply resets the rights";
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(log.Contains("Session::ReportStorageUsed region:31 size:0"));

    fake.Push("UpdateUserRightsOss", Refused<pb::UpdateUserRightsOssResp>("拒绝"));
    session->ReportStorageUsed(pb::TENCENT_SHANGHAI, 10);
    // A refused report shows only in the log; the rights and the signal count are checked after
    // the next failure.
    EXPECT_TRUE(log.Contains("Session::ReportStorageUsed server_reply:拒绝"));

    PalumoTiming timing = PalumoTiming::Get();
    // Short, so that the held call below runs into its deadline quickly.
    timing.shortDeadline = std::chrono::milliseconds(200);
    PalumoTiming::Set(timing);
    // Held past the call's deadline (the service lets it go when it stops).
    fake.Push("AddClientDownloadSize", FakePalumo::Reply::Of(downloaded).Held("past the deadline"));
    session->ReportDownloadSize(1);
    // 4 is the number of gRPC's DEADLINE_EXCEEDED.
    EXPECT_TRUE(log.Contains("Session::ReportDownloadSize failure: 4, Deadline Exceeded"));
    // Still the two accepted reports: neither the refusal nor the timeout changed the rights.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(session->GetUserRights().clientdownloadsize(), 0);

    Controller::Instance()->internalUser = true;
    // Both methods are summed, so a call of either kind by the internal user would show.
    const std::size_t before = fake.CallCount("UpdateUserRightsOss") + fake.CallCount("AddClientDownloadSize");
    session->ReportDownloadSize(100);
    session->ReportStorageUsed(pb::TENCENT_SHANGHAI, 100);
    // Turned back because the controller is a single shared object that outlives this test.
    Controller::Instance()->internalUser = false;
    EXPECT_EQ(fake.CallCount("UpdateUserRightsOss") + fake.CallCount("AddClientDownloadSize"), before);
}

TEST_F(SessionActions, AReportAnsweredAfterTheAccountChangedLeavesTheNewRights)
{
    pb::AddClientDownloadSizeResp late;
    late.mutable_basic()->set_ok(true);
    *late.mutable_userrights() = Rights(300);
    fake.Push("AddClientDownloadSize", FakePalumo::Reply::Of(late).Held("late"));
    // ReportDownloadSize blocks until it is answered, so it runs on a thread of its own while the
    // test changes the account.
    auto report = std::async(std::launch::async, [this]() { session->ReportDownloadSize(300); });
    // The report must have reached the service for the first customer before the sign-out, or
    // there would be no late answer to handle.
    ASSERT_TRUE(fake.WaitForCalls("AddClientDownloadSize", 1, std::chrono::seconds(30)));

    // Signed out, and another customer signs in while the report is under way.
    session->StopSyncAsset();
    pb::SignInResp other = SignInReply();
    other.mutable_clientasset()->mutable_userasset()->mutable_userinfo()->set_id(8);
    // 5000 differs from the 2000 of the late reply, so the quota tells whose rights are in place.
    other.mutable_userrights()->set_clientdownloadsizequota(5000);
    SignIn(other);
    // Set up after the sign-in, so only a change made by the late answer is counted.
    QSignalSpy changed(Controller::Instance(), &Controller::SglUserRightsChanged);
    fake.Release("late");
    // Returns when the report has dealt with its answer, so the checks below cannot run too early.
    report.get();
    EXPECT_EQ(session->GetUserRights().clientdownloadsizequota(), 5000);
    EXPECT_EQ(session->GetUserRights().clientdownloadsize(), 0);
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
} // namespace PalumoTest
