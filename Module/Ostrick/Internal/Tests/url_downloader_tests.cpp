// UrlDownloader against the loopback HTTP server: rate texts, progress, the
// global download figure, cancel from another thread, failures.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include <QFileInfo>
#include <QTemporaryDir>

#include <Utils/Http.h>
#include <Utils/Sync/GlobalSpeedCalculator.h>

#include "Common/url_downloader.h"
#include "HttpServer.h"
#include "Main/LogCapture.h"
#include "Support/Wait.h"

namespace {

using Mode = TestKit::HttpReply::Mode;
using namespace std::chrono_literals;

TEST(UrlDownloader, RateTexts)
{
    // The first step divides by 1024, the later ones by 1000: 2097152 bytes are 2048K, which gives
    // 2.048 and so "2.05M". The limits differ as well: exactly 1000K already turns into "1.00M",
    // while exactly 1000M stays "1000.00M" and only 1001M becomes "1.00G". Zero has no figure,
    // just a dash.
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {0, "-"},
        {1023, "1.00K"},
        {1536, "1.50K"},
        {1024000, "1.00M"},
        {2097152, "2.05M"},
        {1024LL * 1000 * 1000, "1000.00M"},
        {1024LL * 1000 * 1001, "1.00G"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(UrlDownloader::rateText(bytes), text) << bytes;
}

class UrlDownloaderTest : public testing::Test {
protected:
    // A failed assertion here keeps the test body from running without a server. The short report
    // interval lets quick loopback transfers report progress, and the one-second stall limit
    // bounds the stalled download below.
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        Http::Timing timing = Http::Timing::Get();
        timing.reportInterval = 10ms;
        timing.stallTimeout = std::chrono::seconds(1);
        Http::Timing::Set(timing);
    }
    TestKit::HttpServer server;
    QTemporaryDir dir;
};

TEST_F(UrlDownloaderTest, DownloadsWithProgressAndRateOfTheBytesDone)
{
    const QByteArray body(2097152, 'r');
    server.Route("GET", "/result.zip", TestKit::HttpReply::Text(200, body));
    // Nothing here creates the "out" folder, so exec() has to do it.
    const QString path = dir.filePath("out/result.zip");
    UrlDownloader downloader(server.Url("/result.zip").toStdString(), path.toStdString());
    // Guards the list in case reports come from another thread; it is read without the lock once
    // exec() has returned.
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> reports;
    downloader.onProgress = [&](int percent, const std::string& rate, const std::string&) {
        std::lock_guard lock(mutex);
        reports.emplace_back(percent, rate);
    };
    TestKit::LogCapture log;
    ASSERT_TRUE(downloader.exec()) << downloader.error();
    EXPECT_EQ(QFileInfo(path).size(), body.size());
    ASSERT_FALSE(reports.empty());
    // The rate text is made from the bytes done, not from a speed: 2097152 bytes give "2.05M"
    // however fast they came.
    EXPECT_EQ(reports.back().second, "2.05M");
    EXPECT_TRUE(log.Contains("UrlDownloader::exec Succeed "));
}

TEST_F(UrlDownloaderTest, WithoutProgressTheGlobalFigureStillGrows)
{
    Sync::GlobalSpeedCalculator::Timing timing = Sync::GlobalSpeedCalculator::Timing::Get();
    timing.reportInterval = 20ms;
    Sync::GlobalSpeedCalculator::Timing::Set(timing);
    auto* global = Sync::GlobalSpeedCalculator::Instance();
    // The instance is shared by the whole process, so this start value holds only if no earlier
    // transfer has left a figure in it.
    ASSERT_EQ(global->DownloadText(), "0.00Kbps");
    server.Route("GET", "/big", TestKit::HttpReply::Text(200, QByteArray(4 << 20, 'b')));
    UrlDownloader downloader(server.Url("/big").toStdString(), dir.filePath("big").toStdString());
    std::atomic<bool> done{false};
    // exec() blocks until the download ends, so it runs beside this thread, which watches the
    // figure meanwhile.
    std::thread worker([&] {
        EXPECT_TRUE(downloader.exec());
        done = true;
    });
    // These waits must not be assertions that return: leaving the test before join() would destroy
    // a running std::thread and end the process.
    EXPECT_TRUE(TestKit::WaitFor([&] { return global->DownloadText() != "0.00Kbps"; }));
    EXPECT_TRUE(TestKit::WaitFor([&] { return done.load(); }));
    worker.join();
}

TEST_F(UrlDownloaderTest, CancelFromAnotherThreadFailsWithoutAFile)
{
    // 1048576 bytes in chunks of 1024 are 1024 chunks; at 20 ms each the body takes about 20
    // seconds, so the cancel lands in mid-transfer. The gaps stay far below the stall limit, which
    // therefore cannot be what ends it.
    TestKit::HttpReply slow = TestKit::HttpReply::Text(200, QByteArray(1 << 20, 's'));
    slow.mode = Mode::Chunked;
    slow.chunkSize = 1024;
    slow.chunkDelayMs = 20;
    server.Route("GET", "/slow", slow);
    const QString path = dir.filePath("slow.zip");
    UrlDownloader downloader(server.Url("/slow").toStdString(), path.toStdString());
    // If this call were remembered, exec() would end early and the wait for progress below would
    // fail.
    downloader.cancel(); // before exec(): nothing
    std::atomic<bool> moving{false};
    downloader.onProgress = [&](int, const std::string&, const std::string&) { moving = true; };
    // Declared after the downloader and the flag, so that on an early return the future's
    // destructor waits for exec() while both still exist.
    auto result = std::async(std::launch::async, [&] { return downloader.exec(); });
    ASSERT_TRUE(TestKit::WaitFor([&] { return moving.load(); }));
    downloader.cancel();
    ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
    EXPECT_FALSE(result.get());
    EXPECT_FALSE(downloader.error().empty());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(UrlDownloaderTest, FailuresLeaveNoFile)
{
    // Two of the 100 declared bytes arrive and then nothing, so only the stall limit can end this
    // download.
    TestKit::HttpReply stall = TestKit::HttpReply::Text(200, "ab");
    stall.mode = Mode::Stall;
    stall.declaredLength = 100;
    server.Route("GET", "/stall", stall);
    // The error reply has a body too, which must not end up as the file.
    server.Route("GET", "/missing", TestKit::HttpReply::Text(404, "no"));
    for (const char* route : {"/missing", "/stall"}) {
        SCOPED_TRACE(route);
        const QString path = dir.filePath(QString(route).mid(1));
        UrlDownloader downloader(server.Url(route).toStdString(), path.toStdString());
        // A new capture for each route, so the error logged for one cannot satisfy the check for
        // the next.
        TestKit::LogCapture log;
        EXPECT_FALSE(downloader.exec());
        EXPECT_FALSE(downloader.error().empty());
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_FALSE(log.Messages(google::GLOG_ERROR).empty());
    }
}

} // namespace
