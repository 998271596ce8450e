// The main page: app-type tabs after login, drops, menu, new uploads, the
// customer-service pop-up and the tutorial link.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QUrl>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <Utils/MenuBar.h>
#include <Utils/Settings.h>
#include <Utils/TabBar.h>

#include "Controller/Controller.h"
#include "ModalDriver/DropFiles.h"
#include "PagesTestKit.h"
#include "Support/NoOpener.h"
#include "Session/WebSite.h"
#include "WgtVendrel.h"
#include "WgtVendrelCustomer.h"
#include "WgtVendrelMain.h"
#include "TaskLists/WgtVendrelUnderway.h"

namespace {

// Drives the module's main page through its child widgets, found by object name, and through
// signals sent by the controller. Three things have to stay in step: the app-type tab, the
// controller's app type and the page shown in the stack. Tab 0 stands for all types and goes with
// type -1; the other tabs checked here sit one above their type number. Menu changes, drops and
// new uploads move the stack, and error boxes are read back from the sink instead of being shown
// to a user.
class WgtVendrelMainTest : public PagesTest::ModuleTest {
protected:
    // Looked up afresh on each call, so no test keeps a pointer to a page that has been replaced.
    WgtVendrelMain* Main() { return Module()->findChild<WgtVendrelMain*>(); }
    TabBar* Tabs() { return Main()->findChild<TabBar*>("appTypeBar"); }
    QStackedWidget* Pages() { return Main()->findChild<QStackedWidget*>("stackedWidget"); }

    void Drop(const QStringList& paths) { EXPECT_TRUE(TestKit::DropFiles(Main(), paths)); }
};

TEST_F(WgtVendrelMainTest, LoginBuildsTheAppTypeTabs)
{
    LoginThroughForm();
    TabBar* tabs = Tabs();
    ASSERT_EQ(tabs->Count(), 9);
    EXPECT_EQ(tabs->ItemText(0), "全部");
    // Service types start at 0 and tab 0 is taken, so type i is found at tab i + 1.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(tabs->ItemText(i + 1), PagesTest::AppTypeNames()[i]);
    EXPECT_EQ(tabs->CurrentIndex(), 0);
    EXPECT_EQ(Controller::Instance()->GetAppType(), -1);
    EXPECT_EQ(Pages()->currentIndex(), 0);
    const QImage shot = TestKit::Screenshot(Module(), "VendrelMain");
    EXPECT_EQ(shot.size(), Module()->size());
    EXPECT_EQ(shot.height(), 720);
    // The current tab's underline and the recharge button wear the sheet.
    QWidget* current = tabs->findChildren<QAbstractButton*>().value(0);
    // Falls back to the first button if none is checked; with no buttons at all the pointer stays
    // null and the assertion below stops the test before it is used.
    for (QAbstractButton* tab : tabs->findChildren<QAbstractButton*>())
        current = tab->isChecked() ? tab : current;
    ASSERT_NE(current, nullptr);
    // The sample is taken at mid-width, two pixels up from the bottom edge, where the underline is
    // drawn and the tab's text is not.
    EXPECT_EQ(TestKit::PixelOf(shot, Module(), current, {current->width() / 2, current->height() - 2}).name(),
              PagesTest::Sheet::kBrand.name());
    PagesTest::ExpectTopColour(shot, Module(), "btnRecharge", PagesTest::Sheet::kRecharge);
}

TEST_F(WgtVendrelMainTest, StoredAppTypeSelectsItsTab)
{
    // Type 3 has a tab and lands on 3 + 1 = 4. Type 42 has none, so both the tab and the
    // controller fall back to all, 0 and -1.
    const struct {
        QString stored;
        int tab;
        int appType;
    } cases[] = {{"3", 4, 3}, {"42", 0, -1}};
    Module();
    for (const auto& c : cases) {
        Settings::Instance()->Set("Vendrel", "AppType", c.stored);
        // The hub restores the type when it is made; here it is made already.
        Controller::Instance()->SetAppType(c.stored.toInt());
        // The stored value and the controller's type are both set before this signal, because the
        // tabs are built and selected in response to it.
        emit Controller::Instance()->SglLoginSucceed();
        EXPECT_EQ(Tabs()->CurrentIndex(), c.tab) << c.stored.toStdString();
        EXPECT_EQ(Controller::Instance()->GetAppType(), c.appType) << c.stored.toStdString();
    }
    // The opposite direction: choosing tab 2 sets the controller to type 2 - 1 = 1.
    Tabs()->SlotSetCurrent(2);
    EXPECT_EQ(Controller::Instance()->GetAppType(), 1);
}

TEST_F(WgtVendrelMainTest, SceneFilesOfADrop)
{
    // The list appears word for word in the error text, so a new scene type, or a new order of the
    // types, has to be repeated here.
    const QString all = ".max,.c4d,.mb,.ma,.blend,.uproject,.hip,.hiplc,.hipnc,.vantage";
    const struct {
        QStringList paths;
        QString rejected; // empty: accepted
    } cases[] = {
        {{"/s/scene.MAX"}, "/s/scene.MAX"}, {{"/s/a.max", "/s/b.txt"}, "/s/b.txt"}, {{"/s/shot.final.max"}, ""},
        {{"/s/noext"}, "/s/noext"},         {{"/s/a.hipnc", "/s/b.vantage"}, ""},
    };
    // Suffixes are compared with case, so scene.MAX is refused, and only the last one counts, so
    // shot.final.max passes. One bad path refuses the whole list, and the error names that path,
    // not the good ones beside it.
    for (const auto& c : cases) {
        const auto files = WgtVendrelMain::SceneFiles(c.paths);
        if (c.rejected.isEmpty()) {
            ASSERT_TRUE(files) << c.paths.join(' ').toStdString();
            EXPECT_EQ(*files, c.paths);
        } else {
            ASSERT_FALSE(files) << c.paths.join(' ').toStdString();
            EXPECT_EQ(files.error(),
                      QString("不能提交该文件%1。\n\n当前支持提交的文件类型如下:\n%2\n\n请选择支持的文件提交。")
                          .arg(c.rejected, all));
        }
    }
}

TEST_F(WgtVendrelMainTest, DropsGoToTheAnalysisPageOrAreRefusedWhole)
{
    Module()->setCurrentIndex(1);
    Drop({"/s/a.max", "/s/b.txt"});
    // The drop's work is queued and not done inside the drop event, so the queue must run before
    // the error box can be read.
    QApplication::processEvents();
    const auto errors = sink->Shown(MessageBoxSink::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].title, "提交失败");
    // a.max on its own would have been accepted; the page staying at 0 shows that it was not
    // submitted without b.txt.
    EXPECT_EQ(Pages()->currentIndex(), 0);

