// The script updater over the module widget: the silent mode started with
// the module, the on-demand check from the settings page, and the two taking
// turns, against a loopback update service with packages built at test time.
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <Platform/Paths.h>
#include <Utils/Settings.h>

#include <algorithm>
#include <memory>

#include "Analysis/WgtVendrelPluginUpdater.h"
#include "Common/VendrelTiming.h"
#include "Main/LogCapture.h"
#include "Main/TestRoots.h"
#include "ModalDriver/ModalDriver.h"
#include "PagesTestKit.h"
#include "PluginTestKit.h"
#include "WgtVendrel.h"
#include "WgtVendrelSettings.h"

namespace {

using Kind = MessageBoxSink::Kind;
using namespace std::chrono_literals;

// Finds the label by its object name and dereferences it unchecked, so the dialog's form must
// already be built. The callers here first wait until the dialog has been shown.
QString Text(QWidget* dialog, const char* label)
{
    return dialog->findChild<QLabel*>(label)->text();
}

// Every title the updater showed, in order, sampled before each event.
class TitleTrail : public QObject {
public:
    // A filter on the application object sees an event before its receiver does, whichever object
    // that is, so short-lived titles are caught while a test waits for something else. A title
    // that is set and replaced with no event in between is still missed.
    TitleTrail() { qApp->installEventFilter(this); }
    ~TitleTrail() override { qApp->removeEventFilter(this); }
    QStringList titles;

protected:
    bool eventFilter(QObject* watched, QEvent*) override
    {
        // The dialog is made when first needed (asking for it here would make
        // it inside its own events), and its form when it first shows
        // something: it is found by its own first event.
        if (!updater)
            updater = qobject_cast<WgtVendrelPluginUpdater*>(watched);
        // Until the form is built there is no labTitle, and the event is passed over without a
        // sample.
        if (QLabel* label = updater ? updater->findChild<QLabel*>("labTitle") : nullptr) {
            const QString title = label->text();
            // Just a repeat of the last title is dropped. A title that comes back after another
            // one is recorded again, so the list keeps the real order of changes.
            if (titles.isEmpty() || titles.last() != title)
                titles << title;
        }
        // Returning false lets the event go on to its receiver, so watching does not change what
        // the updater does.
        return false;
    }

private:
    // The pointer clears itself when the dialog is destroyed, so the filter never searches a dead
    // widget and can pick up a later one.
    QPointer<WgtVendrelPluginUpdater> updater;
};

// Gives each test its own copy of the application folder and its own update service. Tests offer
// packages first and then start the module, since the silent loop begins with it.
class PluginUpdaterTest : public PagesTest::ModuleTest {
protected:
    // The one-hour delay keeps the silent loop out of tests that do not want it. Those that do
    // want it lower the delay with SetDelay before they first ask for the module.
    void SetUp() override
    {
        ModuleTest::SetUp();
        service.Use();
        SetDelay(1h);
    }
    static void SetDelay(std::chrono::milliseconds delay)
    {
        // Changes a copy of the current timing and sets it back, so the other values stay as they
        // were. The one-hour interval keeps a second silent round out of the test's lifetime.
        auto timing = VendrelTiming::Get();
        timing.pluginUpdateDelay = delay;
        timing.pluginUpdateInterval = 1h;
        VendrelTiming::Set(timing);
    }
    // Offers a package for `app` holding one marker file.
    void Offer(const QString& app, const QString& md5 = {}, int delayMs = 0)
    {
        // The marker's text carries the name: Offer("c4d") packs marker.txt with "new c4d", which
        // a test later looks for under scripts/c4d to prove that this package was unpacked.
        const QString file = TestKit::TestRoot() + "/packages/" + app + ".zip";
        PluginTest::MakePackage(file, {{"marker.txt", "new " + app.toStdString()}});
        service.Offer(app, file, md5, delayMs);
    }
    // Counts the opening line of each installation, so a run is counted when it begins, not when
    // it has finished. The capture must exist before the module starts, or the start-up run is
    // missed.
    int Installs(const TestKit::LogCapture& log) const { return int(log.LinesStartingWith("开始修复插件").size()); }

