// Task operations against the fake service: the requests sent, the boxes
// shown through the sink and the early sync pass after success.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>

#include <Utils/MessageBox.h>
#include <Utils/MessageBoxSink.h>
#include <Utils/Settings.h>

#include "../SessionTestKit.h"
#include "Controller/Controller.h"
#include "FakeGrpc/BasicReply.h"
#include "Session/RechargePage.h"
#include "Session/WebSite.h"
#include "Support/ThreadState.h"

namespace {

using namespace std::chrono_literals;
using Kind = MessageBoxSink::Kind;
using VendrelTest::WaitFor;

using FakeGrpc::Accepted;
using FakeGrpc::Refused;

// Signs in, starts the sync loop and lets it fall asleep, so that each test can tell whether its
// operation woke the loop. The widget is the parent of the wait boxes, and the sink records the
// boxes and supplies their answers.
class TaskOperations : public VendrelTest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        Controller::Instance()->SetWidget(&widget);
        ASSERT_TRUE(Login().basic().ok());
        // A loop that only passes when woken.
        fake.Set("SyncAsset", VendrelTest::SyncReply(100000));
        session->StartSyncAsset();
        // The first pass has already been sent when StartSyncAsset returns, so the call count has
        // a fixed starting point of one.
        ASSERT_EQ(fake.CallCount("SyncAsset"), 1u);
        // The state must be taken after the loop has gone to sleep. Taken earlier, it would
        // describe a running thread, and SyncNotWoken would compare against the wrong state.
        ASSERT_TRUE(TestKit::ThreadSleeps("VendrelSync"));
        asleep = TestKit::ThreadNow("VendrelSync");
    }
    void TearDown() override
    {
        // The session is torn down while the controller still has its widget, in the reverse order
        // of SetUp.
        SessionTest::TearDown();
        Controller::Instance()->SetWidget(nullptr);
    }

    // Until every waiting call of the operation has ended.
    bool Settle()
    {
        // Deferred deletes are sent first because a finished box stays a child until then. Chained
        // calls are covered as long as the next box goes up before the earlier one goes. An
        // operation that showed no box settles at once.
        return WaitFor([this]() {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return widget.findChildren<MessageBox*>().isEmpty();
        });
    }
    // The first call is the pass made in SetUp, so a second one means the loop was woken.
    bool SyncWoken() { return fake.WaitForCalls("SyncAsset", 2, 30s); }
    // The loop sleeps in its wait as it did before the operation: a wake-up
    // would have made it runnable before the waking call returned.
    bool SyncNotWoken() const
    {
        // Both checks are needed: the thread state shows a wake-up whose request has not been sent
        // yet, and the count shows a pass that is already over with the loop asleep again.
        return TestKit::ThreadNow("VendrelSync") == asleep && fake.CallCount("SyncAsset") == 1;
    }
    // Success notices such as "copied to the clipboard" come through this kind too, so a box here
    // doesn't by itself mean a failure.
    QList<MessageBoxSink::Box> Errors() const { return sink.Shown(Kind::Error); }
    void ExpectOneError(const QString& title, const QString& text)
    {
        const auto errors = Errors();
        // A fatal assertion leaves just this helper, which is enough to keep first() off an empty
        // list; the calling test goes on.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors.first().title, title);
        EXPECT_EQ(errors.first().text, text);
    }

    QWidget widget;
    MessageBoxSink sink;
    // The state of the sync thread in its wait, taken at the end of SetUp and compared in
    // SyncNotWoken.
    TestKit::ThreadState asleep;
};

// Operations with one call and the common result step.
struct SingleCase {
    const char* name;
    const char* method;
    // True when the operation asks for confirmation first. The test must then queue a yes before
    // run, as an unanswered question counts as declined.
    bool asks;
    // Takes the session as an argument because the table is built before any fixture exists.
    std::function<void(Session*)> run;
    QString failureTitle;
};

