// The four retry policies, and the HTTP-JSON call frame against the fake's
// HTTP binding.
#include <thread>

#include <QElapsedTimer>

#include "Common/ostrick_timing.h"
#include "Session/sessionRe_transport.h"
#include "Common/session_settings.h"
#include "session_test_kit.h"

namespace OstrickTest {
namespace {

using sessionRe::Transport;
// Refused is an answer that says no and sets the flag; Failed stands for an attempt without a
// usable answer and leaves the flag clear.
enum Outcome { Ok, Refused, Failed };

struct PolicyCase {
    const char* name;
    std::function<bool(const sessionRe::Attempt&)> policy;
    std::vector<Outcome> outcomes; // per attempt, in order
    std::string transports;        // "g" gRPC, "h" HTTP, in order
    bool result;
    int pauses;
    QString text; // the text of the last failed attempt
};

// Needs no server: each policy is handed a scripted attempt, and the test records which transports
// it asks for, how often it pauses and which failure text remains.
TEST(sessionRePolicies, TransportsPausesAndTexts)
{
    useShortTiming();
    const auto single = [](const sessionRe::Attempt& a) { return sessionRe::singleFallback(a); };
    const auto unlessRefused = [](const sessionRe::Attempt& a) { return sessionRe::fallbackUnlessRefused(a); };
    // The 10 counts single attempts, not pairs, so it gives 5 of each transport.
    const auto alternating = [](const sessionRe::Attempt& a) { return sessionRe::alternatingRetries(10, a); };
    const auto httpFirst = [](const sessionRe::Attempt& a) { return sessionRe::httpFirstPair(a); };
    // The alternating policy pauses after each failed HTTP attempt, even the last: 10 failures
    // give 5 pauses, and a success on the third attempt gives 1. The HTTP-first pair pauses after
    // each failed attempt, so 2 when both fail. A refusal that ends a policy adds no pause.
    const std::vector<PolicyCase> cases = {
        {"single: gRPC ok", single, {Ok}, "g", true, 0, ""},
        {"single: gRPC refused, HTTP ok", single, {Refused, Ok}, "gh", true, 0, "t0"},
        {"single: both fail", single, {Failed, Failed}, "gh", false, 0, "t1"},
        {"unless refused: gRPC refused", unlessRefused, {Refused}, "g", false, 0, "t0"},
        {"unless refused: gRPC fails, HTTP ok", unlessRefused, {Failed, Ok}, "gh", true, 0, "t0"},
        {"unless refused: gRPC fails, HTTP refused", unlessRefused, {Failed, Refused}, "gh", false, 0, "t1"},
        {"alternating: all fail", alternating, std::vector<Outcome>(10, Failed), "ghghghghgh", false, 5, "t9"},
        {"alternating: HTTP refusal ends before the pause", alternating, {Failed, Refused}, "gh", false, 0, "t1"},
        {"alternating: third attempt ok", alternating, {Failed, Failed, Ok}, "ghg", true, 1, "t1"},
        {"HTTP first: both fail", httpFirst, {Failed, Failed}, "hg", false, 2, "t1"},
        {"HTTP first: refused", httpFirst, {Refused}, "h", false, 0, "t0"},
        {"HTTP first: HTTP fails, gRPC ok", httpFirst, {Failed, Ok}, "hg", true, 1, "t0"},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string transports;
        QString text;
        // The counter runs for the whole process, so each row compares the difference.
        const int pausesBefore = pauseCount();
        const bool result = c.policy([&](Transport transport, bool* refused) {
            EXPECT_FALSE(*refused) << "the flag is cleared before every attempt";
            // The letters recorded so far double as the index of this attempt: with "gh" recorded,
            // the next one is number 2.
            const std::size_t i = transports.size();
            transports += transport == Transport::Grpc ? 'g' : 'h';
            // An attempt beyond the script counts as failed, so a policy that goes on too long
            // shows up in the transports instead of reading past the end.
            const Outcome outcome = i < c.outcomes.size() ? c.outcomes[i] : Failed;
            // A success leaves the text alone. That is why a row which ends well after a failure
            // still expects "t0" or "t1".
            if (outcome == Ok)
                return true;
            text = QString("t%1").arg(i);
            *refused = outcome == Refused;
            return false;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(transports, c.transports);
        EXPECT_EQ(pauseCount() - pausesBefore, c.pauses);
        EXPECT_EQ(text, c.text);
    }
}

class HttpFrameTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        login();
    }
};

TEST_F(HttpFrameTest, RequestIsJsonWithItsContentType)
{
    // Spent on the gRPC attempt, which forces the call over to HTTP, where the fake's own reply
    // accepts it.
    fake->Push("CancelTask", down());
    QString error;
    EXPECT_TRUE(session()->cancelTask("t-1", &error));
    const auto calls = fake->Calls("CancelTask");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].transport, "http");
    EXPECT_EQ(calls[1].path, "/cancel_task");
    EXPECT_EQ(calls[1].Metadata("content-type"), "application/json");
    // Compared as exact text, so the member names, their order, the lack of spaces and the
    // unescaped token are all fixed here.
    EXPECT_EQ(calls[1].body, R"({"UserID":7,"SessionToken":"tok-0123456789abcdef/+=&","TaskID":"t-1"})");
}

