// The user bar (labels, avatar downloads) and the user details pop-up.
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>
#include <QTest>
#include <QToolButton>

#include <Utils/Settings.h>
#include <Utils/WgtUserIcon.h>

#include "Controller/Controller.h"
#include "HttpServer.h"
#include "PagesTestKit.h"
#include "Session/RechargePage.h"
#include "Session/WebSite.h"
#include "WgtVendrel.h"
#include "WgtVendrelUserBar.h"
#include "WgtVendrelUserDetail.h"

namespace {

// The nickname carries tags on purpose, so that a label reading markup would show it differently
// from the raw string. The default balance of 12.5 is what the details test expects as 12.500.
bs::SyncAssetResp_BasicAsset_UserInfo User(const std::string& icon, float balance = 12.5f, bool showBalance = true)
{
    bs::SyncAssetResp_BasicAsset_UserInfo user;
    user.set_nick_name("<i>小明</i>");
    user.set_icon_url(icon);
    user.set_balance(balance);
    user.set_show_balance(showBalance);
    user.set_show_real_consume(true);
    return user;
}

// Drives a user bar that stands alone, without a parent, against a local HTTP server. The bar is
// made with the fixture object, before SetUp runs, and is destroyed before the server because it
// is declared after it.
class WgtVendrelUserBarTest : public PagesTest::ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        ASSERT_TRUE(http.Start());
        http.Route("GET", "/red.png", TestKit::HttpReply::Text(200, PagesTest::Png(Qt::red)));
        http.Route("GET", "/blue.png", TestKit::HttpReply::Text(200, PagesTest::Png(Qt::blue)));
        // Held until the test lets it go: it ends after a later download.
        TestKit::HttpReply slow = TestKit::HttpReply::Text(200, PagesTest::Png(Qt::green));
        slow.hold = "slow";
        http.Route("GET", "/slow.png", slow);
    }

    // Takes the route a session report takes, through the controller's signal. The tests read the
    // labels on the next line, so they count on the bar's handler running within the emit.
    void Update(const bs::SyncAssetResp_BasicAsset_UserInfo& user)
    {
        emit Controller::Instance()->SglUserChanged(user);
    }
    QString Label(const char* name) { return bar->findChild<QLabel*>(name)->text(); }
    WgtUserIcon* Icon() { return bar->findChild<WgtUserIcon*>("wgtUserIcon"); }
    std::string Url(const QString& path) { return http.Url(path).toStdString(); }
    // The picture arrives from a download, so this polls. The null check comes first because a
    // null image has no pixel to read.
    bool IconIs(const QColor& colour)
    {
        return VendrelTest::WaitFor(
            [&] { return !Icon()->image.isNull() && Icon()->image.pixelColor(0, 0) == colour; });
    }
    // Avatar downloads run on the global pool: lets every one started end and
    // hand its result back.
    static bool DownloadsSettled()
    {
        // The order matters: a download posts its result before its job ends, so events run first
        // could miss it. A pool still busy after 30 seconds gives false and fails the caller's
        // assertion.
        return QThreadPool::globalInstance()->waitForDone(30000) && TestKit::RunPostedEvents();
    }

    TestKit::HttpServer http;
    std::unique_ptr<WgtVendrelUserBar> bar = std::make_unique<WgtVendrelUserBar>(nullptr);
};

TEST_F(WgtVendrelUserBarTest, NameBalanceAndConsumeFlag)
{
    // A shown balance has three decimals and keeps its sign, so -3.25 reads -3.250; with the flag
    // off the amount is masked, whatever it is.
    const struct {
        float balance;
        bool show;
        QString text;
    } cases[] = {{12.5f, true, "R币：12.500"}, {-3.25f, true, "R币：-3.250"}, {99.0f, false, "R币：***"}};
    for (const auto& c : cases) {
        Update(User("", c.balance, c.show));
        EXPECT_EQ(Label("labBalance"), c.text);
    }
    EXPECT_EQ(Label("labUserName"), "<i>小明</i>");
    // text() returns the same string in either format, so only the format proves that the tags are
    // not rendered.
    EXPECT_EQ(bar->findChild<QLabel*>("labUserName")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(Controller::Instance()->GetShowRealConsume());
}

// Repeating the remembered address starts no download. An empty address clears both the picture
// and the memory, so the same address afterwards is fetched again, which makes the count 2.
TEST_F(WgtVendrelUserBarTest, OneDownloadPerRememberedAddress)
{
    Update(User(Url("/red.png")));
    ASSERT_TRUE(IconIs(Qt::red));
    Update(User(Url("/red.png")));
    // A needless second download would run in the background; counting before it settled could
    // miss it.
    ASSERT_TRUE(DownloadsSettled());
    EXPECT_EQ(http.RequestCount("/red.png"), 1);

    Update(User(""));
    EXPECT_TRUE(Icon()->image.isNull());
    Update(User(Url("/red.png")));
    ASSERT_TRUE(IconIs(Qt::red));
    EXPECT_EQ(http.RequestCount("/red.png"), 2);
}

// Two downloads overlap and end in the reverse order of their start: the green one is asked for
// first but answered last, and must not replace the blue one.
TEST_F(WgtVendrelUserBarTest, OnlyTheRememberedAddressSetsTheAvatar)
{
    Update(User(Url("/slow.png")));
    Update(User(Url("/blue.png")));
    ASSERT_TRUE(IconIs(Qt::blue));
    // The slow request has to be waiting at the server before it is released, so that its answer
    // surely comes after the blue picture was set.
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return http.HeldCount("slow") == 1; }));
    http.Release("slow");
    // The reply is sent first, then the pool and the posted events are drained; only then has the
    // late result had its chance to reach the icon.
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return http.ReplyCount("/slow.png") == 1; }));
    ASSERT_TRUE(DownloadsSettled());
    EXPECT_EQ(Icon()->image.pixelColor(0, 0), QColor(Qt::blue)) << "the late download is dropped";

    // The same rule with no newer picture: once the address is empty, a download started before it
    // must leave the icon null.
    Update(User(Url("/slow.png")));
    Update(User(""));
    ASSERT_TRUE(DownloadsSettled());
    EXPECT_TRUE(Icon()->image.isNull());
}

