// The module widget, the main page, the login page and the user bar, signed
// in against the fake service; screenshots under build/screenshots/.
#include <cstdio>

#include <QBuffer>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <Utils/MenuBar.h>
#include <Utils/MessageBoxSink.h>
#include <Utils/Settings.h>
#include <Utils/WgtUserIcon.h>

#include <StyleController.h>

#include "Controller.h"
#include "HttpServer.h"
#include "Main/LogCapture.h"
#include "Support/ApplicationEnd.h"
#include "Support/NoOpener.h"
#include "Support/Screenshot.h"
#include "Support/TextFit.h"
#include "PalumoTestKit.h"
#include "ServiceSettings.h"
#include "WgtPalumo.h"
#include "WgtPalumoLogin.h"
#include "WgtPalumoMain.h"
#include "WgtPalumoUserBar.h"
#include "WgtPalumoUserDetail.h"

namespace PalumoTest {
namespace {

using Kind = MessageBoxSink::Kind;

// Builds the module widget on top of the service fixture and drives it as a user would, through
// page callbacks, emitted signals and clicks. SetUp builds the pages and looks up the widgets by
// object name; SignInThroughThePage then takes a test from the login page, index 0, to the main
// page, index 1. Checks read the widgets, the Controller, the fake service's recorded calls and
// the message boxes caught by sink. Work done by the sync loop or by downloads ends in other
// threads, so those tests poll with WaitFor before they check.
class WgtPalumoShell : public PalumoTest {
protected:
    void SetUp() override
    {
        PalumoTest::SetUp();
        palumo = WgtPalumo::Instance(nullptr);
        // As the host does after its first picture, before any sign-in.
        palumo->BuildPages();
        // ExpectScreenshot compares the picture with this size, so the two must change together.
        palumo->resize(1200, 760);
        // The main page exists only after BuildPages, so a lookup before it would find nothing.
        main = palumo->findChild<WgtPalumoMain*>();
        login = palumo->findChild<WgtPalumoLogin*>();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use these
        // pointers unchecked.
        ASSERT_NE(main, nullptr);
        ASSERT_NE(login, nullptr);
        region = main->findChild<QComboBox*>("cbRegion");
        menu = main->findChild<MenuBar*>("menuBar");
        pages = main->findChild<QStackedWidget*>("stackedWidget");
        bar = main->findChild<WgtPalumoUserBar*>("wgtUserBar");
        ASSERT_TRUE(region && menu && pages && bar);
    }
    // Signs in through the login page's password callback and its success signal.
    void SignInThroughThePage(const pb::SignInResp& reply = SignInReply())
    {
        fake.Push("SignIn", reply);
        // The callback makes the service call and returns its outcome but does not turn the page.
        // The module does that on SglLoginSucceed, which the test emits in the page's place.
        ASSERT_TRUE(login->GetArguments().login("13800000000", "pw").has_value());
        emit login->SglLoginSucceed();
        QCoreApplication::processEvents();
    }
    // Dresses the module with its sheet, saves it as
    // build/screenshots/<name>.png and checks that the picture is of the
    // module's size and that the sheet's teal reached `painted`, a button the
    // sheet alone fills.
    void ExpectScreenshot(const QString& name, QWidget* painted)
    {
        // The sheet has to be applied before the picture is taken, or the button would not have
        // its teal yet.
        StyleController::ChangeStyleSheet();
        palumo->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(palumo));
        const QImage shot = TestKit::Screenshot(palumo, name);
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.size(), QSize(1200, 760));
        ASSERT_NE(painted, nullptr);
        // A hidden button leaves no pixels of its own in the picture, so the colour check would
        // read something else.
        ASSERT_TRUE(painted->isVisible()) << painted->objectName().toStdString();
        EXPECT_EQ(TestKit::TopOf(shot, palumo, painted, 4), QColor("#009284")) << painted->objectName().toStdString();
    }
    // A widget of the bar's own form (the pop-up, also its child, has the same names).
    template <class W>
    W* BarPart(const char* name) const
    {
        // Searches in two steps: the direct-children option picks the bar's own background and
        // passes over the pop-up's, and only below it is the name looked up. A single recursive
        // search could return the pop-up's label. The form must keep wgtBackground as a direct
        // child.
        return bar->findChild<QWidget*>("wgtBackground", Qt::FindDirectChildrenOnly)->findChild<W*>(name);
    }
    WgtUserIcon* BarIcon() const { return BarPart<WgtUserIcon>("wgtUserIcon"); }