TEST_F(HttpFrameTest, ReplyBodies)
{
    // A 200 reply whose body cannot be read, or has no Ok, counts as a refusal. Status 500 counts
    // as a network failure even though its body says Ok, because the status is judged first.
    const struct {
        const char* name;
        FakeGrpc::Reply reply;
        bool ok;
        bool refused; // the HTTP-first pair then stops without a gRPC attempt
        QString url;
    } cases[] = {
        {"body cut at its first NUL",
         FakeGrpc::Reply::Http(200, std::string(R"({"Basic":{"Ok":true},"RenderURL":"r1"})") + '\0' + "junk"), true,
         false, "r1"},
        {"empty object", FakeGrpc::Reply::Http(200, "{}"), false, true, ""},
        {"undeclared member", FakeGrpc::Reply::Http(200, R"({"Basic":{"Ok":true},"Bogus":1})"), false, true, ""},
        {"not JSON", FakeGrpc::Reply::Http(200, "<html>"), false, true, ""},
        {"status 500", FakeGrpc::Reply::Http(500, R"({"Basic":{"Ok":true}})"), false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake->ClearCalls();
        fake->Clear("FindTaskPreviewURL");
        // The order matters: gRPC takes the failure, and the HTTP attempt then gets the body under
        // test.
        fake->Push("FindTaskPreviewURL", down());
        fake->Push("FindTaskPreviewURL", c.reply);
        QString renderUrl = "before", progressUrl = "before", error;
        EXPECT_EQ(session()->findTaskPreviewURL("t-1", &renderUrl, &progressUrl, &error), c.ok);
        // The caller's text changes only on success.
        EXPECT_EQ(renderUrl, c.ok ? c.url : "before");
        if (!c.ok && c.refused) {
            // None of these bodies carries a message, so the refusal's text is empty, and no
            // network text takes its place.
            EXPECT_EQ(error, "");
        }
        if (!c.ok && !c.refused) {
            EXPECT_TRUE(error.startsWith("获取任务预览失败\n")) << error.toStdString();
        }

        // The same reply on the HTTP-first pair: a refusal stops at once.
        fake->Clear("FindRenderConfigList");
        fake->Push("FindRenderConfigList", c.reply);
        // Here HTTP goes first and takes the body under test. This failure is for the gRPC
        // attempt; when the pair stops early it stays queued, and the Clear() above removes it in
        // the next round.
        fake->Push("FindRenderConfigList", down());
        QList<SessionRe::RenderConfig> configs;
        session()->findRenderConfigList(&configs, &error);
        EXPECT_EQ(fake->CallCount("FindRenderConfigList"), c.ok || c.refused ? 1u : 2u);
    }
}

TEST_F(HttpFrameTest, GrpcStatusGivesTheNetworkText)
{
    fake->Set("CancelTask", down());
    QString error;
    EXPECT_FALSE(session()->cancelTask("t-1", &error));
    EXPECT_TRUE(error.startsWith("取消任务失败\n")) << error.toStdString();
    // Each transport logs its own failure once; 14 is the number of gRPC's UNAVAILABLE.
    EXPECT_EQ(logs->LinesStartingWith("取消任务 gRPC 错误: 14 down").size(), 1u);
    EXPECT_EQ(logs->LinesStartingWith("取消任务 http 错误: ").size(), 1u);
}

// Stays off the SessionTest fixture, whose derived tests log in: the shared session must not have
// connected yet in this process. The attempts then fail locally with the usual network text.
TEST(sessionReBeforeConnection, AttemptsFailAndSendNothing)
{
    useShortTiming();
    QString error;
    EXPECT_FALSE(SessionRe::instance()->cancelTask("t-1", &error));
    EXPECT_EQ(error, sessionRe::formatNetworkError("取消任务", "未连接服务器"));
}

} // namespace
} // namespace OstrickTest

