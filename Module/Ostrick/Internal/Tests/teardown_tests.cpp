// The module's teardown: every wait of the module (retry pause, gRPC call,
// HTTP exchange, blocking GET, download, channel connection, 7-Zip run) ends
// at once when it begins, however long its own deadline. The teardown cannot
// be taken back, so each case runs in a process of its own.
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "Logic/functions.h"
#include "Common/ostrick_timing.h"
#include "Common/sysutil.h"
#include "Common/teardown.h"
#include "Common/thread_pool.h"
#include "Common/url_downloader.h"
#include "Common/zipper.h"
#include "Session/sessionRe_transport.h"
#include "Common/session_settings.h"
#include "Support/Files.h"
#include "Support/Wait.h"
#include "session_test_kit.h"

namespace OstrickTest {
namespace {

using namespace std::chrono_literals;

class TeardownTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // Every wait far longer than the test.
        OstrickTiming timing = OstrickTiming::Get();
        timing.poolPause = 5ms;
        timing.retryPause = 600s;
        timing.callDeadline = 600s;
        timing.shortCallDeadline = 600s;
        timing.httpAttemptLimit = 600s;
        timing.httpGetLimit = 600s;
        timing.connectWindow = 600s;
        timing.connectLimit = 600s;
        timing.uploadConfigAttempts = 20;
        timing.syncAttempts = 30;
        OstrickTiming::Set(timing);
    }

    QString teardownProblems();
};

// Runs `work` on the module's pool; ready once it has returned.
std::future<void> onPool(std::function<void()> work)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    ThreadPool::Pool::instance()->run([work = std::move(work), done] {
        work();
        done->set_value();
    });
    return ended;
}

struct Waiting {
    const char* name;
    std::future<void> ended;
};

// Starts every kind of wait, begins the teardown, and tells what still waits.
QString TeardownTest::teardownProblems()
{
    login();
    FakeOstrick::Server& fake = *this->fake;
    QStringList problems;
    std::vector<Waiting> waits;
    const auto waitFor = [&](const char* name, std::future<void> ended, const std::function<bool()>& waiting) {
        if (!TestKit::WaitFor(waiting, 30s))
            problems << QString("%1 never began to wait").arg(name);
        waits.push_back({name, std::move(ended)});
    };

    fake.Set("FindTaskUploadConfig", down());
    waitFor("a retry pause", onPool([] { SessionRe::instance()->findTaskUploadConfig({}); }),
            [] { return pauseCount() >= 1; });

    pb::SyncAssetsResponse synced;
    synced.mutable_basic()->set_ok(true);
    fake.Set("SyncAssets", FakeGrpc::Reply::Of(synced, 600s));
    waitFor("a gRPC call", onPool([] {
                quint32 wait = 0;
                pb::Assets assets;
                QString error;
                SessionRe::instance()->syncAssets(&wait, &assets, &error);
            }),
            [&] { return fake.CallCount("SyncAssets") >= 1; });

    auto json = std::make_shared<SilentPeer>();
    waitFor("an HTTP-JSON call", onPool([json] {
                pb::SyncAssetsRequest request;
                pb::SyncAssetsResponse response;
                sessionRe::httpExchange(json->url("/sync_assets"), request, &response);
            }),
            [json] { return json->reached(); });

    auto get = std::make_shared<SilentPeer>();
    waitFor("a blocking GET", onPool([get] {
                QByteArray body;
                QString error;
                sysutil::httpGet(get->url("/file"), &body, &error);
            }),
            [get] { return get->reached(); });

    auto files = std::make_shared<QTemporaryDir>();
    auto download = std::make_shared<SilentPeer>();
    waitFor("a download", onPool([download, files] {
                UrlDownloader(download->url("/result.zip").toStdString(), files->filePath("result.zip").toStdString())
                    .exec();
            }),
            [download] { return download->reached(); });

    // The channel's target: the service host on port 8080; no endpoint file.
    const QString host = loopbackForProcess(2);
    auto service = std::make_shared<SilentPeer>(host, 8080);
    setSetting(sessionSettings::kServiceHost, host);
    waitFor("a channel's connection", onPool([] {
                QString error;
                SessionRe::instance()->login("user@example.com", "secret", &error);
            }),
            [service] { return service->reached(); });

    // A stand-in 7-Zip that works for ever.
    const QString app = files->filePath("app");
    TestKit::WriteFile(app + "/7z/osk_7z", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\nexec sleep 600\n");
    QFile::setPermissions(app + "/7z/osk_7z", QFile::permissions(app + "/7z/osk_7z") | QFile::ExeOwner);
    Functions::setApplicationDir(app);
    waitFor("a 7-Zip run",
            onPool([files] { Zipper(files->filePath("a.zip"), files->filePath("src"), "zip").compress(); }),
            [app] { return QFile::exists(app + "/7z/started"); });

    const auto begun = std::chrono::steady_clock::now();
    teardown::begin();
    for (Waiting& wait : waits) {
        // Every wait's own end lies ten minutes away: half a minute is "at
        // once" on a loaded machine too.
        if (wait.ended.wait_until(begun + 30s) != std::future_status::ready)
            problems << QString("%1 still waits").arg(wait.name);
    }
    // What comes later ends at once.
    if (!teardown::pause(600s))
        problems << "a later pause waited";
    bool stopped = false;
    teardown::Watch late([&stopped] { stopped = true; });
    if (!stopped)
        problems << "a later watch was not stopped";
    if (std::chrono::steady_clock::now() - begun > 60s)
        problems << "the waits took too long to end";
    return problems.join("; ");
}

TEST_F(TeardownTest, EveryWaitOfTheModuleEndsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const QString problems = teardownProblems();
            std::fprintf(stderr, "%s\n", qPrintable(problems));
            std::_Exit(problems.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace OstrickTest
