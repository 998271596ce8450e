// The end of the application while the signed-in module works: uploads
// announcing, the asset sync, the automatic result download, each waiting or
// with a call that the service holds. The application object goes as at the
// end of the host's main; the process must end at once, with nothing of ours
// still running.
#include <QDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <Utils/S3.h>
#include <Utils/Settings.h>

#include "Analysis/ScriptUpdate.h"
#include "Common/VendrelTiming.h"
#include "Controller/Controller.h"
#include "FakeGrpc/BasicReply.h"
#include "HttpServer.h"
#include "Main/TestRoots.h"
#include "Support/ApplicationEnd.h"
#include "Upload/Uploader.h"
#include "UploadTestKit.h"
#include "WgtVendrel.h"

namespace {

using namespace std::chrono_literals;
using namespace VendrelTest;
using FakeVendrel::Reply;

// Far longer than the end may take: a pause, wait or call that the end does
// not cut short holds it past its limit.
constexpr auto kLong = 60s;

class ModuleExit : public UploadTest {
protected:
    void SetUp() override
    {
        UploadTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(http.Start());
        StallObject(http, "/stalled/result.zip");
        // The service's own deadlines, and pauses and waits that only the
        // end can cut short.
        VendrelTiming timing = VendrelTiming::Get();
        timing.callDeadline = 30s;
        timing.syncDeadline = 15s;
        timing.syncSecond = 1s;
        timing.uploadNotifyRetryPause = kLong;
        timing.syncDownloadSecond = 10ms;
        VendrelTiming::Set(timing);
        // The silent script update asks a service that is down.
        Settings::Instance()->Set(Controller::ModuleKey(), ScriptUpdate::kUpdateHost,
                                  QString("http://127.0.0.1:%1").arg(TestKit::ClosedPort()));
    }

    // A result package whose archive stalls on its way.
    bs::SyncDownloadResp StalledPackage() const
    {
        bs::SyncDownloadResp reply;
        reply.mutable_basic()->set_ok(true);
        auto* pkg = reply.add_pkg_list();
        pkg->set_master_id("master-0001234");
        pkg->set_slave_id("slave-1");
        pkg->set_save_dir((root.path() + "/results").toStdString());
        pkg->set_camera_name("Cam");
        *pkg->mutable_oss_entry() = EntryAt(http.Url());
        pkg->set_bucket("stalled");
        pkg->set_key("result.zip");
        return reply;
    }

    TestKit::HttpServer http;
};

TEST_F(ModuleExit, EndingTheApplicationEndsTheSignedInModuleAtOnce)
{
    struct Case {
        const char* work;
        // Starts the work; true once it is under way.
        std::function<bool()> start;
    };
    const auto upload = [this] {
        Uploader::Instance()->Push(Model::TaskUpload::New(pb::APP_TYPE_MAX, NewTask().dir, ""));
        return fake.WaitForCalls("NotifyTaskUploadSucceed", 1, 20s);
    };
    bs::SyncDownloadResp idle;
    idle.mutable_basic()->set_ok(true);
    const Case cases[] = {
        {"an upload pausing between announcements",
         [&] {
             fake.Set("NotifyTaskUploadSucceed", FakeGrpc::Refused<bs::NotifyTaskUploadSucceedResp>("任务不存在"));
             return upload();
         }},
        {"an announcement that the service holds",
         [&] {
             fake.Set("NotifyTaskUploadSucceed",
                      Reply::Of(FakeGrpc::Accepted<bs::NotifyTaskUploadSucceedResp>(), kLong));
             return upload();
         }},
        {"the asset sync waiting the service's 100 seconds",
         [&] {
             fake.Set("SyncAsset", SyncReply(100));
             session->StartSyncAsset();
             return fake.CallCount("SyncAsset") == 1;
         }},
        {"an asset sync pass that the service holds",
         [&] {
             fake.Push("SyncAsset", SyncReply(0));
             fake.Set("SyncAsset", Reply::Of(SyncReply(1), kLong));
             session->StartSyncAsset();
             return fake.WaitForCalls("SyncAsset", 2, 20s);
         }},
        {"a result download in flight, the next poll held by the service",
         [&] {
             fake.Push("SyncDownload", StalledPackage());
             fake.Set("SyncDownload", Reply::Of(idle, kLong));
             emit Controller::Instance()->SglLoginSucceed();
             return fake.WaitForCalls("SyncDownload", 2, 20s) &&
                    WaitFor([this] { return http.RequestCount("/stalled/result.zip") > 0; }, 20s);
         }},
    };
    // The module cannot start again after its end: a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                TestKit::ExitAfter(30s, 2);
                const auto before = TestKit::Threads();
                WgtVendrel::Instance(nullptr);
                QStringList problems;
                if (!c.start())
                    problems << "the work did not get under way";
                // The end's own limit, with room for a loaded machine: still
                // far below the pauses and calls it has to cut short.
                problems << TestKit::EndApplication(before, 15s);
                std::fprintf(stderr, "%s\n", qPrintable(problems.join("; ")));
                std::fflush(stderr);
                std::exit(problems.isEmpty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.work;
    }
}

} // namespace