    MessageBoxSink sink;
    WgtPalumo* palumo = nullptr;
    WgtPalumoMain* main = nullptr;
    WgtPalumoLogin* login = nullptr;
    QComboBox* region = nullptr;
    MenuBar* menu = nullptr;
    QStackedWidget* pages = nullptr;
    WgtPalumoUserBar* bar = nullptr;
};

TEST_F(WgtPalumoShell, InstanceKeepsItsFirstParentAndStartsOnTheLoginPage)
{
    // A widget deletes its children, so had the module moved under this one, it would be destroyed
    // at the end of the test.
    QWidget other;
    EXPECT_EQ(WgtPalumo::Instance(&other), palumo);
    EXPECT_EQ(palumo->parentWidget(), nullptr);
    EXPECT_EQ(palumo->count(), 2);
    EXPECT_EQ(palumo->currentIndex(), 0);
    EXPECT_EQ(Controller::Instance()->mainWidget, palumo);
    EXPECT_EQ(fake.Calls().size(), 0u) << "building the widget calls nothing";
    const auto arguments = login->GetArguments();
    EXPECT_EQ(arguments.appName, "Palumo");
    EXPECT_EQ(arguments.logo, ":/Image/Palumo/LogoBanner.png");
    // Only the scheme and the path are fixed; the host comes from the settings.
    EXPECT_TRUE(arguments.registerUrl.startsWith("https://") &&
                arguments.registerUrl.endsWith("/user/account/signup.html"));
    EXPECT_EQ(pages->count(), 3);
    // Page order and menu rows share one index: 0 is the node list, 1 the net disk, 2 the images.
    // The tests below rely on these numbers.
    const QStringList names = {"wgtNodeList", "wgtNetDisk", "wgtImage"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pages->widget(i)->objectName(), names[i]);
    EXPECT_EQ(menu->GetView()->count(), 3);
    EXPECT_EQ(menu->GetView()->item(1)->text(), "网盘");
    ExpectScreenshot("PalumoLogin", login->findChild<QWidget*>("btnLogin"));
}

TEST_F(WgtPalumoShell, SignInFillsTheChooserAndAnnouncesTheRegionOnce)
{
    QSignalSpy announced(Controller::Instance(), &Controller::SglRegionChanged);
    SignInThroughThePage();
    EXPECT_EQ(palumo->currentIndex(), 1);
    // Filling a combo box can change its current index along the way; listeners must still hear of
    // one region, not of each step.
    EXPECT_EQ(announced.count(), 1);
    // The first area of the reply becomes the current region.
    EXPECT_EQ(Controller::Instance()->region, 31);
    ASSERT_EQ(region->count(), 2);
    EXPECT_EQ(region->itemText(0), "上海");
    // Each item carries its region number as user data, which links a row to Controller's region:
    // row 0 is 31, row 1 is 1.
    EXPECT_EQ(region->itemData(1, Qt::UserRole).toInt(), 1);
    // isVisibleTo asks whether the chooser would show if the main page did, so the answer does not
    // depend on the window being open.
    EXPECT_FALSE(region->isVisibleTo(main)) << "hidden on the node list";
    EXPECT_EQ(BarPart<QLabel>("labUserName")->text(), "Ann");
    EXPECT_EQ(BarPart<QLabel>("labBalance")->text(), "余额：12.5");
    ExpectScreenshot("PalumoMain", BarPart<QWidget>("btnRecharge"));

    menu->SlotSetCurrent(1);
    // The test sends the menu's signal itself; it is what turns the page.
    emit menu->SglChanged(1);
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_TRUE(region->isVisibleTo(main));

    // Choosing a row sets the region and announces it, which makes the second announcement. The
    // SetRegion calls below test the opposite direction, from Controller to the chooser.
    region->setCurrentIndex(1);
    EXPECT_EQ(Controller::Instance()->region, 1);
    EXPECT_EQ(announced.count(), 2);

    Controller::Instance()->SetRegion(40);
    EXPECT_EQ(region->currentIndex(), 1) << "a region no item carries leaves the chooser";
    Controller::Instance()->SetRegion(31);
    EXPECT_EQ(region->currentIndex(), 0);

    // Signing in again when the first area is already current still announces once.
    session->StopSyncAsset();
    // Drops the announcements counted so far, so that the 1 below belongs to the second sign-in
    // alone. Region 31 is already current at this point, so a change of row cannot be relied on to
    // trigger the signal.
    announced.clear();
    SignInThroughThePage();
    EXPECT_EQ(announced.count(), 1);
}