void PrintTo(const SingleCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from SessionTest.
class SingleCallOperation : public TaskOperations, public ::testing::WithParamInterface<SingleCase> {};

TEST_P(SingleCallOperation, RefusalShowsTitleAndText)
{
    const SingleCase& c = GetParam();
    if (c.asks)
        sink.AnswerQuestion(true);
    // Every reply carries basic as field 1: one refusal fits every method.
    fake.Push(c.method, Refused<bs::ConfirmTestFrameResp>("服务拒绝"));
    // The answer and the reply have to be queued before this, since the question is answered while
    // run is still on the stack.
    c.run(session);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(fake.CallCount(c.method), 1u);
    ExpectOneError(c.failureTitle, "服务拒绝");
    // A refused operation changed nothing on the server, so there is nothing new to fetch.
    EXPECT_TRUE(SyncNotWoken());
}

// No reply is pushed: the fake's default answer has to count as a success for each of these
// methods.
TEST_P(SingleCallOperation, SuccessWakesTheSyncLoop)
{
    const SingleCase& c = GetParam();
    if (c.asks)
        sink.AnswerQuestion(true);
    c.run(session);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(fake.CallCount(c.method), 1u);
    EXPECT_TRUE(Errors().isEmpty());
    EXPECT_TRUE(SyncWoken());
}

TEST_P(SingleCallOperation, TransportFailureNamesTheServer)
{
    const SingleCase& c = GetParam();
    if (c.asks)
        sink.AnswerQuestion(true);
    fake.Push(c.method, FakeVendrel::Reply::Error(grpc::StatusCode::UNAVAILABLE, "down"));
    c.run(session);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_EQ(Errors().first().title, c.failureTitle);
    // Just the prefix is fixed here; the rest depends on how the transport error is worded.
    EXPECT_TRUE(Errors().first().text.startsWith("请求服务器失败: ")) << Errors().first().text.toStdString();
}

// Each row passes a single id, so the methods that send one request per id make one call as well.
// Pausing and resuming a task share a failure title, while the two download rows have one each.
INSTANTIATE_TEST_SUITE_P(
    Cases, SingleCallOperation,
    ::testing::Values(
        SingleCase{"CancelTaskMaster", "CancelTaskMaster", true, [](Session* s) { s->CancelTaskMaster({"t1"}); },
                   "取消任务失败"},
        SingleCase{"CancelTaskSlave", "CancelTaskSlave", true, [](Session* s) { s->CancelTaskSlave("m", {"s1"}); },
                   "取消子任务失败"},
        SingleCase{"ConfirmTestFrame", "ConfirmTestFrame", false, [](Session* s) { s->ConfirmTestFrame("t1"); },
                   "确认测试帧失败"},
        SingleCase{"DeleteTask", "DeleteTask", true, [](Session* s) { s->DeleteTask({"t1"}); }, "删除任务失败"},
        SingleCase{"PauseTask", "PauseTask", false, [](Session* s) { s->PauseTask({"t1"}, true); }, "暂停任务失败"},
        SingleCase{"ResumeTask", "PauseTask", false, [](Session* s) { s->PauseTask({"t1"}, false); }, "暂停任务失败"},
        SingleCase{"PauseDownload", "PauseSyncDownload", false, [](Session* s) { s->PauseSyncDownload({"t1"}, true); },
                   "暂停同步下载失败"},
        SingleCase{"ResumeDownload", "PauseSyncDownload", false,
                   [](Session* s) { s->PauseSyncDownload({"t1"}, false); }, "继续同步下载失败"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaskOperations, ARefusedPortShowsASentenceAndLogsTheRawText)
{
    // The channel moves to a port nobody listens on.
    VendrelTest::SetConfigHost(QString("http://127.0.0.1:%1").arg(VendrelTest::ClosedPort()));
    VendrelTest::SetServicePort(VendrelTest::ClosedPort());
    // The failing login confirms that the channel now points at the closed port before the
    // operation is tried.
    ASSERT_FALSE(Login().basic().ok());
    // Capturing starts after the failed login, so the raw text found below comes from PauseTask.
    VendrelTest::LogCapture log;
    session->PauseTask({"t1"}, true);
    ASSERT_TRUE(Settle());
    ExpectOneError("暂停任务失败", "请求服务器失败: 无法连接服务器，请检查网络连接后重试。");
    EXPECT_TRUE(log.Contains("Connection refused"));
}

// No answer is queued, so all four questions are declined.
TEST_F(TaskOperations, QuestionsCarryTheirCountsAndDecliningSendsNothing)
{
    session->CancelTaskSlave("m-1", {"s1", "s2", "s3"});
    session->DeleteTask({"a", "b"});
    session->CancelTaskMaster({"a"});
    // The chooser would accept at once, so a request that slipped past the declined question would
    // show up in the call count.
    session->RerenderTask("m-1", {"s1"}, [](const bs::FindRerenderTaskConfigResp*) { return pb::NodeType(1); });
    const auto questions = sink.Shown(Kind::Question);
    ASSERT_EQ(questions.size(), 4);
    EXPECT_EQ(questions[0].text, "确定要取消共3个子任务吗？");
    EXPECT_EQ(questions[1].text, "已删除的任务将会移动到(已删除)选项卡, 您确定需要删除共2个任务吗？");
    // Cancelling a single master task asks without a number, unlike the two questions above.
    EXPECT_EQ(questions[2].text, "确定要取消任务吗？");
    EXPECT_EQ(questions[3].text, "任务重提后会重新计费，是否继续？");
    for (const auto& q : questions) {
        EXPECT_EQ(q.title, "操作确认");
        EXPECT_EQ(q.button, "确定");
    }
    // Without a wait box no background call was started, so the test can check the calls without
    // settling first.
    EXPECT_TRUE(sink.Shown(Kind::Wait).isEmpty());
    EXPECT_EQ(fake.Calls().size(), 2u); // the login and the first sync pass
}

TEST_F(TaskOperations, RequestsCarryTokenAndFields)
{
    sink.AnswerQuestion(true);
    session->CancelTaskSlave("m-1", {"s1", "s2", "s3"});
    ASSERT_TRUE(Settle());
    // Each question gets its own answer, queued just before the operation that asks it.
    sink.AnswerQuestion(true);
    session->DeleteTask({"a", "b"});
    ASSERT_TRUE(Settle());
    const auto slave = fake.Calls("CancelTaskSlave").at(0).As<bs::CancelTaskSlaveReq>();
    EXPECT_EQ(slave.token(), "token-0123456789abcdef-rest");
    EXPECT_EQ(slave.master_id(), "m-1");
    // Compares the whole list, so the order of the ids counts too.
    EXPECT_EQ(std::vector<std::string>(slave.task_list().begin(), slave.task_list().end()),
              (std::vector<std::string>{"s1", "s2", "s3"}));
    const auto del = fake.Calls("DeleteTask").at(0).As<bs::DeleteTaskReq>();
    // Both ids travel in one DeleteTask request, unlike the operations that send one request per
    // id.
    EXPECT_EQ(del.task_list_size(), 2);
}

// The operations that send one request per id.
struct PerIdCase {
    // Names the test instance; method below is the call counted by the fake, and failureTitle is
    // the title of the single error box.
    const char* name;
    const char* method;
    // Answers the operation's question or input first, when it has one.
    std::function<void(Session*, MessageBoxSink&)> run;
    QString failureTitle;
};

void PrintTo(const PerIdCase& c, std::ostream* os)
{
    *os << c.name;
}

class PerIdOperation : public TaskOperations, public ::testing::WithParamInterface<PerIdCase> {};

// After a transport failure the later ids would only wait out their own
// deadlines: the loop ends there, and that failure wakes no sync even when
// an earlier id went through.
TEST_P(PerIdOperation, TheFirstTransportFailureEndsTheLoop)
{
    const PerIdCase& c = GetParam();
    // Every reply carries basic as field 1: one reply fits every method.
    fake.Push(c.method, Accepted<bs::PauseTaskResp>());
    // With ids a, b and c, a is accepted and b fails in transport, so c must not be sent. The
    // third reply is there to be left over: a loop that went on would use it and bring the count
    // to 3.
    fake.Push(c.method, FakeVendrel::Reply::Error(grpc::StatusCode::UNAVAILABLE, "down"));
    fake.Push(c.method, Accepted<bs::PauseTaskResp>());
    c.run(session, sink);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(fake.CallCount(c.method), 2u);
    // The loop reports once, however many ids were left unsent.
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_EQ(Errors().first().title, c.failureTitle);
    EXPECT_TRUE(Errors().first().text.startsWith("请求服务器失败: ")) << Errors().first().text.toStdString();
    EXPECT_TRUE(SyncNotWoken());
}

// Every row passes three ids to match the three queued replies; with fewer, ending the loop early
// could not be told from running out of ids.
INSTANTIATE_TEST_SUITE_P(Cases, PerIdOperation,
                         ::testing::Values(PerIdCase{"PauseTask", "PauseTask",
                                                     [](Session* s, MessageBoxSink&) {
                                                         s->PauseTask({"a", "b", "c"}, true);
                                                     },
                                                     "暂停任务失败"},
                                           PerIdCase{"PauseSyncDownload", "PauseSyncDownload",
                                                     [](Session* s, MessageBoxSink&) {
                                                         s->PauseSyncDownload({"a", "b", "c"}, true);
                                                     },
                                                     "暂停同步下载失败"},
                                           PerIdCase{"UpdateTaskRemark", "UpdateTaskRemark",
                                                     [](Session* s, MessageBoxSink& sink) {
                                                         // The remark has to be queued first, because an
                                                         // input box without an answer cancels the operation
                                                         // before its first request.
                                                         sink.AnswerInput(QStringLiteral("备注"));
                                                         s->UpdateTaskRemark({"a", "b", "c"});
                                                     },
                                                     "设置备注失败"},
                                           PerIdCase{"CancelTaskMaster", "CancelTaskMaster",
                                                     [](Session* s, MessageBoxSink& sink) {
                                                         sink.AnswerQuestion(true);
                                                         s->CancelTaskMaster({"a", "b", "c"});
                                                     },
                                                     "取消任务失败"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A refusal concerns one id, so unlike a transport failure it doesn't end the loop. Here a and b
// are refused and c is accepted: three calls, one box with the text of b, and a sync because c
// went through.
TEST_F(TaskOperations, PerIdLoopSendsEveryIdAfterARefusalAndReportsTheLastOne)
{
    fake.Push("PauseTask", Refused<bs::PauseTaskResp>("第一个不行"));
    fake.Push("PauseTask", Refused<bs::PauseTaskResp>("第二个也不行"));
    fake.Push("PauseTask", Accepted<bs::PauseTaskResp>());
    session->PauseTask({"a", "b", "c"}, true);
    ASSERT_TRUE(Settle());
    const auto calls = fake.Calls("PauseTask");
    ASSERT_EQ(calls.size(), 3u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const auto request = calls[i].As<bs::PauseTaskReq>();
        // Yields "a", "b" and "c" for i from 0 to 2, so this checks the order of the requests as
        // well as their ids.
        EXPECT_EQ(request.task_id(), std::string(1, char('a' + i)));
        EXPECT_TRUE(request.pause());
    }
    ExpectOneError("暂停任务失败", "第二个也不行");
    EXPECT_TRUE(SyncWoken());
}

// The refusal comes first and the success last, so a loop that kept just the latest result would
// lose the error.
TEST_F(TaskOperations, PerIdRefusalFollowedBySuccessIsStillReported)
{
    fake.Push("PauseSyncDownload", Refused<bs::PauseSyncDownloadResp>("已完成"));
    fake.Push("PauseSyncDownload", Accepted<bs::PauseSyncDownloadResp>());
    session->PauseSyncDownload({"a", "b"}, false);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(fake.CallCount("PauseSyncDownload"), 2u);
    EXPECT_FALSE(fake.Calls("PauseSyncDownload").at(1).As<bs::PauseSyncDownloadReq>().pause());
    ExpectOneError("继续同步下载失败", "已完成");
    EXPECT_TRUE(SyncWoken());
}

struct BatchCase {
    const char* name;
    // One entry per id: whether the confirmation is accepted, and the refusal text when it is not.
    std::vector<std::pair<bool, std::string>> replies;
    // Whether the sync loop must wake; one accepted id is enough for that.
    bool sync;
    QString error; // empty: no box
};

void PrintTo(const BatchCase& c, std::ostream* os)
{
    *os << c.name;
}

class BatchConfirm : public TaskOperations, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchConfirm, SendsEveryIdAndShowsTheLastFailure)
{
    QStringList ids;
    // Queues one reply per id and names the ids t0, t1 and so on, so the replies and the requests
    // match one to one.
    for (const auto& [ok, text] : GetParam().replies) {
        fake.Push("ConfirmTestFrame",
                  ok ? Accepted<bs::ConfirmTestFrameResp>() : Refused<bs::ConfirmTestFrameResp>(text));
        ids << QString("t%1").arg(ids.size());
    }
    session->BatchConfirmTestFrame(ids);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(fake.CallCount("ConfirmTestFrame"), GetParam().replies.size());
    if (GetParam().error.isEmpty())
        EXPECT_TRUE(Errors().isEmpty());
    else
        ExpectOneError("确认测试帧失败", GetParam().error);
    // Both helpers return true when the expectation holds, so the case picks which one to ask.
    EXPECT_TRUE(GetParam().sync ? SyncWoken() : SyncNotWoken());
}

// In SecondFails the later success doesn't hide the refusal, and the accepted ids wake the loop.
// In AllRefusedLastSilent the last refusal has an empty text, which replaces the earlier ones, and
// an empty text shows no box. Without ids nothing is sent and nothing is shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchConfirm,
    ::testing::Values(BatchCase{"SecondFails", {{true, ""}, {false, "二"}, {true, ""}}, true, "二"},
                      BatchCase{"AllRefusedLastSilent", {{false, "一"}, {false, "二"}, {false, ""}}, false, ""},
                      BatchCase{"Empty", {}, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Two calls in a row: the query gives 2 of at most 8, the chooser turns that into 5, and the
// second call sends 5. Each call has its own wait box, and success neither shows a notice nor
// wakes the sync loop.
TEST_F(TaskOperations, AddNodesAsksTheChooserThenSetsTheCountQuietly)
{
    bs::FindTaskUseNodeNumberResp counts = Accepted<bs::FindTaskUseNodeNumberResp>();
    counts.set_number(2);
    counts.set_max_number(8);
    fake.Push("FindTaskUseNodeNumber", counts);
    std::pair<int, int> seen;
    // The chooser runs while Settle turns the event loop, so what it captures by reference has to
    // live until then.
    session->AddTaskNodeNumber("t-9", [&](int number, int maxNumber) {
        seen = {number, maxNumber};
        return std::optional<int>(5);
    });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(seen, std::make_pair(2, 8));
    const auto set = fake.Calls("SetTaskUseNodeNumber");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].As<bs::SetTaskUseNodeNumberReq>().task_id(), "t-9");
    EXPECT_EQ(set[0].As<bs::SetTaskUseNodeNumberReq>().number(), 5);
    EXPECT_EQ(sink.Shown(Kind::Wait).size(), 2);
    EXPECT_TRUE(Errors().isEmpty());
    EXPECT_TRUE(SyncNotWoken());
}

TEST_F(TaskOperations, AddNodesStopsWhenTheChooserDeclinesAndNamesFailures)
{
    // An empty optional means declined: the query has been made, but no count is set and no error
    // is shown.
    session->AddTaskNodeNumber("t", [](int, int) { return std::optional<int>(); });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(fake.CallCount("SetTaskUseNodeNumber"), 0u);

    // This round passes the query with the default reply and fails when setting the count; the
    // next one fails at the query itself. The two steps have different titles, so the user can
    // tell which one went wrong.
    fake.Push("SetTaskUseNodeNumber", Refused<bs::SetTaskUseNodeNumberResp>("太多"));
    session->AddTaskNodeNumber("t", [](int, int) { return std::optional<int>(3); });
    ASSERT_TRUE(Settle());
    fake.Push("FindTaskUseNodeNumber", Refused<bs::FindTaskUseNodeNumberResp>("查不到"));
    session->AddTaskNodeNumber("t", [](int, int) { return std::optional<int>(3); });
    ASSERT_TRUE(Settle());
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0].title, "设置任务使用机器数量失败");
    EXPECT_EQ(errors[0].text, "太多");
    EXPECT_EQ(errors[1].title, "查询任务使用机器数量失败");
    EXPECT_EQ(errors[1].text, "查不到");
}

TEST_F(TaskOperations, RerenderSendsMasterSlavesAndChosenType)
{
    sink.AnswerQuestion(true);
    // The question is accepted but no machine type is chosen, so the operation stops between the
    // query and the resubmission.
    session->RerenderTask("m", {"s1", "s2"},
                          [](const bs::FindRerenderTaskConfigResp*) { return std::optional<pb::NodeType>(); });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(fake.CallCount("FindRerenderTaskConfig"), 1u);
    EXPECT_EQ(fake.CallCount("RerenderTask"), 0u);

    sink.AnswerQuestion(true);
    session->RerenderTask("m", {"s1", "s2"}, [](const bs::FindRerenderTaskConfigResp* config) {
        // Declines on a null configuration, so the test would then miss its RerenderTask call
        // instead of crashing.
        return config ? std::optional<pb::NodeType>(pb::NodeType(3)) : std::nullopt;
    });
    ASSERT_TRUE(Settle());
    // Index 1 is the second round, as the declined first round had already made one query.
    EXPECT_EQ(fake.Calls("FindRerenderTaskConfig").at(1).As<bs::FindRerenderTaskConfigReq>().task_id(), "m");
    const auto calls = fake.Calls("RerenderTask");
    ASSERT_EQ(calls.size(), 1u);
    const auto request = calls[0].As<bs::RerenderTaskReq>();
    EXPECT_EQ(request.master_id(), "m");
    EXPECT_EQ(request.slave_id_list_size(), 2);
    EXPECT_EQ(request.slave_id_list(1), "s2");
    EXPECT_EQ(request.node_type(), 3);
    EXPECT_EQ(request.token(), "token-0123456789abcdef-rest");
    // One box for the query of the first round, then two for the query and the resubmission of the
    // second.
    EXPECT_EQ(sink.Shown(Kind::Wait).size(), 3);
    EXPECT_TRUE(SyncWoken());
}

// An empty range is still a success: it replaces the clipboard text, and the notice ends after its
// colon. Putting "before" on the clipboard makes the overwrite visible.
TEST_F(TaskOperations, CopyFailureFramePutsTheRangeOnTheClipboard)
{
    bs::FindFailedFrameRangeResp reply = Accepted<bs::FindFailedFrameRangeResp>();
    reply.set_frame_range("");
    QGuiApplication::clipboard()->setText("before");
    fake.Push("FindFailedFrameRange", reply);
    session->CopyFailureFrame("t");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    ExpectOneError("复制失败帧范围", "已复制到剪切板: ");
    // Reading the range changes nothing on the server, so no sync is needed.
    EXPECT_TRUE(SyncNotWoken());
}

TEST_F(TaskOperations, CopyResultUrlKeepsTheClipboardOnFailure)
{
    QGuiApplication::clipboard()->setText("before");
    fake.Push("FindTaskMasterResult", Refused<bs::FindTaskMasterResultResp>("无结果"));
    session->CopyResultUrl("t", pb::OSSService(1));
    ASSERT_TRUE(Settle());
    // A refused request must leave what the user had copied earlier.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    ExpectOneError("获取整包下载链接失败", "无结果");

    // Drops the box of the first half, because ExpectOneError counts every error box recorded so
    // far.
    sink.Clear();
    bs::FindTaskMasterResultResp ok = Accepted<bs::FindTaskMasterResultResp>();
    ok.set_url("https://dl.example/x.zip");
    fake.Push("FindTaskMasterResult", ok);
    session->CopyResultUrl("t", pb::OSSService(1));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://dl.example/x.zip");
    // The success notice uses the error kind of box too; its title differs from the failure's by
    // lacking the last two characters.
    ExpectOneError("获取整包下载链接", "任务结果下载链接复制成功，请在两小时内访问。");
    EXPECT_EQ(fake.Calls("FindTaskMasterResult").at(1).As<bs::FindTaskMasterResultReq>().oss_service(), 1);
}

// Confirming an empty text is not the same as cancelling: the empty remark is sent to each id,
// while the cancelled input at the end sends nothing and leaves the count at 2.
TEST_F(TaskOperations, RemarkGoesToEveryIdEvenWhenEmpty)
{
    sink.AnswerInput(QString());
    session->UpdateTaskRemark({"a", "b"});
    ASSERT_TRUE(Settle());
    const auto input = sink.Shown(Kind::Input);
    ASSERT_EQ(input.size(), 1);
    EXPECT_EQ(input.first().title, "设置备注");
    EXPECT_EQ(input.first().text, "请输入备注");
    EXPECT_EQ(input.first().button, "确定");
    const auto calls = fake.Calls("UpdateTaskRemark");
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls)
        EXPECT_EQ(call.As<bs::UpdateTaskRemarkReq>().remark(), "");
    EXPECT_TRUE(SyncWoken());

    session->UpdateTaskRemark({"a"}); // no answer: cancelled
    ASSERT_TRUE(Settle());
    EXPECT_EQ(fake.CallCount("UpdateTaskRemark"), 2u);
}

TEST_F(TaskOperations, SaveDirIsRememberedBeforeTheCall)
{
    Settings::Instance()->SetLastUsedPath("/start");
    // No folder is queued for the picker, so it returns as cancelled: the remembered path stays
    // and no request goes out.
    session->UpdateResultSaveDir("t"); // picker cancelled
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Settings::Instance()->GetLastUsedPath(), "/start");
    EXPECT_EQ(fake.CallCount("UpdateResultSaveDir"), 0u);
    ASSERT_EQ(sink.Shown(Kind::Folder).size(), 1);
    // For a folder picker the sink records the starting folder as the text, which shows that the
    // picker opens at the last used path.
    EXPECT_EQ(sink.Shown(Kind::Folder).first().text, "/start");
    EXPECT_EQ(sink.Shown(Kind::Folder).first().title, "修改下载路径");

    sink.AnswerPicker({"/results/新"});
    // The refusal is what makes the test meaningful: the new path is remembered although the
    // service turned it down, so storing it can't depend on the reply.
    fake.Push("UpdateResultSaveDir", Refused<bs::UpdateResultSaveDirResp>("不可写"));
    session->UpdateResultSaveDir("t");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Settings::Instance()->GetLastUsedPath(), "/results/新");
    EXPECT_EQ(fake.Calls("UpdateResultSaveDir").at(0).As<bs::UpdateResultSaveDirReq>().save_dir(), "/results/新");
    ExpectOneError("修改保存路径失败", "不可写");
}