TEST_F(WgtVendrelUserBarTest, HoverOpensTheDetailsUnderTheAvatarAndLeavingHidesThem)
{
    bar->show();
    Update(User(""));
    emit Icon()->SglEnter();
    auto* detail = bar->findChild<WgtVendrelUserDetail*>();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->isVisible());
    EXPECT_EQ(detail->findChild<QLabel*>("labBalance")->text(), "R币：12.500");
    EXPECT_EQ(detail->findChild<QLabel*>("labUserName")->text(), "<i>小明</i>");
    const QPoint at = Icon()->mapToGlobal(QPoint(0, 0));
    // The pop-up is centred below the avatar. With an icon 40 wide at x 100 and a pop-up 200 wide,
    // its left edge is 100 + 20 - 100 = 20; its top is the icon's lower edge.
    EXPECT_EQ(detail->pos(), QPoint(at.x() + Icon()->width() / 2 - detail->width() / 2, at.y() + Icon()->height()));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(detail, &leave);
    EXPECT_FALSE(detail->isVisible());
}

// Both links hide the pop-up, so it is shown again before each click; recharging leaves it open.
TEST_F(WgtVendrelUserBarTest, DetailLinksAndRecharge)
{
    Settings::Instance()->Set("Vendrel", WebSite::kWebHost, "www.site.test");
    PagesTest::LinkCatcher links;
    WgtVendrelUserDetail detail(nullptr);
    detail.show();
    detail.findChild<QToolButton*>("btnWeb")->click();
    EXPECT_FALSE(detail.isVisible());
    detail.show();
    detail.findChild<QToolButton*>("btnForgetPass")->click();
    EXPECT_FALSE(detail.isVisible());
    ASSERT_EQ(links.urls.size(), 2);
    EXPECT_EQ(links.urls[0], QUrl("https://www.site.test"));
    EXPECT_EQ(links.urls[1], QUrl("https://www.site.test/member/account/toPage?page=forget"));

    QString title;
    RechargePage::SetOpener([&](QWidget*, const QString&, const QString& t) { title = t; });
    detail.show();
    detail.findChild<QPushButton*>("btnRecharge")->click();
    // The opener holds a reference to the local title, so it is taken out before the test returns.
    RechargePage::SetOpener({});
    EXPECT_EQ(title, "充值");
    EXPECT_TRUE(detail.isVisible());
}

// Uses the bar inside the module's main page, not the fixture's own, because the logout has to
// switch the module's pages.
TEST_F(WgtVendrelUserBarTest, LogoutShowsTheLoginPageAndSendsNothing)
{
    LoginThroughForm();
    WgtVendrel* module = Module();
    auto* moduleBar = module->findChild<WgtVendrelUserBar*>("wgtUserBar");
    ASSERT_NE(moduleBar, nullptr);
    emit Controller::Instance()->SglUserChanged(User(""));
    emit moduleBar->findChild<WgtUserIcon*>("wgtUserIcon")->SglEnter();
    auto* detail = moduleBar->findChild<WgtVendrelUserDetail*>();
    ASSERT_TRUE(detail->isVisible());
    const QImage shot = TestKit::Screenshot(detail, "VendrelUserDetail");
    EXPECT_EQ(shot.size(), detail->size());
    PagesTest::ExpectTopColour(shot, detail, "btnRecharge", PagesTest::Sheet::kRecharge);
    PagesTest::ExpectTopColour(shot, detail, "btnLogout", PagesTest::Sheet::kHover, 4);

    // The periodic sync stops before the record is cleared; otherwise one of its calls could land
    // in the list that must stay empty.
    session->StopSyncAsset();
    fake.ClearCalls();
    detail->findChild<QToolButton*>("btnLogout")->click();
    EXPECT_EQ(module->currentIndex(), 0);
    EXPECT_FALSE(detail->isVisible());
    // The logout's work runs behind a blocking wait box: a call it sent has
    // been answered by now; what it posted runs here.
    ASSERT_TRUE(TestKit::RunPostedEvents());
    EXPECT_TRUE(fake.Calls().empty());
}

} // namespace