TEST_F(WgtPalumoShell, ImageCreatedShowsTheImagesPage)
{
    SignInThroughThePage();
    // Starts from the net disk, so that reaching page 2 can only be the work of SglImageCreated.
    menu->SlotSetCurrent(1);
    emit menu->SglChanged(1);
    emit Controller::Instance()->SglImageCreated(pb::ALIYUN_SHANGHAI);
    EXPECT_EQ(pages->currentIndex(), 2);
    EXPECT_EQ(menu->CurrentIndex(), 2);
    EXPECT_TRUE(region->isVisibleTo(main));
}

TEST_F(WgtPalumoShell, InternalUserSeesTheNetDiskAlone)
{
    // Must be set before the sign-in, which decides both the visible pages and whether a loop
    // starts.
    Controller::Instance()->internalUser = true;
    QSignalSpy announced(Controller::Instance(), &Controller::SglRegionChanged);
    SignInThroughThePage();
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_TRUE(pages->currentWidget()->inherits("WgtPalumoNetDisk"));
    // The other rows are hidden, not removed, so the net disk keeps index 1 in the menu and in the
    // page stack.
    EXPECT_TRUE(menu->GetView()->isRowHidden(0));
    EXPECT_FALSE(menu->GetView()->isRowHidden(1));
    EXPECT_TRUE(menu->GetView()->isRowHidden(2));
    EXPECT_FALSE(region->isVisibleTo(main));
    EXPECT_FALSE(bar->isVisibleTo(main));
    // The region is still announced although its chooser is hidden, since the net disk page needs
    // one as well.
    EXPECT_EQ(announced.count(), 1);
    // A wake-up finds no loop: no thread of it runs that could call later.
    session->SyncAssetNow();
    EXPECT_TRUE(WaitFor([]() { return !TestKit::Threads().values().contains("PalumoSync"); }))
        << "a loop runs (a thread of an earlier one would leave at once)";
    EXPECT_EQ(fake.CallCount("ClientAsset"), 0u);
}

TEST_F(WgtPalumoShell, OfflineShowsTheBoxAndTheLoginPage)
{
    SignInThroughThePage();
    // UNAUTHENTICATED ends the session at the first failure, and its status text becomes the text
    // of the box.
    fake.Push("ClientAsset", FakePalumo::Reply::Error(grpc::StatusCode::UNAUTHENTICATED, "登录已过期"));
    session->SyncAssetNow();
    // The loop notices the failure in its own thread, so the page turns some time after
    // SyncAssetNow has returned.
    ASSERT_TRUE(WaitFor([&]() { return palumo->currentIndex() == 0; }));
    const auto errors = sink.Shown(Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].title, "请重新登录");
    EXPECT_EQ(errors[0].text, "登录已过期");
}

TEST_F(WgtPalumoShell, LogoutStopsTheLoopAndShowsTheLoginPage)
{
    SignInThroughThePage();
    emit Controller::Instance()->SglLogout();
    // Checked with no wait: the logout is complete when emit returns, with the loop stopped and
    // the user id cleared.
    EXPECT_EQ(palumo->currentIndex(), 0);
    EXPECT_EQ(session->GetUserId(), -1);
    EXPECT_EQ(sink.Shown(Kind::Wait).size(), 1);
}

TEST(WgtPalumoUserBarText, BalanceTexts)
{
    // The number is written with up to six significant digits and no trailing zeros, so 100.0
    // reads 100 and 1234567 is rounded to 1.23457e+06.
    const std::vector<std::pair<float, QString>> cases = {
        {12.5f, "余额：12.5"}, {100.0f, "余额：100"}, {1234567.0f, "余额：1.23457e+06"}, {-3.0f, "余额：-3"}};
    for (const auto& [balance, text] : cases)
        EXPECT_EQ(WgtPalumoUserBar::BalanceText(balance), text);
}