TEST_F(TaskOperations, RechargeOpensTheEncodedPageThroughTheSeam)
{
    // The loop from SetUp is stopped before signing in again, so that the next StartSyncAsset
    // makes a fresh first pass with the new token and user.
    session->StopSyncAsset();
    // The token holds characters that have a meaning of their own in a query string, so leaving
    // out the encoding would change or cut the value.
    ASSERT_TRUE(Login("tok+en/=&x").basic().ok());
    bs::SyncAssetResp reply = VendrelTest::SyncReply(1);
    reply.mutable_basic_asset()->set_is_dirty(true);
    reply.mutable_basic_asset()->mutable_user_info()->set_user_id(1234);
    fake.Push("SyncAsset", reply);
    session->StartSyncAsset();
    // The first pass has been applied when StartSyncAsset returns, so the user id is there without
    // waiting.
    ASSERT_EQ(session->GetUserId(), 1234);
    Settings::Instance()->Set("Vendrel", WebSite::kWebHost, "www.site.test");

    QString opened;
    QString title;
    QWidget* parent = nullptr;
    // Takes the place of the real page, so the test sees the parent, address and title, and no
    // window opens.
    RechargePage::SetOpener([&](QWidget* p, const QString& url, const QString& t) {
        parent = p;
        opened = url;
        title = t;
    });
    session->Recharge();
    // The opener holds references to locals of this test, so it must be taken out before they go
    // out of scope.
    RechargePage::SetOpener({});

    EXPECT_EQ(parent, &widget);
    EXPECT_EQ(title, "充值");
    const QUrl url(opened);
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.host(), "www.site.test");
    EXPECT_EQ(url.path(), "/member/account/toPage");
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("uid"), "1234");
    EXPECT_EQ(query.queryItemValue("sessionToken", QUrl::FullyDecoded), "tok+en/=&x");
    EXPECT_EQ(query.queryItemValue("page"), "clientRecharge");
    // Looks at the raw text because the decoded value above would also match an unescaped plus
    // sign, which many servers read as a space. Here + becomes %2B, / becomes %2F, = becomes %3D
    // and & becomes %26.
    EXPECT_TRUE(opened.contains("sessionToken=tok%2Ben%2F%3D%26x"));
    EXPECT_TRUE(sink.Shown(Kind::Wait).isEmpty());
}

} // namespace