    Drop({"/s/shot.final.max"});
    EXPECT_EQ(Pages()->currentIndex(), 0) << "submitted after the drop returned";
    // Page 3 is the analysis page, and the menu has to follow the stack there.
    EXPECT_TRUE(VendrelTest::WaitFor([this] { return Pages()->currentIndex() == 3; }));
    EXPECT_EQ(Main()->findChild<MenuBar*>("menuBar")->CurrentIndex(), 3);
    // The analysis page asks the service for node types; signed out, it
    // reports that failure, and the drop itself raised no second error.
    EXPECT_TRUE(VendrelTest::WaitFor([this] { return sink->Shown(MessageBoxSink::Kind::Error).size() == 2; }));
    const auto after = sink->Shown(MessageBoxSink::Kind::Error);
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[1].title, "获取可用机型列表失败");
}

TEST_F(WgtVendrelMainTest, SettingsMenuHidesTheTabBar)
{
    Module();
    auto* menu = Main()->findChild<MenuBar*>("menuBar");
    for (int index = 0; index < 6; ++index) {
        // The signal is sent directly, so this tests the page's reaction to the menu and not the
        // menu's own clicking.
        emit menu->SglChanged(index);
        EXPECT_EQ(Pages()->currentIndex(), index);
        // Hidden only for the settings at index 5; isHidden reads the widget's own flag, so it
        // works even while the window is not on screen.
        EXPECT_EQ(Tabs()->isHidden(), index == 5) << index;
    }
    EXPECT_EQ(Pages()->currentWidget()->objectName(), "wgtSettings");
    const QStringList names = {"wgtUnderway", "wgtCompleted", "wgtDeleted", "wgtAnalysis", "wgtRenderEnv"};
    // The stack is indexed by menu position, so the order of its pages is part of the contract
    // between the two.
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(Pages()->widget(i)->objectName(), names[i]);
    Module()->setCurrentIndex(1);
    const QImage shot = TestKit::Screenshot(Module(), "VendrelSettings");
    EXPECT_EQ(shot.size(), Module()->size());
    EXPECT_EQ(shot.height(), 720);
    PagesTest::ExpectTopColour(shot, Module(), "btnRecharge", PagesTest::Sheet::kRecharge);
    PagesTest::ExpectColourAt(shot, Module(), "wgtSetup", {20, -20}, PagesTest::Sheet::kBackground);
    // The page's tool buttons are framed in the hover green, not bare text.
    PagesTest::ExpectColourAt(shot, Module(), "btnAutoFix", {0, 12}, QColor("#169556"));
}