QByteArray Png(QColor color)
{
    // The format has no alpha and PNG is lossless, so a decoded pixel equals the fill colour
    // exactly and can be compared with ==.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::shared_ptr<pb::UserInfo> User(const QString& avatar)
{
    auto user = std::make_shared<pb::UserInfo>();
    user->set_nickname("Ann");
    user->set_avatar(avatar.toStdString());
    return user;
}

TEST_F(WgtPalumoShell, AvatarRules)
{
    TestKit::LogCapture log;
    TestKit::HttpServer web;
    ASSERT_TRUE(web.Start());
    web.Route("GET", "/red.png", TestKit::HttpReply::Text(200, Png(Qt::red)));
    TestKit::HttpReply slow = TestKit::HttpReply::Text(200, Png(Qt::blue));
    // The server keeps this reply back until Release("slow"), which lets the test choose which
    // download ends last.
    slow.hold = "slow";
    web.Route("GET", "/slow.png", slow);
    // The request itself succeeds with status 200, so this route tests a body that does not
    // decode, not a failed download.
    web.Route("GET", "/text", TestKit::HttpReply::Text(200, "not an image"));
    auto* controller = Controller::Instance();
    // Without an image it returns an invalid colour, which equals neither red nor blue, so polling
    // can start before the first avatar arrives.
    auto pixel = [this]() { return BarIcon()->image.isNull() ? QColor() : BarIcon()->image.pixelColor(0, 0); };
    // Every download started so far, but the `held` ones the server holds,
    // has ended and its result reached the bar: the pool runs only the held
    // ones, and a call queued to the bar now comes after the results.
    auto downloadsDone = [this](int held = 0) {
        // An idle pool alone is not enough: a worker may have ended while its result still waits
        // in the bar's event queue. The second step below covers that gap.
        if (!WaitFor([held]() { return QThreadPool::globalInstance()->activeThreadCount() == held; }))
            return false;
        bool delivered = false;
        QMetaObject::invokeMethod(
            bar, [&]() { delivered = true; }, Qt::QueuedConnection);
        return WaitFor([&]() { return delivered; });
    };

    emit controller->SglUserChanged(User(web.Url("/red.png")));
    ASSERT_TRUE(WaitFor([&]() { return pixel() == QColor(Qt::red); }));
    emit controller->SglUserChanged(User(web.Url("/red.png")));
    // Waits before counting, because a second fetch still on its way would be missed and the count
    // of 1 would prove nothing.
    ASSERT_TRUE(downloadsDone());
    EXPECT_EQ(web.RequestCount("/red.png"), 1) << "an unchanged address is not fetched again";

    emit controller->SglUserChanged(User(""));
    // An empty address clears the icon at once, without a download. It also replaces the
    // remembered address, so the same URL is fetched again next and its count goes from 1 to 2.
    EXPECT_TRUE(BarIcon()->image.isNull());
    emit controller->SglUserChanged(User(web.Url("/red.png")));
    ASSERT_TRUE(WaitFor([&]() { return web.RequestCount("/red.png") == 2 && pixel() == QColor(Qt::red); }));

    // An older download that ends last does not replace the newer avatar:
    // the older one is held until the newer one has been shown.
    emit controller->SglUserChanged(User(web.Url("/slow.png")));
    // The slow request must have reached the server before the newer one starts, or the older
    // download might not be the one that is held.
    ASSERT_TRUE(WaitFor([&]() { return web.HeldCount("slow") == 1; }));
    emit controller->SglUserChanged(User(web.Url("/red.png")));
    ASSERT_TRUE(WaitFor([&]() { return web.ReplyCount("/red.png") == 3; }));
    // One worker is still busy with the held reply, so the pool settles at 1 and not at 0.
    ASSERT_TRUE(downloadsDone(1));
    EXPECT_EQ(pixel(), QColor(Qt::red));
    web.Release("slow");
    ASSERT_TRUE(WaitFor([&]() { return web.ReplyCount("/slow.png") == 1; }));
    ASSERT_TRUE(downloadsDone());
    // The blue picture has arrived by now and must have been dropped, as its address is no longer
    // the current one.
    EXPECT_EQ(pixel(), QColor(Qt::red));

    emit controller->SglUserChanged(User(web.Url("/text")));
    ASSERT_TRUE(WaitFor([&]() { return web.RequestCount("/text") == 1; }));
    ASSERT_TRUE(downloadsDone());
    // The red avatar goes away when its successor cannot be decoded, and this is not logged as an
    // error.
    EXPECT_TRUE(BarIcon()->image.isNull());
    EXPECT_TRUE(log.Messages(google::GLOG_ERROR).empty());
}

} // namespace
} // namespace PalumoTest

