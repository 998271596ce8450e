/*
 * Sets up the surroundings a main page test runs in and feeds it data. SetUp shortens the waits,
 * moves the application folder to a temp one, starts a picture server and records browser requests
 * in a list instead of opening windows; TearDown undoes the folder, opener and server before the
 * base fixture ends. Tests then build a reply with tasksReply and pass it to syncWith, which
 * returns once the sync has completed and its posted calls have run.
 */
#include "main_page_test_kit.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <Platform/Paths.h>

#include "Common/controller.h"
#include "Logic/functions.h"
#include "Common/ostrick_timing.h"
#include "application/application.h"

namespace OstrickTest {

// The number beside each id sets the group: 50 for underway, 100 for completed. tasksReply(3, 40)
// gives u0 to u2 and c0 to c39, so no id occurs twice.
pb::SyncAssetsResponse tasksReply(int underway, int completed)
{
    std::vector<TaskSpec> tasks;
    for (int i = 0; i < underway; ++i)
        tasks.push_back({"u" + std::to_string(i), 50});
    for (int i = 0; i < completed; ++i)
        tasks.push_back({"c" + std::to_string(i), 100});
    return syncReply(30, "小明", tasks);
}

QByteArray pngBytes(const QColor& color)
{
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void MainPageTest::SetUp()
{
    ModuleTest::SetUp();
    // Starts from the current values, so only the three waits below change.
    OstrickTiming timing = OstrickTiming::Get();
    timing.hornFirstStep = std::chrono::milliseconds(50);
    timing.hornStep = std::chrono::milliseconds(300);
    timing.advCarousel = std::chrono::milliseconds(300);
    OstrickTiming::Set(timing);
    ASSERT_TRUE(appDir.isValid());
    Functions::setApplicationDir(appDir.path());
    // Downloaded pictures go to the user's cache folder: none of an earlier test.
    QDir(Platform::Paths::CacheDir("tmp")).removeRecursively();
    pictures = std::make_unique<TestKit::HttpServer>();
    ASSERT_TRUE(pictures->Start());
    ui::setBrowserOpener([this](QWidget* parent, const QString& url, const QString& title) {
        EXPECT_EQ(parent, Controller::instance()->root.data());
        browsed << qMakePair(url, title);
    });
}

void MainPageTest::TearDown()
{
    // The opener captures this fixture, so it must be gone before the fixture is.
    ui::setBrowserOpener({});
    Functions::setApplicationDir(QString());
    pictures.reset();
    ModuleTest::TearDown();
}

void MainPageTest::syncWith(const pb::SyncAssetsResponse& reply)
{
    // The spy has to exist before the sync starts, or an early signal would go uncounted and the
    // wait would time out.
    QSignalSpy synced(Application::instance(), &Application::sglSyncAssetsCompleted);
    fake->Set("SyncAssets", reply);
    Application::instance()->slotSyncAssets();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !synced.isEmpty(); }, 30000));
    drainPosted();
}

void MainPageTest::drainPosted()
{
    // The hand-over is posted to this thread and posts the badge update in
    // turn: two rounds of posted calls run both.
    bool done = false;
    QTimer::singleShot(0, [&done] { QTimer::singleShot(0, [&done] { done = true; }); });
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 30000));
}

QString MainPageTest::servePicture(const QString& path, const QColor& color)
{
    TestKit::HttpReply reply;
    reply.headers << qMakePair(QByteArray("Content-Type"), QByteArray("image/png"));
    reply.body = pngBytes(color);
    pictures->Route("GET", path, reply);
    return pictures->Url(path);
}

} // namespace OstrickTest
