/*
 * Runs the module widget against a fake service and gives the tests their sign-in, waiting and
 * screenshot helpers. A sign-in flows from syncReply through signIn, which hands the reply to the
 * fake before logging in, to signInWith, which waits until the session holds the values. SetUp
 * starts the session fixture before it adds its own settings, sink and link opener, and TearDown
 * removes the last two before the session ends. Two pool helpers let a test claim that no further
 * call will come, one by queueing a marker behind earlier jobs, the other by stopping the pool.
 */
#include "module_test_kit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QDir>
#include <QLabel>
#include <QProcess>

#include "Common/controller.h"
#include "Session/sessionRe.h"
#include "Support/Wait.h"
#include "Common/ostrick_timing.h"
#include "Common/sysutil.h"
#include "Widgets/theme.h"
#include "Common/task_queue.h"
#include "Common/thread_pool.h"
#include "WgtOstrick.h"
#include "bs.grpc.pb.h"
#include "Pages/main_page_widget.h"

namespace OstrickTest {

pb::SyncAssetsResponse syncReply(quint32 waitSeconds, const std::string& nickname, const std::vector<TaskSpec>& tasks,
                                 bool withTasks)
{
    pb::SyncAssetsResponse reply;
    reply.mutable_basic()->set_ok(true);
    reply.set_waitseconds(waitSeconds);
    pb::Assets* assets = reply.mutable_assets();
    // Without a nickname no basic asset is set, and the dirty flag keeps its protobuf default,
    // false.
    if (!nickname.empty()) {
        assets->set_basicassetdirty(true);
        assets->set_basicassetkey("basic-" + nickname);
        assets->mutable_basicasset()->set_nickname(nickname);
        assets->mutable_basicasset()->set_balance(12.5f);
        assets->mutable_basicasset()->set_viplevel(pb::VIPLevel(2));
    }
    // The mode follows withTasks, not the list: an empty list with withTasks left true is sent as
    // All with no entries.
    assets->set_taskassetssyncmode(withTasks ? pb::All : pb::Not);
    for (const TaskSpec& task : tasks) {
        pb::ClientTaskEntry& entry = (*assets->mutable_taskassets())[task.id];
        entry.set_taskid(task.id);
        entry.set_status(pb::TaskStatus(task.status));
    }
    return reply;
}

void ModuleTest::SetUp()
{
    SessionTest::SetUp();
    // Starts from the current timing, so that the fields not named here keep their values.
    OstrickTiming timing = OstrickTiming::Get();
    timing.poolPause = std::chrono::milliseconds(5);
    timing.scriptCheckDelay = std::chrono::milliseconds(50);
    timing.scriptCheckInterval = std::chrono::milliseconds(150);
    timing.syncAttempts = 2;
    timing.platformListAttempts = 2;
    OstrickTiming::Set(timing);
    sink = std::make_unique<MessageBoxSink>();
    answerLinks(true);
}

void ModuleTest::TearDown()
{
    // The opener captures this fixture, so it is taken out before the fixture goes.
    sysutil::setUrlOpener({});
    sink.reset();
    SessionTest::TearDown();
}

WgtOstrick* ModuleTest::module()
{
    WgtOstrick* widget = WgtOstrick::Instance(nullptr);
    if (!widget->isVisible()) {
        widget->resize(1271, 796);
        widget->show();
    }
    return widget;
}

MainPageWidget* ModuleTest::mainPage()
{
    // The cast gives null if the page at index 1 is of another type, and that null is returned.
    auto* page = qobject_cast<MainPageWidget*>(module()->widget(1));
    // As the root widget does before it shows the page.
    if (page)
        page->build();
    return page;
}

void ModuleTest::signIn(const pb::SyncAssetsResponse& sync)
{
    // The widget is built first, so that it exists when the login signal is emitted.
    module();
    fake->Set("SyncAssets", sync);
    login();
    emit Controller::instance()->SglLoginSucceed();
}

void ModuleTest::signInWith(const std::string& nickname, float balance, int level)
{
    pb::SyncAssetsResponse reply = syncReply(5, nickname, {});
    // Replaces the 12.5 and level 2 that syncReply fills in.
    reply.mutable_assets()->mutable_basicasset()->set_balance(balance);
    reply.mutable_assets()->mutable_basicasset()->set_viplevel(pb::VIPLevel(level));
    signIn(reply);
    EXPECT_TRUE(TestKit::WaitFor([&] {
        const pb::BasicAsset basic = SessionRe::instance()->basicAsset();
        return basic.nickname() == nickname && basic.balance() == balance && basic.viplevel() == level;
    })) << nickname
        << " " << balance << " " << level;
}

QList<QLabel*> ModuleTest::badges()
{
    // Direct children only: labels of the same name deeper in the page are left out.
    return mainPage()->findChildren<QLabel*>(QStringLiteral("labTaskNewCount"), Qt::FindDirectChildrenOnly);
}

void ModuleTest::answerLinks(bool open)
{
    sysutil::setUrlOpener([this, open](const QUrl& url) {
        openedLinks << url;
        return open;
    });
}

bool ModuleTest::callsReach(const std::string& method, size_t count)
{
    return TestKit::WaitFor([&] { return fake->CallCount(method) >= count; });
}

bool ModuleTest::markerCallThroughThePool()
{
    // Counted before the job is queued; otherwise a quick job could already be in the count and
    // the wait would expect one call too many.
    const size_t before = fake->CallCount("Echo");
    ThreadPool::Pool::instance()->run([channel = fake->NewChannel()] {
        grpc::ClientContext context;
        // The deadline ends the call after 30 seconds, so it cannot hold a pool worker for good.
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
        pb::EchoResponse reply;
        pb::BS::NewStub(channel)->Echo(&context, pb::EchoRequest(), &reply);
    });
    return callsReach("Echo", before + 1);
}

bool ModuleTest::endPoolJobs()
{
    // The transfer queues hold a worker each for the life of the process:
    // they end first, as at the module's end.
    if (!stopTransferQueues(std::chrono::steady_clock::now() + std::chrono::seconds(30)))
        return false;
    ThreadPool::Pool::instance()->stop();
    return postedEventsRan();
}

int ModuleTest::logIndex(const std::string& text) const
{
    const std::vector<std::string> lines = logs->Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(text) != std::string::npos)
            return static_cast<int>(i);
    }
    return -1;
}

