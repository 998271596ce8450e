// The module's one window, the download dialog, on a small laptop's screen:
// it opens inside the free area with its buttons in sight and its texts
// whole and readable, while downloading and when done.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <HttpServer.h>
#include <StyleController.h>
#include <Utils/MessageBoxSink.h>

#include "DialogDriver.h"
#include "Support/Contrast.h"
#include "Support/Screen.h"
#include "Support/TextFit.h"
#include "WgtDownloader.h"
#include "WgtZentiq.h"

using namespace ZentiqTest;

namespace {

TEST(ZentiqLaptopScreen, DownloadDialogOpensInsideWithItsButtonsInSight)
{
    // 1366×768 with a task bar 40 high along its bottom.
    TestKit::ScreenOfSize screen(QSize(1366, 768), QRect(0, 0, 1366, 728));
    ASSERT_TRUE(screen.Ok());
    const QRect free = screen.Free();
    TestKit::HttpServer server;
    ASSERT_TRUE(server.Start());
    server.Route("GET", "/f/a.txt", TestKit::HttpReply::Text(200, "a"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    MessageBoxSink sink;
    sink.AnswerPicker({folder.path()});
    WgtZentiq::Instance(nullptr);
    StyleController::Init();
    const DialogRun run = RunDialog([&] { WgtDownloader::AskSaveFolder({server.Url("/f/a.txt")}); },
                                    [&](QDialog& d) {
                                        TestKit::ExpectButtonsInside(&d, free, "WgtDownloader");
                                        ASSERT_TRUE(WaitForTitle(d, "下载成功 (100%)"));
                                        TestKit::SettleLayouts(&d);
                                        TestKit::ExpectButtonsInside(&d, free, "WgtDownloader done");
                                        TestKit::ExpectTextsFit(&d, "WgtDownloader-1366x768");
                                        TestKit::ExpectReadable(&d, "Zentiq WgtDownloader", d.grab().toImage(), 3.0,
                                                                TestKit::BrandColours("Zentiq"));
                                        d.reject();
                                    });
    EXPECT_TRUE(run.opened);
}

} // namespace