namespace PalumoTest {
namespace {

TEST_F(WgtPalumoShell, LoginCallbacksPassTheServiceTexts)
{
    pb::SignInResp refused;
    refused.mutable_basic()->set_msg("密码错误");
    fake.Push("SignIn", refused);
    const auto result = login->GetArguments().login("手机", "密码");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "密码错误");
    const auto sent = fake.Calls("SignIn")[0].As<pb::SignInReq>();
    EXPECT_EQ(QString::fromStdString(sent.mobile()), "手机");
    EXPECT_EQ(QString::fromStdString(sent.password()), "密码");

    // A pushed reply serves one call, so the second attempt needs its own.
    fake.Push("SignIn", refused);
    QString error;
    // This callback reports through a bool and an output string, while the password one returns
    // the error in its result; both must carry the same service text.
    EXPECT_FALSE(login->GetArguments().openIdLogin(error, "开放"));
    EXPECT_EQ(error, "密码错误");
    const auto byOpenId = fake.Calls("SignIn")[1].As<pb::SignInReq>();
    EXPECT_EQ(QString::fromStdString(byOpenId.wechatopenid()), "开放");
    EXPECT_TRUE(byOpenId.mobile().empty() && byOpenId.password().empty());
    EXPECT_EQ(palumo->currentIndex(), 0);
}

TEST_F(WgtPalumoShell, ARefusedPortReadsAsASentenceWithTheRawTextInTheLog)
{
    SetServicePort(ClosedPort());
    const QString sentence = "请求服务器失败: 无法连接服务器，请检查网络连接后重试。";
    {
        // The inner scope ends the first capture before the second begins. With one shared log,
        // the line from the password attempt would satisfy the check for the open-id attempt too.
        TestKit::LogCapture log;
        const auto result = login->GetArguments().login("13800000000", "pw");
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), sentence);
        EXPECT_TRUE(log.Contains("Connection refused")) << "the raw text goes to the log";
    }
    TestKit::LogCapture log;
    QString error;
    EXPECT_FALSE(login->GetArguments().openIdLogin(error, "open-id"));
    EXPECT_EQ(error, sentence);
    EXPECT_TRUE(log.Contains("Connection refused")) << "the raw text goes to the log";
}

TEST_F(WgtPalumoShell, APressOnTheRegionTextOpensTheList)
{
    SignInThroughThePage();
    menu->SlotSetCurrent(1);
    emit menu->SglChanged(1);
    palumo->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(palumo));
    ASSERT_TRUE(region->isVisible());
    // Clicks the middle of the text field and not the arrow, which would open the list by itself.
    QTest::mouseClick(region->lineEdit(), Qt::LeftButton, Qt::NoModifier, region->lineEdit()->rect().center());
    EXPECT_TRUE(TestKit::WaitFor([&] { return region->view()->isVisible(); })) << "the list opens, as from the arrow";
    // Closes the list so that an open pop-up does not outlive the test.
    region->hidePopup();
}

TEST_F(WgtPalumoShell, LoginLinksOpenTheWebSiteSetWhenClicked)
{
    // The page was built in SetUp; the site changes afterwards.
    Settings::Instance()->Set(ServiceSettings::kGroup, ServiceSettings::kWebSite, "https://www.new.test");
    // With opening blocked, the page falls back to an error box that contains the address, and
    // that is where the test can read it. The new host shows that the address is built at the
    // click, not when the page was made.
    TestKit::NoOpener noOpener;
    login->findChild<QToolButton*>("btnRegister")->click();
    const auto errors = sink.Shown(Kind::Error);
    ASSERT_EQ(errors.size(), 1) << "no browser: the page says so";
    EXPECT_TRUE(errors[0].text.contains("https://www.new.test/user/account/signup.html"))
        << errors[0].text.toStdString();
}