namespace OstrickTest {
namespace {

TEST_F(HttpFrameTest, HttpAttemptEndsAtItsLimit)
{
    // Starts from the timing in force, so the pause counter and the other short limits stay in
    // place.
    OstrickTiming timing = OstrickTiming::Get();
    timing.httpAttemptLimit = std::chrono::milliseconds(400);
    OstrickTiming::Set(timing);
    pb::FindRenderConfigListResponse late;
    late.mutable_basic()->set_ok(true);
    // The HTTP answer would come a minute later: the attempt ends well before
    // it, at its own limit.
    fake->Push("FindRenderConfigList", FakeGrpc::Reply::Of(late, std::chrono::seconds(60)));
    QElapsedTimer clock;
    clock.start();
    QList<SessionRe::RenderConfig> configs;
    QString error;
    // The HTTP attempt expires as a network error; the gRPC attempt follows.
    EXPECT_TRUE(session()->findRenderConfigList(&configs, &error));
    // The bound lies far from both ends: above the limit of 400 ms, with room for a slow machine,
    // and below the 60 seconds of the late answer.
    EXPECT_LT(clock.elapsed(), 30000);
    const auto calls = fake->Calls("FindRenderConfigList");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].transport, "http");
    EXPECT_EQ(calls[1].transport, "grpc");
    // The single pause falls between the expired HTTP attempt and the gRPC attempt.
    EXPECT_EQ(pauseCount(), 1);
}

// A login replaces the connection while another thread still waits for an answer on the old one;
// that call has to finish there and not fail or start again.
TEST_F(HttpFrameTest, CallInFlightSurvivesANewLogin)
{
    pb::CancelTaskResponse accepted;
    accepted.mutable_basic()->set_ok(true);
    // The answer is held until the new login is in; the call's deadline is
    // far beyond the test's waits.
    OstrickTiming timing = OstrickTiming::Get();
    timing.callDeadline = std::chrono::seconds(120);
    timing.shortCallDeadline = std::chrono::seconds(120);
    OstrickTiming::Set(timing);
    // The fake receives the call but keeps the answer back until Release("cancel").
    fake->Push("CancelTask", FakeGrpc::Reply::Of(accepted).Held("cancel"));
    bool ok = false;
    QString error;
    std::thread call([&] { ok = session()->cancelTask("t-1", &error); });
    // The call has to be at the fake before the login starts, or it might go out on the new stub
    // and prove nothing.
    ASSERT_TRUE(fake->WaitForCalls("CancelTask", 1, std::chrono::seconds(30)));
    // The new login's helper clears the call log.
    const auto before = session()->connection().stub;
    login("tok-another-0123456789", 7);
    EXPECT_NE(session()->connection().stub, before);
    fake->Release("cancel");
    // ok and error are written by the other thread, so they may be read only after this.
    call.join();
    // Answered over gRPC on the old stub: no HTTP attempt followed.
    EXPECT_TRUE(ok) << error.toStdString();
    // login() emptied the log after the held call was recorded, so zero means that no further
    // attempt came after it.
    EXPECT_EQ(fake->CallCount("CancelTask"), 0u);
}

TEST_F(HttpFrameTest, TlsSettingAsksForASecureChannel)
{
    // Set after the login of SetUp(), which needed plaintext; connectServer() below then connects
    // anew with this value.
    setSetting(sessionSettings::kServiceTls, "true");
    // The fake speaks plaintext: a TLS channel never becomes ready.
    EXPECT_FALSE(session()->connectServer());
    EXPECT_EQ(logs->LinesStartingWith("连接BS超时").size(), 1u);
}

} // namespace
} // namespace OstrickTest
