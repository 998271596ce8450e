// The module root: one widget, its page switches, its resources, and a
// module that still builds without the external animation file.
#include <future>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMovie>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "Common/controller.h"
#include "Common/ostrick_timing.h"
#include "Common/thread_pool.h"
#include "Support/Wait.h"
#include "WgtOstrick.h"
#include "Pages/main_page_widget.h"
#include "application/application.h"
#include "module_test_kit.h"

namespace {

using OstrickTest::ModuleTest;

class WgtOstrickTest : public ModuleTest {};

TEST_F(WgtOstrickTest, InstanceTwiceGivesTheFirstWidgetWhereItWas)
{
    QWidget first;
    QWidget second;
    WgtOstrick* widget = WgtOstrick::Instance(&first);
    EXPECT_EQ(WgtOstrick::Instance(&second), widget);
    EXPECT_EQ(widget->parentWidget(), &first);
    EXPECT_EQ(widget->count(), 2);
    EXPECT_EQ(widget->currentIndex(), 0);
    EXPECT_NE(Application::instance(), nullptr);
    EXPECT_EQ(Controller::instance()->root, widget);
    widget->setParent(nullptr);
}

TEST_F(WgtOstrickTest, LogoutOnTheLoginPageStaysAndTwoLoginsStayOnTheMainPage)
{
    WgtOstrick* widget = module();
    emit Controller::instance()->SglLogout();
    EXPECT_EQ(widget->currentIndex(), 0);
    emit Controller::instance()->SglLoginSucceed();
    emit Controller::instance()->SglLoginSucceed();
    EXPECT_EQ(widget->currentIndex(), 1);
    emit Controller::instance()->SglLogout();
    EXPECT_EQ(widget->currentIndex(), 0);
}

// The main page's content waits for BuildPages (the host calls it after its
// first picture), so the window shows without it; the sign-in page stays
// current meanwhile.
TEST_F(WgtOstrickTest, TheMainPageGetsItsContentFromBuildPages)
{
    WgtOstrick* widget = WgtOstrick::Instance(nullptr);
    QWidget* page = widget->widget(1);
    widget->resize(1271, 796);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    EXPECT_EQ(page->findChild<QWidget*>(), nullptr);
    widget->BuildPages();
    EXPECT_NE(page->findChild<QWidget*>("listWgtMainMenu"), nullptr);
    EXPECT_EQ(widget->currentIndex(), 0);
    EXPECT_FALSE(page->styleSheet().isEmpty());
}

// Counts the restyles each widget gets (Qt sends StyleChange for each).
class StyleChanges : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange && watched->isWidgetType())
            ++counts[watched];
        return false;
    }
    QHash<QObject*, int> counts;
};

// Laid under the shown root's sheet, each part of the page is dressed where
// it stays: one made elsewhere and moved in afterwards is restyled again, its
// whole tree (pages, list rows, table cells), which held up the first use of
// the window for half a second. Qt restyles a widget a few times on its way
// in whatever is done; moved parts took five to eleven each.
TEST_F(WgtOstrickTest, BuildingTheMainPageRestylesItsWidgetsOnlyAFewTimes)
{
    WgtOstrick* widget = WgtOstrick::Instance(nullptr);
    widget->setStyleSheet(QStringLiteral("QWidget#WgtOstrick { background: #FFFFFF; }"));
    widget->resize(1271, 796);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    StyleChanges changes;
    qApp->installEventFilter(&changes);
    widget->BuildPages();
    qApp->removeEventFilter(&changes);
    const QList<QWidget*> parts = widget->widget(1)->findChildren<QWidget*>();
    ASSERT_GT(parts.size(), 100);
    int restyles = 0;
    QStringList most;
    for (QWidget* part : parts) {
        const int count = changes.counts.value(part);
        restyles += count;
        if (count > 5)
            most << QStringLiteral("%1 %2: %3").arg(part->metaObject()->className(), part->objectName()).arg(count);
    }
    EXPECT_LE(restyles, 3 * parts.size()) << most.mid(0, 10).join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(most.size(), 0) << most.mid(0, 10).join(QStringLiteral("; ")).toStdString();
}

// A sign-in before that (the window in the tray) shows the whole page at once.
TEST_F(WgtOstrickTest, ASignInBeforeTheFirstShowShowsTheWholeMainPage)
{
    WgtOstrick* widget = WgtOstrick::Instance(nullptr);
    QWidget* page = widget->widget(1);
    EXPECT_EQ(page->findChild<QWidget*>(), nullptr);
    emit Controller::instance()->SglLoginSucceed();
    EXPECT_EQ(widget->currentIndex(), 1);
    EXPECT_NE(page->findChild<QWidget*>("listWgtMainMenu"), nullptr);
    EXPECT_NE(page->findChild<QWidget*>("btnUserDetail"), nullptr);
}