ImmutableFolder::ImmutableFolder(const QString& path)
    : path(path)
{
    QDir().mkpath(path);
    // execute() waits for the command and returns its exit code, or a negative value if it could
    // not be started, so only 0 counts as made.
    immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
}

ImmutableFolder::~ImmutableFolder()
{
    // Else the test's temporary folder could not be removed.
    if (immutable)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
}

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to tell it.
    image.save(&buffer, "PNG");
    return bytes;
}

QImage saveScreenshot(QWidget* widget, const QString& name)
{
    return TestKit::Screenshot(widget, name, "ostrick");
}

void expectSkinsChangeThePicture(const QList<QImage>& shots, const QString& styleName)
{
    const auto sheet = [&](int skin) {
        QString error;
        QString content;
        sysutil::readFile(theme::styleSheetPath(styleName, skin), &error, &content);
        return content;
    };
    int changes = 0;
    for (int i = 0; i < shots.size(); ++i) {
        // Compares each pair once: three pictures give 0-1, 0-2 and 1-2.
        for (int j = i + 1; j < shots.size(); ++j) {
            if (sheet(i) == sheet(j))
                continue;
            ++changes;
            EXPECT_NE(shots[i], shots[j])
                << styleName.toStdString() << ": skins " << i << " and " << j << " look alike";
        }
    }
    // Without this, a style whose sheets are all equal would pass with nothing compared.
    EXPECT_GT(changes, 0) << styleName.toStdString() << ": no skin changes the sheet";
}

QImage saveSkinnedScreenshot(QWidget* widget, const QString& name, const QString& styleName, int skin)
{
    QString error;
    QString sheet;
    EXPECT_TRUE(sysutil::readFile(theme::styleSheetPath(styleName, skin), &error, &sheet)) << error.toStdString();
    EXPECT_FALSE(sheet.isEmpty()) << styleName.toStdString();
    EXPECT_EQ(widget->styleSheet(), sheet) << name.toStdString();
    return saveScreenshot(widget, name);
}

} // namespace OstrickTest
