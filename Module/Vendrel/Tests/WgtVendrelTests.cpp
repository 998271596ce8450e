// The module widget: one per process, its pages and the session signals.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "Support/PoolStop.h"

#include <Platform/RegistryStore.h>
#include <StyleController.h>
#include <Utils/TabBar.h>

#include "Common/VendrelTiming.h"
#include "Controller/Controller.h"
#include "PagesTestKit.h"
#include "TaskLists/WgtVendrelCompleted.h"
#include "TaskLists/WgtVendrelUnderway.h"
#include "TcpServer/TcpServer.h"
#include "WgtVendrel.h"
#include "WgtVendrelLogin.h"
#include "WgtVendrelMain.h"

namespace {

using WgtVendrelTest = PagesTest::ModuleTest;

TEST_F(WgtVendrelTest, InstanceIsOneWidgetWithTheLoginPageFirst)
{
    QWidget first;
    QWidget second;
    WgtVendrel* module = WgtVendrel::Instance(&first);
    EXPECT_EQ(WgtVendrel::Instance(&second), module);
    EXPECT_EQ(module->parentWidget(), &first);
    module->BuildPages();
    ASSERT_EQ(module->count(), 2);
    EXPECT_NE(qobject_cast<WgtVendrelLogin*>(module->widget(0)), nullptr);
    EXPECT_NE(qobject_cast<WgtVendrelMain*>(module->widget(1)), nullptr);
    EXPECT_EQ(module->currentIndex(), 0);
    EXPECT_EQ(Controller::Instance()->GetWidget(), module);
    module->setParent(nullptr); // it outlives the local parents
}

TEST_F(WgtVendrelTest, PublishesTheRpcPort)
{
    Module();
    const int port = TcpServer::Instance()->Port();
    ASSERT_GT(port, 0);
    Platform::RegistryStore store("HKEY_CURRENT_USER\\SOFTWARE\\Kestrune\\Vendrel");
    EXPECT_EQ(QByteArray::fromBase64(store.value("RPC_PARAM").toString().toLatin1()),
              QString("RPC[%1]RPC").arg(port).toLatin1());
}

TEST_F(WgtVendrelTest, OfflineShowsTheReasonAndReturnsToLoginFromEitherPage)
{
    WgtVendrel* module = Module();
    for (int page : {1, 0}) {
        module->setCurrentIndex(page);
        sink->Clear();
        emit Controller::Instance()->SglOffline("网络状态不佳，请重新登录。");
        const auto errors = sink->Shown(MessageBoxSink::Kind::Error);
        ASSERT_EQ(errors.size(), 1) << page;
        EXPECT_EQ(errors[0].title, "请重新登录");
        EXPECT_EQ(errors[0].text, "网络状态不佳，请重新登录。");
        EXPECT_EQ(module->currentIndex(), 0);
    }
}

TEST_F(WgtVendrelTest, LoginAndLogoutSwitchPages)
{
    WgtVendrel* module = Module();
    emit Controller::Instance()->SglLogout();
    EXPECT_EQ(module->currentIndex(), 0);
    EXPECT_TRUE(sink->Shown(MessageBoxSink::Kind::Error).isEmpty());
    emit Controller::Instance()->SglLoginSucceed();
    EXPECT_EQ(module->currentIndex(), 1);
    emit Controller::Instance()->SglLogout();
    EXPECT_EQ(module->currentIndex(), 0);
}

// Tears the running module down; what is wrong afterwards, or nothing.
QString TeardownProblems()
{
    using namespace std::chrono_literals;
    std::chrono::steady_clock::duration took{};
    QStringList problems = TestKit::PoolStopProblems(TaskPool::Global(), [&took] {
        const auto start = std::chrono::steady_clock::now();
        WgtVendrel::Teardown();
        took = std::chrono::steady_clock::now() - start;
    });
    // The silent script update waits ten minutes here before its first
    // check; a teardown that waited for it would take that long.
    if (took > 30s)
        problems << "the teardown waited for the script update";
    if (WgtVendrel::Instance(nullptr))
        problems << "the module widget is still there";
    WgtVendrel::Teardown(); // the application's own call comes later
    return problems.join("; ");
}

TEST_F(WgtVendrelTest, TeardownStopsTheModulePoolsWhileTheApplicationExists)
{
    // The module cannot start again after its teardown: a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            VendrelTiming timing = VendrelTiming::Get();
            timing.pluginUpdateDelay = std::chrono::minutes(10);
            VendrelTiming::Set(timing);
            Module();
            const QString problems = TeardownProblems();
            std::fprintf(stderr, "%s\n", qPrintable(problems));
            std::_Exit(problems.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The first asset sync runs inside the sign-in, before the main page of a
// module whose tab was out of sight is made: the page, made by the sign-in,
// shows the customer and the tasks of that sync all the same.
TEST_F(WgtVendrelTest, MainPageMadeAfterTheSignInShowsWhatTheSessionReported)
{
    // The module is made once per process: one of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto first = VendrelTest::SyncReply(100);
            first.mutable_basic_asset()->set_is_dirty(true);
            first.mutable_basic_asset()->mutable_user_info()->set_nick_name("小明");
            auto* asset = first.mutable_task_asset();
            asset->set_is_dirty(true);
            auto* desc = asset->add_task_status_desc();
            desc->set_status(pb::TASK_MASTER_STATUS_COMPLETED);
            desc->set_desc("已完成");
            desc->set_is_completed(true);
            auto* task = asset->add_add_task_list();
            task->set_task_id("t1");
            task->set_scene_name("early.max");
            task->set_task_status(pb::TASK_MASTER_STATUS_COMPLETED);
            fake.Push("Login", VendrelTest::LoginReply("token-0123456789abcdef-rest"));
            fake.Push("FindRenderConfig", PagesTest::RenderConfig());
            fake.Push("SyncAsset", first);
            // Later passes change nothing: only the first one tells.
            fake.Set("SyncAsset", VendrelTest::SyncReply(100));

            QStringList problems;
            WgtVendrel* module = WgtVendrel::Instance(nullptr);
            if (module->findChild<WgtVendrelMain*>() != nullptr)
                problems << "the main page was made with the module";
            StyleController::Init();
            module->resize(1200, 720);
            module->show();
            module->findChild<QLineEdit*>("leUser")->setText("customer");
            module->findChild<QLineEdit*>("lePass")->setText("secret");
            module->findChild<QToolButton*>("btnLogin")->click();
            if (!VendrelTest::WaitFor([module] { return module->currentIndex() == 1; }))
                problems << "the sign-in did not show the main page";
            else {
                if (module->findChild<QLabel*>("labUserName")->text() != "小明")
                    problems << "the user bar has no customer";
                if (module->findChild<TabBar*>("appTypeBar")->Count() != PagesTest::AppTypeNames().size() + 1)
                    problems << "the app-type bar is not filled";
                auto* completed = module->findChild<WgtVendrelCompleted*>("wgtCompleted");
                if (completed->TaskTable()->rowCount() != 1)
                    problems << "the completed task is not listed";
            }
            std::fprintf(stderr, "%s\n", qPrintable(problems.join("; ")));
            std::fflush(stderr);
            std::_Exit(problems.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A task sent by a DCC before the main page is made is not lost: the page is
// made for it and lists the upload.
TEST_F(WgtVendrelTest, TaskSentBeforeTheMainPageIsListed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QStringList problems;
            WgtVendrel* module = WgtVendrel::Instance(nullptr);
            emit Controller::Instance()->SglUploadNewTask(pb::APP_TYPE_MAX, QDir::tempPath() + "/dcc-task", "");
            if (module->count() != 2)
                problems << "no main page for the task";
            else if (module->findChild<WgtVendrelUnderway*>("wgtUnderway")->Rows().size() != 1)
                problems << "the upload is not listed";
            std::fprintf(stderr, "%s\n", qPrintable(problems.join("; ")));
            std::fflush(stderr);
            std::_Exit(problems.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(WgtVendrelTest, LoginPageScreenshot)
{
    const QImage shot = TestKit::Screenshot(Module(), "VendrelLogin");
    EXPECT_EQ(shot.size(), Module()->size());
    EXPECT_EQ(shot.height(), 720);
    PagesTest::ExpectTopColour(shot, Module(), "btnLogin", PagesTest::Sheet::kBrand);
}

} // namespace
