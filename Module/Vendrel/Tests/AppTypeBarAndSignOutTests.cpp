// What a signed-in customer sees of the app-type bar when the service names
// only some types, and what the login form holds after "退出登录" or going
// offline.
#include <QApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <Utils/TabBar.h>

#include "Controller/Controller.h"
#include "Support/Screenshot.h"
#include "PagesTestKit.h"
#include "WgtVendrel.h"
#include "WgtVendrelMain.h"
#include "WgtVendrelUserDetail.h"

namespace {

class SignedInModule : public PagesTest::ModuleTest {
protected:
    TabBar* Tabs() { return Module()->findChild<WgtVendrelMain*>()->findChild<TabBar*>("appTypeBar"); }
    QToolButton* Tab(int index) { return Tabs()->findChild<QToolButton*>(QString("btnTab%1").arg(index)); }
};

TEST_F(SignedInModule, TypesTheServiceDoesNotNameHaveNoTab)
{
    // The service names 3ds Max to Blender only, as the sandbox does.
    bs::FindRenderConfigResp config = PagesTest::RenderConfig();
    while (config.software_type_list_size() > 4)
        config.mutable_software_type_list()->RemoveLast();
    Controller::Instance()->SetAppType(-1);
    LoginThroughForm(config);
    ASSERT_EQ(Tabs()->Count(), 9);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (int i = 0; i < 9; ++i) {
        ASSERT_NE(Tab(i), nullptr) << i;
        EXPECT_EQ(Tab(i)->isVisible(), i <= 4) << i;
    }

    // Right after "Blender" there is no tab to click.
    const QRect blender(Tab(4)->mapTo(Tabs(), QPoint(0, 0)), Tab(4)->size());
    const QPoint after(blender.right() + 40, blender.center().y());
    QWidget* there = Tabs()->childAt(after);
    EXPECT_EQ(qobject_cast<QToolButton*>(there), nullptr);
    if (there)
        QTest::mouseClick(there, Qt::LeftButton, {}, there->mapFrom(Tabs(), after));
    EXPECT_EQ(Controller::Instance()->GetAppType(), -1);
    EXPECT_EQ(Tabs()->CurrentIndex(), 0);
    // Where a hidden tab would be, the bar shows its own background, as at its far end.
    const QImage shot = TestKit::Screenshot(Module(), "VendrelMain-unnamed-types");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(TestKit::PixelOf(shot, Module(), Tabs(), after),
              TestKit::PixelOf(shot, Module(), Tabs(), QPoint(Tabs()->width() - 2, after.y())));

    // The map keeps every type: a stored type without a name still selects
    // its own (hidden) tab and stays the filter.
    Controller::Instance()->SetAppType(5);
    emit Controller::Instance()->SglLoginSucceed();
    EXPECT_EQ(Tabs()->CurrentIndex(), 6);
    EXPECT_EQ(Controller::Instance()->GetAppType(), 5);
    Controller::Instance()->SetAppType(-1);
}

TEST_F(SignedInModule, SigningOutLeavesNoPasswordInTheForm)
{
    LoginThroughForm();
    WgtVendrelUserDetail detail(Module());
    detail.findChild<QToolButton*>("btnLogout")->click();
    ASSERT_EQ(Module()->currentIndex(), 0);
    EXPECT_TRUE(Module()->findChild<QLineEdit*>("lePass")->text().isEmpty());
    EXPECT_EQ(Module()->findChild<QLineEdit*>("leUser")->text(), "customer") << "the account stays";
}

// The service ends the session: the module goes back to the login page, and
// the password goes with the account as it does when the user signs out.
TEST_F(SignedInModule, GoingOfflineLeavesNoPasswordInTheForm)
{
    LoginThroughForm();
    bs::SyncAssetResp ended;
    ended.mutable_basic()->set_ok(false);
    ended.mutable_basic()->set_msg("登录已过期");
    fake.Set("SyncAsset", ended);
    ASSERT_TRUE(VendrelTest::WaitFor([this] { return Module()->currentIndex() == 0; }));
    EXPECT_TRUE(Module()->findChild<QLineEdit*>("lePass")->text().isEmpty());
    EXPECT_EQ(Module()->findChild<QLineEdit*>("leUser")->text(), "customer") << "the account stays";
}

} // namespace