TEST_F(WgtVendrelMainTest, NewUploadKeepsAllOrSwitchesTheFilter)
{
    Module();
    emit Controller::Instance()->SglLoginSucceed();
    // Starts from the analysis page so that the return to page 0 is a visible effect of the
    // upload.
    Main()->SlotChangeMenu(3);
    // Folders in this test's own temporary folder: the uploads they start
    // may still work in them when the test ends.
    const QString first = QDir::tempPath() + "/vendrel_x";
    const QString second = QDir::tempPath() + "/vendrel_y";
    // With all types selected a Houdini upload is already visible, so the filter must stay as it
    // is.
    emit Controller::Instance()->SglUploadNewTask(pb::APP_TYPE_HOUDINI, first, "");
    EXPECT_EQ(Pages()->currentIndex(), 0);
    // The underway page took the folder as its first row.
    const auto* underway = Main()->findChild<WgtVendrelUnderway*>("wgtUnderway");
    ASSERT_NE(underway, nullptr);
    // Guards the call to first() below, which must not be made on an empty list.
    ASSERT_FALSE(underway->Rows().isEmpty());
    EXPECT_EQ(underway->Rows().first()->upload->Snapshot().tmpDir, first);
    EXPECT_EQ(Controller::Instance()->GetAppType(), -1);
    EXPECT_EQ(Tabs()->CurrentIndex(), 0);

    Tabs()->SlotSetCurrent(3); // Maya
    // The Maya filter would hide a Houdini upload, so the filter moves to type 6, which is tab 6 +
    // 1 = 7.
    emit Controller::Instance()->SglUploadNewTask(pb::APP_TYPE_HOUDINI, second, "");
    EXPECT_EQ(Controller::Instance()->GetAppType(), 6);
    EXPECT_EQ(Tabs()->CurrentIndex(), 7);
}

TEST_F(WgtVendrelMainTest, EachCustomerPopUpGoesWhenClosed)
{
    Module();
    emit Controller::Instance()->SglLoginSucceed();
    auto* button = Main()->findChild<QToolButton*>("btnCustomer");
    button->click();
    auto popups = Main()->findChildren<WgtVendrelCustomer*>();
    ASSERT_EQ(popups.size(), 1);
    WgtVendrelCustomer* popup = popups[0];
    EXPECT_TRUE(popup->isVisible());
    const QPoint at = button->mapToGlobal(QPoint(0, 0));
    // Centred below the button. A button at x 800, 40 wide, with a pop-up 200 wide gives 800 + 20
    // - 100 = 720; the top edge touches the button's bottom.
    EXPECT_EQ(popup->pos(), QPoint(at.x() + button->width() / 2 - popup->width() / 2, at.y() + button->height()));
    EXPECT_EQ(popup->GetPos(), WgtTool::DropDown);
    const QImage shot = TestKit::Screenshot(popup, "VendrelCustomer");
    EXPECT_EQ(shot.size(), popup->size());
    // The pop-up's card takes its colour from the base sheet.
    EXPECT_EQ(popup->property("backgroundColor").value<QColor>(), PagesTest::Sheet::kBackground);
    EXPECT_EQ(shot.pixelColor(popup->width() / 2, popup->height() - 20).name(), PagesTest::Sheet::kBackground.name());

    // The guard turns null when the object is destroyed, so deletion can be observed without
    // touching the raw pointer, which is dangling by then.
    QPointer<QObject> guard(popup);
    popup->close();
    EXPECT_TRUE(PagesTest::WaitDeleted(guard));
    button->click();
    // A count of one shows both that the second click made a pop-up and that the closed one is no
    // longer a child of the page.
    EXPECT_EQ(Main()->findChildren<WgtVendrelCustomer*>().size(), 1);
}

TEST_F(WgtVendrelMainTest, TutorialOpensTheHelpPage)
{
    Settings::Instance()->Set("Vendrel", WebSite::kWebHost, "www.site.test");
    // Has to exist before the click, since it collects the addresses the page asks to open.
    PagesTest::LinkCatcher links;
    Module();
    Main()->findChild<QToolButton*>("btnTutorial")->click();
    ASSERT_EQ(links.urls.size(), 1);
    EXPECT_EQ(links.urls[0], QUrl("https://www.site.test/help.html"));
}

TEST_F(WgtVendrelMainTest, TutorialWithoutABrowserSaysWhichPageFailed)
{
    Settings::Instance()->Set("Vendrel", WebSite::kWebHost, "www.site.test");
    // In force for the rest of the test, so opening the link fails and the page has to report the
    // address for the user to open by hand.
    TestKit::NoOpener noOpener;
    Module();
    Main()->findChild<QToolButton*>("btnTutorial")->click();
    const auto errors = sink->Shown(MessageBoxSink::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].text.contains("https://www.site.test/help.html")) << errors[0].text.toStdString();
}

} // namespace