    PluginTest::AppFolderCopy app;
    PluginTest::UpdateService service;
};

TEST_F(PluginUpdaterTest, SilentModeUpdatesAndInstallsAfterTheStartupRun)
{
    TestKit::LogCapture log;
    Offer("c4d");
    SetDelay(300ms);
    Module();
    // Two installations are expected: the start-up run and the one that follows the update.
    // Waiting for both also ensures that the lines compared below have been logged.
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return log.Contains("插件更新成功 执行修复") && Installs(log) == 2; }));
    const auto lines = log.Lines();
    // Gives the index of the first line equal to the text. A missing line gives the index past the
    // end and so counts as latest, which the second comparison below would expose for the check's
    // line.
    const auto at = [&lines](const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) - lines.begin();
    };
    EXPECT_LT(at("开始修复插件"), at("开始检查插件更新")) << "the installation is queued first";
    EXPECT_LT(at("开始检查插件更新"), at("插件更新成功 执行修复"));
    EXPECT_EQ(TestKit::ReadFile(app.path + "/scripts/c4d/marker.txt"), "new c4d");
    // The second installation was counted from its opening line, so its files may not have been
    // copied yet. This check therefore waits, while the one on the application folder does not.
    EXPECT_TRUE(VendrelTest::WaitFor([&] {
        return TestKit::ReadFile(Platform::Paths::FromWindows("C:/ProgramData/Kestrune/scripts/c4d/marker.txt")) ==
               "new c4d";
    }));
    // Asking for the instance makes the dialog if there is none yet, so these checks hold for a
    // dialog that has shown nothing.
    EXPECT_FALSE(WgtVendrelPluginUpdater::Instance()->isVisible());
    EXPECT_EQ(WgtVendrelPluginUpdater::Instance()->parent(), Module());
    EXPECT_EQ(WgtVendrelPluginUpdater::Instance()->findChild<QWidget*>("wgtBackground"), nullptr)
        << "a silent update that succeeds never builds the dialog's form";
}

TEST_F(PluginUpdaterTest, SilentMismatchShowsTheFailure)
{
    Offer("maya", QString(32, '0'));
    SetDelay(50ms);
    Module();
    // Here the dialog is made before the silent update fails, so the failure has to appear in an
    // existing dialog. The next test covers the case where there is none.
    WgtVendrelPluginUpdater* updater = WgtVendrelPluginUpdater::Instance();
    ASSERT_TRUE(VendrelTest::WaitFor([updater] { return updater->isVisible(); }));
    EXPECT_EQ(updater->findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 1);
    EXPECT_EQ(Text(updater, "labTitle"), "插件更新失败");
    EXPECT_EQ(Text(updater, "labMsg"), "压缩包MD5不匹配");
    // The rejected package must leave nothing behind in the scripts folder.
    EXPECT_FALSE(QFile::exists(app.path + "/scripts/maya/marker.txt"));
    // Taken before the click on btnOk, which hides the dialog.
    const QImage shot = TestKit::Screenshot(updater, "WgtVendrelPluginUpdater-failure");
    PagesTest::ExpectTopColour(shot, updater, "btnOk", PagesTest::Sheet::kBrand);
    PagesTest::ExpectColourAt(shot, updater, "wgtBackground", {10, -10}, PagesTest::Sheet::kBox);
    updater->findChild<QToolButton*>("btnOk")->click();
    EXPECT_FALSE(updater->isVisible());
}

// The module makes no dialog for its silent loop: one is made when a silent
// update fails, and shows the failure.
TEST_F(PluginUpdaterTest, SilentMismatchMakesTheDialogToShowTheFailure)
{
    Offer("maya", QString(32, '0'));
    SetDelay(50ms);
    // No event has run yet: whatever the loop does, no dialog is made here.
    EXPECT_EQ(WgtVendrel::Instance(nullptr)->findChild<WgtVendrelPluginUpdater*>(), nullptr);
    WgtVendrel* module = Module();
    // Searches the module's children instead of calling the updater's Instance(), which would make
    // the dialog itself and hide whether the failure made it.
    ASSERT_TRUE(VendrelTest::WaitFor([module] {
        auto* updater = module->findChild<WgtVendrelPluginUpdater*>();
        return updater && updater->isVisible();
    }));
    auto* updater = module->findChild<WgtVendrelPluginUpdater*>();
    // Instance() must hand back the dialog that the failure made, not a second one.
    EXPECT_EQ(updater, WgtVendrelPluginUpdater::Instance());
    EXPECT_EQ(Text(updater, "labTitle"), "插件更新失败");
    EXPECT_EQ(Text(updater, "labMsg"), "压缩包MD5不匹配");
}

TEST_F(PluginUpdaterTest, CheckWithNothingToUpdateShowsTheBoxOnly)
{
    Module();
    auto* settings = Module()->findChild<WgtVendrelSettings*>();
    settings->findChild<QToolButton*>("btnCheckUpdate")->click();
    // The answer that nothing is new arrives through the error kind of message box, so that is the
    // kind waited for.
    ASSERT_TRUE(VendrelTest::WaitFor([this] { return !sink->Shown(Kind::Error).isEmpty(); }));
    const auto errors = sink->Shown(Kind::Error);
    EXPECT_EQ(errors[0].title, "插件更新");
    EXPECT_EQ(errors[0].text, "当前插件处于最新版本，没有可用更新。");
    EXPECT_EQ(sink->Shown(Kind::Wait).size(), 1);
    EXPECT_FALSE(WgtVendrelPluginUpdater::Instance()->isVisible());
    // One full check costs eight queries. The silent loop is an hour away, so none of them come
    // from it.
    EXPECT_EQ(service.Queries(), 8);
}