TEST_F(WgtPalumoShell, UserDetailFollowsTheAvatarAndSignsOut)
{
    SignInThroughThePage();
    palumo->show();
    auto* detail = bar->findChild<WgtPalumoUserDetail*>();
    ASSERT_NE(detail, nullptr);
    // Stands for the mouse entering the avatar.
    emit BarIcon()->SglEnter();
    EXPECT_TRUE(detail->isVisible());
    EXPECT_EQ(detail->findChild<QLabel*>("labUserName")->text(), "Ann");
    EXPECT_EQ(detail->findChild<QLabel*>("labBalance")->text(), "余额：12.5");
    // The sheet can change fonts and spacing, so it is applied before the texts are measured.
    StyleController::ChangeStyleSheet();
    TestKit::ExpectTextsFit(detail, "user detail");

    QSignalSpy logout(Controller::Instance(), &Controller::SglLogout);
    detail->findChild<QToolButton*>("btnLogout")->click();
    EXPECT_EQ(logout.count(), 1);
    EXPECT_FALSE(detail->isVisible());
    EXPECT_EQ(palumo->currentIndex(), 0);
}

// Derives straight from PalumoTest, because the shell fixture's SetUp would already build the main
// page.
class PalumoLatePage : public PalumoTest {};

// A host makes the main page after its first picture; a customer who signs
// in before that gets the page from the sign-in, and it shows the customer,
// the regions and the nodes the sign-in reported to nobody.
TEST_F(PalumoLatePage, MainPageMadeAfterTheSignInShowsWhatTheSessionReported)
{
    // The module is made once per process: one of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test binary again for the statement, so the child process has
    // a module no other test has touched. Failed expectations in a child do not reach the parent,
    // so problems are gathered as text, printed to stderr and turned into the exit code: 0 for
    // none, 1 otherwise. _Exit leaves without running destructors or exit handlers.
    EXPECT_EXIT(
        {
            MessageBoxSink sink;
            QStringList problems;
            WgtPalumo* palumo = WgtPalumo::Instance(nullptr);
            if (palumo->count() != 1 || palumo->findChild<WgtPalumoMain*>())
                problems << "the main page was made with the module";
            auto* login = palumo->findChild<WgtPalumoLogin*>();
            fake.Push("SignIn", SignInReply({Node("node-1", 1), Node("node-2", 2)}));
            if (!login->GetArguments().login("13800000000", "pw").has_value())
                problems << "the sign-in failed";
            emit login->SglLoginSucceed();
            QCoreApplication::processEvents();
            auto* main = palumo->findChild<WgtPalumoMain*>();
            if (palumo->count() != 2 || !main || palumo->currentWidget() != main)
                problems << "the sign-in did not show a main page";
            else {
                auto* bar = main->findChild<WgtPalumoUserBar*>("wgtUserBar");
                // Narrows the search to the bar's own form, as BarPart does, since the pop-up has
                // labels of the same names.
                auto* own = bar->findChild<QWidget*>("wgtBackground", Qt::FindDirectChildrenOnly);
                if (own->findChild<QLabel*>("labUserName")->text() != "Ann")
                    problems << "the user bar has no customer";
                if (own->findChild<QLabel*>("labBalance")->text() != "余额：12.5")
                    problems << "the user bar has no balance";
                auto* region = main->findChild<QComboBox*>("cbRegion");
                if (region->count() != 2 || region->itemText(0) != "上海" || Controller::Instance()->region != 31)
                    problems << "the region chooser is not filled";
                auto* nodes = main->findChild<QWidget*>("wgtNodeList")->findChild<QListWidget*>("listWidget");
                const auto shown = [nodes] {
                    int visible = 0;
                    // Hidden rows stay in the list, so count() alone would not tell how many nodes
                    // the customer sees.
                    for (int row = 0; row < nodes->count(); ++row)
                        visible += nodes->item(row)->isHidden() ? 0 : 1;
                    return visible;
                };
                if (!WaitFor([&] { return shown() == 2; }))
                    problems << QString("the node list shows %1 nodes").arg(shown());
            }
            std::fprintf(stderr, "%s\n", qPrintable(problems.join("; ")));
            std::fflush(stderr);
            std::_Exit(problems.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace PalumoTest
