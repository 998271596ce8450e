// The module widget: one per process, its pages and the session signals.
#include <QTest>
#include <QWidget>

#include <Platform/RegistryStore.h>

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

TEST_F(WgtVendrelTest, LoginPageScreenshot)
{
    PagesTest::SaveScreenshot(Module(), "VendrelLogin");
}

} // namespace