TEST_F(WgtOstrickTest, TreeHoldsTheSheetsAndPlayingAnimations)
{
    const QStringList bases = {"account_list_widget",
                               "adv_widget",
                               "basic_settings_widget",
                               "clone_task_dialog",
                               "completed_task_widget",
                               "completed_widget",
                               "context_menu",
                               "customer_widget",
                               "email_send_dialog",
                               "horn_widget",
                               "list_widget",
                               "login_widget",
                               "main_page_widget",
                               "may_arrears_widget",
                               "message_dialog",
                               "model_convert_widget",
                               "plugin_install_error_widget",
                               "plugin_install_result_widget",
                               "question_dialog",
                               "render_config_dialog",
                               "render_config_widget",
                               "render_preview_dialog",
                               "skin_change_widget",
                               "system_tray_menu",
                               "table_widget",
                               "task_detail_task_widget",
                               "task_detail_widget",
                               "tool_desc_widget",
                               "toolbox_widget",
                               "underway_task_widget",
                               "underway_widget",
                               "user_detail_widget"};
    int sheets = 0;
    for (const QString& base : bases) {
        for (int skin = 0; skin < 3; ++skin)
            sheets += QFile::exists(QString(":/qss/%1_%2.qss").arg(base).arg(skin)) ? 1 : 0;
    }
    EXPECT_EQ(sheets, 96);
    EXPECT_EQ(QDir(":/qss").entryList().size(), 96);
    EXPECT_TRUE(QFile::exists(":/images/warning_tip.png"));
    EXPECT_FALSE(QPixmap(":/images/error_tip.png").isNull());

    module(); // registers osk_gif.rcc
    for (const QString path : {":/gif/wait_animation.gif", ":/gif/wait_animation_blue.gif",
                               ":/gif/wait_animation_white.gif", "://full_view_ostrick.gif", "://tool_5.gif"}) {
        QMovie movie(path);
        ASSERT_TRUE(movie.isValid()) << path.toStdString();
        EXPECT_GE(movie.frameCount(), 2) << path.toStdString();
        EXPECT_EQ(movie.loopCount(), -1) << path.toStdString();
        int frames = 0;
        QObject::connect(&movie, &QMovie::frameChanged, [&frames] { ++frames; });
        movie.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return frames >= 4; }, 30000)) << path.toStdString();
    }
}

// Runs in a copy of this program in a folder without "osk_gif.rcc".
TEST_F(WgtOstrickTest, ChildWithoutGifFile)
{
    if (qEnvironmentVariable("OSTRICK_CHILD_WITHOUT_GIF") != "1")
        GTEST_SKIP() << "runs only as the child of WithoutTheGifFileAWarningAndAWholeModule";
    ASSERT_FALSE(QFile::exists(QCoreApplication::applicationDirPath() + "/osk_gif.rcc"));
    WgtOstrick* widget = module();
    EXPECT_TRUE(logs->Contains("注册gif文件失败"));
    EXPECT_EQ(widget->count(), 2);
    EXPECT_NE(qobject_cast<MainPageWidget*>(widget->widget(1)), nullptr);
    EXPECT_NE(Application::instance(), nullptr);
    emit Controller::instance()->SglLoginSucceed();
    EXPECT_EQ(widget->currentIndex(), 1);
}

TEST_F(WgtOstrickTest, WithoutTheGifFileAWarningAndAWholeModule)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copy = folder.filePath("OstrickModuleTests");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OSTRICK_CHILD_WITHOUT_GIF", "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(copy, {"--gtest_filter=WgtOstrickTest.ChildWithoutGifFile"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[       OK ] WgtOstrickTest.ChildWithoutGifFile")) << output.toStdString();
}

} // namespace

namespace {

TEST_F(WgtOstrickTest, TheHubShowsErrorsAndWaitsOverTheModule)
{
    module();
    Controller::instance()->showError("发送失败", "请稍后再试");
    ASSERT_EQ(sink->Shown(MessageBoxSink::Kind::Error).size(), 1);
    EXPECT_EQ(sink->Shown(MessageBoxSink::Kind::Error)[0].text, "请稍后再试");
    int result = 0;
    Controller::instance()->showWait<int>([] { return 7; }, [&result](int* value) { result = *value; });
    EXPECT_EQ(sink->Shown(MessageBoxSink::Kind::Wait).size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return result == 7; }, 30000));
}

} // namespace

namespace {

// A job that outlives the teardown's bound may still report to the pages:
// the widget they hang on stays. The teardown is the module's last act, so
// this case ends the module for the rest of its process.
TEST_F(WgtOstrickTest, ATeardownPastItsDeadlineLeavesTheWidget)
{
    QPointer<WgtOstrick> widget = module();
    OstrickTiming timing = OstrickTiming::Get();
    timing.teardownLimit = std::chrono::milliseconds(50);
    OstrickTiming::Set(timing);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    // Deaf to the module's cancellation: it ends only when released.
    ThreadPool::Pool::instance()->run([released, &started] {
        started.set_value();
        released.wait();
    });
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);

    WgtOstrick::Teardown();
    EXPECT_FALSE(widget.isNull());
    EXPECT_TRUE(logs->Contains("后台线程未能按时结束"));

    release.set_value();
    ThreadPool::Pool::instance()->stop();
}

} // namespace