TEST_F(PluginUpdaterTest, CheckWithTwoUpdatesShowsStagesAndResultWithoutInstalling)
{
    Offer("3dsmax");
    Offer("houdini");
    TestKit::LogCapture log;
    Module();
    // The start-up run must be counted before the check begins. Otherwise the final count of one
    // could not show that the dialog mode added no installation.
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return Installs(log) == 1; })) << "the start-up run";
    TitleTrail trail;
    TestKit::ModalDriver driver;
    QString message;
    // A failed ASSERT leaves just this callback, not the test. The message then stays empty and
    // the wait after Exec fails instead.
    driver.OnShown("WgtVendrelPluginUpdater", [&message](QWidget* window) {
        ASSERT_TRUE(VendrelTest::WaitFor([window] { return Text(window, "labTitle") == "插件更新成功"; }));
        message = Text(window, "labMsg");
        EXPECT_EQ(window->findChild<QProgressBar*>("progressBar")->value(), 100);
        const QImage shot = TestKit::Screenshot(window, "WgtVendrelPluginUpdater-success");
        PagesTest::ExpectTopColour(shot, window, "btnOk", PagesTest::Sheet::kBrand);
        PagesTest::ExpectColourAt(shot, window, "wgtBackground", {10, -10}, PagesTest::Sheet::kBox);
        window->findChild<QToolButton*>("btnOk")->click();
    });
    WgtVendrelPluginUpdater::Instance()->Exec();
    // Exec may return before the update is done, so the test waits until the driver has handled
    // the dialog and the message has been read.
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return driver.Handled() == 1 && !message.isEmpty(); }));
    EXPECT_EQ(message, "3dsmax插件更新成功\nhoudini插件更新成功");
    EXPECT_TRUE(VendrelTest::WaitFor([] { return !WgtVendrelPluginUpdater::Instance()->isVisible(); }));
    // Matches the stage name and the opening bracket, because what stands inside the brackets
    // changes as the stage advances.
    const auto seen = [&trail](const QString& stage) {
        return std::any_of(trail.titles.begin(), trail.titles.end(),
                           [&stage](const QString& title) { return title.startsWith(stage + " ("); });
    };
    EXPECT_TRUE(trail.titles.contains("更新中"));
    EXPECT_TRUE(seen("下载更新包")) << trail.titles.join(" | ").toStdString();
    EXPECT_TRUE(seen("解压缩更新包")) << trail.titles.join(" | ").toStdString();
    // The folder is spelled 3dsMax although the package was offered as 3dsmax, so the updater has
    // to map one name to the other.
    EXPECT_EQ(TestKit::ReadFile(app.path + "/scripts/3dsMax/marker.txt"), "new 3dsmax");
    EXPECT_EQ(Installs(log), 1) << "the dialog mode installs nothing";
}

TEST_F(PluginUpdaterTest, CheckDuringASilentUpdateWaitsWithTheLoopTurning)
{
    TestKit::LogCapture log;
    Offer("blender");
    // The silent update's package is held back until the test lets it go.
    TestKit::HttpReply package =
        TestKit::HttpReply::Text(200, TestKit::ReadFile(TestKit::TestRoot() + "/packages/blender.zip"));
    package.hold = "package";
    service.server.Route("GET", "/pkg/blender.zip", package);
    SetDelay(50ms);
    Module();
    // One held download means that the silent update is under way and cannot finish yet.
    ASSERT_TRUE(VendrelTest::WaitFor([this] { return service.server.HeldCount("package") == 1; }));
    const int silentQueries = service.Queries();
    // Done after the silent update has asked for its package: that update still succeeds, while
    // the check that follows finds nothing new.
    service.ReplyNothing();

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    WgtVendrelPluginUpdater::Instance()->Exec();
    // The silent update ends only when the test lets its package go, later:
    // Exec has returned without waiting for it.
    EXPECT_EQ(service.server.HeldCount("package"), 1) << "Exec returns at once";
    // Needs at least six timeouts of the 10 ms timer after it starts, which a blocked event loop
    // could not deliver.
    EXPECT_TRUE(VendrelTest::WaitFor([&ticks] { return ticks > 5; }))
        << "the event loop keeps turning while the silent update holds the guard";
    EXPECT_EQ(sink->Shown(Kind::Wait).size(), 1) << "behind the wait box";
    EXPECT_TRUE(sink->Shown(Kind::Error).isEmpty());
    EXPECT_EQ(service.Queries(), silentQueries) << "the check waits for the silent update";

    // The check's answer comes only after the silent update ended.
    service.server.Release("package");
    ASSERT_TRUE(VendrelTest::WaitFor([this] { return !sink->Shown(Kind::Error).isEmpty(); }));
    EXPECT_TRUE(log.Contains("插件更新成功 执行修复"));
    // Counted from the figure saved while the package was held, so the eight added queries belong
    // to the check alone.
    EXPECT_EQ(service.Queries(), silentQueries + 8) << "then it asks the service";
    EXPECT_EQ(sink->Shown(Kind::Error)[0].text, "当前插件处于最新版本，没有可用更新。");
}

} // namespace
