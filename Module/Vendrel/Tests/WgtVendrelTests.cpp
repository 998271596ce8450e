// The module widget: one per process, its pages and the session signals.
#include <QTest>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "Support/PoolStop.h"

#include <Platform/RegistryStore.h>

#include "Common/VendrelTiming.h"
#include "Controller/Controller.h"
#include "PagesTestKit.h"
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

TEST_F(WgtVendrelTest, LoginPageScreenshot)
{
    const QImage shot = TestKit::Screenshot(Module(), "VendrelLogin");
    EXPECT_EQ(shot.size(), Module()->size());
    EXPECT_EQ(shot.height(), 720);
    PagesTest::ExpectTopColour(shot, Module(), "btnLogin", PagesTest::Sheet::kBrand);
}

} // namespace
