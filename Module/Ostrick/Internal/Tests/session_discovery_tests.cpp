// Endpoint discovery and the channel: candidates, warnings, the first ready
// candidate, silent and refusing targets, and stalled endpoint files.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>

#include "Common/ostrick_timing.h"
#include "Common/session_settings.h"
#include "session_test_kit.h"

namespace OstrickTest {
namespace {

using Candidates = QList<QPair<QString, QString>>;

// Adds the fake server's own target, a target that refuses and a count of log lines by prefix to
// the common fixture. The tests steer discovery through the service host setting and the two
// endpoint files, then judge it by the candidate list, the connection and the log.
class DiscoveryTest : public SessionTest {
protected:
    QString target() const { return QString::fromStdString(address) + ":8080"; }
    // An address of this process on which nothing listens.
    QString refusing() const { return loopbackForProcess(1); }
    // The cast to int lets the tests compare with plain int literals without mixing signed and
    // unsigned.
    int count(const std::string& prefix) const { return static_cast<int>(logs->LinesStartingWith(prefix).size()); }
};

TEST_F(DiscoveryTest, CandidatesInOrderWithWarnings)
{
    serveEndpointFile(1, R"({"bs":"10.1.2.3:9000","other":"x"})");
    // Bucket 2 has no file: a 404.
    const Candidates candidates = session()->serverCandidates();
    // The resolved service host comes first and the endpoint files follow in bucket order. The
    // missing file costs only its own entry, so two candidates remain.
    EXPECT_EQ(candidates, (Candidates{{"bs", target()}, {"bs", "10.1.2.3:9000"}}));
    // The two files have different warning texts: this one belongs to file 2, the next to file 1,
    // which was served and must stay silent.
    EXPECT_EQ(count("成都oss访问失败 " + endpointFileUrl(2).toStdString() + " 请求失败: "), 1);
    EXPECT_EQ(count("深圳oss访问失败 "), 0);

    // A name with a space cannot be resolved, so the service host drops out and file 1, still
    // served from above, moves to the front.
    setSetting(sessionSettings::kServiceHost, "bad host!");
    serveEndpointFile(2, R"({"bs":"10.9.9.9:8080"})");
    EXPECT_EQ(session()->serverCandidates(), (Candidates{{"bs", "10.1.2.3:9000"}, {"bs", "10.9.9.9:8080"}}));
    EXPECT_EQ(count("域名解析失败bad host!"), 1);
}

TEST_F(DiscoveryTest, EndpointFileWithoutTargetGivesAnEmptyOne)
{
    serveEndpointFile(1, "this is not JSON");
    serveEndpointFile(2, "{}");
    // A file that was fetched still yields a candidate when its body is unusable, with an empty
    // target. A 404 yields none.
    EXPECT_EQ(session()->serverCandidates(), (Candidates{{"bs", target()}, {"bs", ""}, {"bs", ""}}));

    // An empty target fails like a silent one, and nothing is left connected.
    setSetting(sessionSettings::kServiceHost, "bad host!");
    EXPECT_FALSE(session()->connectServer());
    // One timeout for each empty target; the unresolvable host adds no candidate of its own.
    EXPECT_EQ(count("连接BS超时"), 2);
    EXPECT_FALSE(session()->connection().stub);
    EXPECT_TRUE(fake->Calls().empty());
}

TEST_F(DiscoveryTest, IPv6AnswerIsBracketed)
{
    setSetting(sessionSettings::kServiceHost, "::1");
    // The brackets keep the colons of the address apart from the one before the port. value(0)
    // gives an empty pair if the list is empty, so the test fails instead of crashing.
    EXPECT_EQ(session()->serverCandidates().value(0), (QPair<QString, QString>{"bs", "[::1]:8080"}));
}

TEST_F(DiscoveryTest, FirstReadyCandidateWins)
{
    serveEndpointFile(1, R"({"bs":"10.1.2.3:9000"})");
    EXPECT_TRUE(session()->connectServer());
    EXPECT_EQ(session()->connection().httpBase, QString("http://%1:18080/").arg(QString::fromStdString(address)));
    EXPECT_EQ(count("BS连接成功"), 1);
    EXPECT_EQ(count("连接BS超时"), 0);
    // The list is built first: both files were fetched.
    EXPECT_EQ(buckets->RequestCount("/bucket1/osk/addr.json"), 1);
    EXPECT_EQ(buckets->RequestCount("/bucket2/osk/addr.json"), 1);
}

TEST_F(DiscoveryTest, SilentCandidateTimesOutThenTheNextIsTried)
{
    // Accepts connections (the kernel's backlog) and never answers.
    QTcpServer silent;
    // Discovery appends 8080 to the service host, so the silent listener has to sit on that port.
    ASSERT_TRUE(silent.listen(QHostAddress(loopbackForProcess(2)), 8080));
    setSetting(sessionSettings::kServiceHost, loopbackForProcess(2));
    // File 1 names the fake server, which puts the good target second, behind the silent one.
    serveEndpointFile(1, target().toUtf8().prepend("{\"bs\":\"").append("\"}"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(session()->connectServer());
    EXPECT_GE(clock.elapsed(), OstrickTiming::Get().connectWindow.count());
    const auto lines = logs->Lines();
    const auto timeout = std::find(lines.begin(), lines.end(), "连接BS超时");
    ASSERT_NE(timeout, lines.end());
    // The search starts at the timeout line, so a success logged before it would not count.
    EXPECT_NE(std::find(timeout, lines.end(), "BS连接成功"), lines.end());
    EXPECT_EQ(session()->connection().httpBase, QString("http://%1:18080/").arg(QString::fromStdString(address)));
}

TEST_F(DiscoveryTest, RefusingCandidateEndsWithinItsLimit)
{
    setSetting(sessionSettings::kServiceHost, refusing());
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(session()->connectServer());
    // A generous margin over the limit: without it the refused candidate is
    // retried for ever.
    EXPECT_LT(clock.elapsed(), OstrickTiming::Get().connectLimit.count() + 20000);
    // No endpoint file is served, so the refusing host is the only candidate. A refusal is logged
    // with the same text as a timeout.
    EXPECT_EQ(count("连接BS超时"), 1);
}

TEST_F(DiscoveryTest, NoReadyCandidateKeepsStubAndBase)
{
    ASSERT_TRUE(session()->connectServer());
    // This snapshot serves both checks: a failed connect must leave it valid, and a later good one
    // must replace the stub.
    const SessionRe::Connection before = session()->connection();
    setSetting(sessionSettings::kServiceHost, refusing());
    EXPECT_FALSE(session()->connectServer());
    EXPECT_EQ(session()->connection().stub, before.stub);
    EXPECT_EQ(session()->connection().httpBase, before.httpBase);

    // A repeated good connect builds a new stub.
    setSetting(sessionSettings::kServiceHost, QString::fromStdString(address));
    ASSERT_TRUE(session()->connectServer());
    EXPECT_NE(session()->connection().stub, before.stub);
}

TEST_F(DiscoveryTest, StalledEndpointFileEndsWithinItsLimit)
{
    // The body has 5 bytes while the reply declares 1000, so the fetch waits for the rest until
    // its own limit ends it.
    TestKit::HttpReply stall = TestKit::HttpReply::Text(200, "{\"bs\"");
    stall.mode = TestKit::HttpReply::Mode::Stall;
    stall.declaredLength = 1000;
    buckets->Route("GET", "/bucket1/osk/addr.json", stall);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(session()->serverCandidates(), (Candidates{{"bs", target()}}));
    // A generous margin over the limit: without it the stalled file never ends.
    EXPECT_LT(clock.elapsed(), OstrickTiming::Get().endpointFetchLimit.count() + 20000);
    EXPECT_EQ(count("深圳oss访问失败 " + endpointFileUrl(1).toStdString()), 1);
}

} // namespace
} // namespace OstrickTest

namespace OstrickTest {
namespace {

TEST(loopbackForProcess, PortClashFailsLoudly)
{
    const std::string address = loopbackForProcess(1).toStdString() + ":8080";
    FakeOstrick::Server first(address);
    try {
        // The constructor reports a taken port by throwing; the failure below is reached only if
        // it does not.
        FakeOstrick::Server second(address);
        ADD_FAILURE() << "a second server started on " << address;
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(address), std::string::npos) << error.what();
    }
    TestKit::HttpServer http;
    ASSERT_TRUE(http.Start(QHostAddress(loopbackForProcess(1)), 18080));
    EXPECT_EQ(http.Url("/x"), QString("http://%1:18080/x").arg(loopbackForProcess(1)));
    TestKit::HttpServer clash;
    // Unlike the gRPC fake, the HTTP server reports a clash through its return value.
    EXPECT_FALSE(clash.Start(QHostAddress(loopbackForProcess(1)), 18080));
}

} // namespace
} // namespace OstrickTest
