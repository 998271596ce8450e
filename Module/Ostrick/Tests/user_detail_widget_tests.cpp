#include <gtest/gtest.h>

#include <atomic>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <Platform/Paths.h>

#include "Common/controller.h"
#include "Logic/functions.h"
#include "Widgets/theme.h"
#include "HttpServer/HttpServer.h"
#include "Logic/settings.h"
#include "Session/sessionRe.h"
#include "Common/session_settings.h"
#include "Support/Wait.h"
#include "Widgets/user_detail_widget.h"
#include "module_test_kit.h"

namespace OstrickTest {
namespace {

using Kind = MessageBoxSink::Kind;

class UserDetailTest : public ModuleTest {
protected:
    UserDetailWidget* popup() { return UserDetailWidget::instance(); }
    QLabel* label(const char* name) { return popup()->findChild<QLabel*>(name); }
    bool defaultPicture() { return !label("labUserIcon")->pixmap(Qt::ReturnByValue).isNull(); }

    // Serves `body` at `path`, counting the requests.
    void serve(const QString& path, TestKit::HttpReply reply)
    {
        avatars.Route("GET", path, [this, reply](const TestKit::HttpRequest&) {
            ++hits;
            return reply;
        });
    }
    void serve(const QString& path, const QByteArray& body) { serve(path, TestKit::HttpReply::Text(200, body)); }

    void show(const std::string& url)
    {
        UserDetailWidget::UserDetail detail;
        detail.nickname = "张三";
        detail.balance = "0.00";
        detail.vipLevel = 2;
        detail.rechargeTickets = 0;
        detail.renderTickets = 3;
        detail.avatarUrl = url;
        popup()->setUserDetail(detail);
    }
    std::string url(const QString& path) { return avatars.Url(path).toStdString(); }

    void SetUp() override
    {
        ModuleTest::SetUp();
        // The avatar file lies in the application folder: a private one, not
        // the one that the test programs running beside this one share.
        ASSERT_TRUE(appDir.isValid());
        Functions::setApplicationDir(appDir.path());
        ASSERT_TRUE(avatars.Start());
    }
    void TearDown() override
    {
        Functions::setApplicationDir(QString());
        ModuleTest::TearDown();
    }

    QTemporaryDir appDir;
    TestKit::HttpServer avatars;
    std::atomic<int> hits{0};
};

TEST_F(UserDetailTest, InitialTextsThenTheRecord)
{
    EXPECT_EQ(label("labNickname")->text(), "这是一个昵称");
    EXPECT_EQ(label("labVipLevelDesc")->text(), "普通会员");
    EXPECT_EQ(label("labBalance")->text(), "TextLabel");
    EXPECT_EQ(label("labTicketRecharge")->text(), "1张");
    EXPECT_EQ(label("labTicketRender")->text(), "1张");
    EXPECT_FALSE(defaultPicture());

    show("");
    EXPECT_EQ(label("labNickname")->text(), "张三");
    EXPECT_EQ(label("labBalance")->text(), "0.00");
    EXPECT_EQ(label("labTicketRecharge")->text(), "0张");
    EXPECT_EQ(label("labTicketRender")->text(), "3张");
    EXPECT_EQ(label("labVipLevelDesc")->text(), "黄金会员");
    ASSERT_FALSE(label("labVipLevelIcon")->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_TRUE(defaultPicture());
}

TEST_F(UserDetailTest, SameAddressKeepsTheAvatarAChangedOneReplacesIt)
{
    serve("/a.png", png(30, 30));
    serve("/b.png", png(40, 20));
    show(url("/a.png"));
    EXPECT_TRUE(defaultPicture());
    ASSERT_TRUE(TestKit::WaitFor([&] { return popup()->avatar().size() == QSize(30, 30); }));
    EXPECT_FALSE(defaultPicture());
    EXPECT_TRUE(UserDetailWidget::avatarEverLoaded());
    EXPECT_TRUE(QFile::exists(Platform::Paths::CacheDir("tmp/user_icon")));

    // The same address returns at once: the picture stays and no job starts
    // (one would be counted with the next address's below).
    show(url("/a.png"));
    EXPECT_FALSE(defaultPicture());

    show(url("/b.png"));
    EXPECT_TRUE(defaultPicture());
    EXPECT_EQ(popup()->avatar().size(), QSize(30, 30));
    ASSERT_TRUE(TestKit::WaitFor([&] { return popup()->avatar().size() == QSize(40, 20); }));
    EXPECT_FALSE(defaultPicture());
    EXPECT_EQ(hits, 2);
}

TEST_F(UserDetailTest, FailedDownloadsRetryANonPictureDoesNot)
{
    // A refusal fails in one request. A cut-off body would not do here: the
    // network stack may send it again on its own, so the count would not tell
    // the retries of the next showing from its own.
    serve("/broken.png", TestKit::HttpReply::Text(500, "broken"));
    show(url("/broken.png"));
    // The refusal has gone out and what the job posted by then has run (the
    // job's own end cannot be seen: it posts nothing on a failure).
    ASSERT_TRUE(TestKit::WaitFor([&] { return avatars.ReplyCount("/broken.png") == 1; }));
    ASSERT_TRUE(postedEventsRan());
    EXPECT_EQ(hits, 1);
    EXPECT_TRUE(defaultPicture());
    EXPECT_FALSE(UserDetailWidget::avatarEverLoaded());
    show(url("/broken.png"));
    ASSERT_TRUE(TestKit::WaitFor([&] { return hits == 2; }));

    serve("/junk.png", QByteArray("not a picture"));
    show(url("/junk.png"));
    ASSERT_TRUE(TestKit::WaitFor([] { return UserDetailWidget::avatarEverLoaded(); }));
    EXPECT_TRUE(popup()->avatar().isNull());
    EXPECT_FALSE(defaultPicture());
    // A loaded address returns at once: the empty picture stays.
    show(url("/junk.png"));
    EXPECT_FALSE(defaultPicture());
    EXPECT_EQ(hits, 3);
}

TEST_F(UserDetailTest, OfTwoOverlappingDownloadsTheLatestWins)
{
    TestKit::HttpReply slow = TestKit::HttpReply::Text(200, png(30, 30));
    slow.hold = "slow";
    serve("/slow.png", slow);
    serve("/fast.png", png(40, 20));
    show(url("/slow.png"));
    ASSERT_TRUE(TestKit::WaitFor([&] { return avatars.HeldCount("slow") == 1; }));
    // The slow download is still under way when the next address comes; the
    // downloads take turns on the file, so the fast one follows its release.
    show(url("/fast.png"));
    avatars.Release("slow");
    ASSERT_TRUE(TestKit::WaitFor([&] { return popup()->avatar().size() == QSize(40, 20); }));
    // Both downloads have run; once their jobs have ended and what they
    // posted has run, the latest picture stays.
    ASSERT_TRUE(
        TestKit::WaitFor([&] { return avatars.ReplyCount("/slow.png") == 1 && avatars.ReplyCount("/fast.png") == 1; }));
    ASSERT_TRUE(endPoolJobs());
    EXPECT_EQ(popup()->avatar().size(), QSize(40, 20));
    EXPECT_EQ(hits, 2);
}

TEST_F(UserDetailTest, OnlyWebAddressesAreFetched)
{
    // Refused before any job starts.
    show("file:///etc/hostname");
    EXPECT_TRUE(defaultPicture());
    EXPECT_TRUE(popup()->avatar().isNull());
}

TEST_F(UserDetailTest, LogoutHidesAndEmits)
{
    popup()->show();
    QSignalSpy spy(popup(), &UserDetailWidget::sglLogOut);
    popup()->findChild<QPushButton*>("btnLogOut")->click();
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(UserDetailTest, ButtonsOpenTheirAddresses)
{
    login();
    QStringList browsed;
    ui::setBrowserOpener([&](QWidget* parent, const QString& address, const QString& title) {
        EXPECT_EQ(parent, Controller::instance()->root.data());
        browsed << address << title;
    });
    popup()->findChild<QToolButton*>("btnRecharge")->click();
    ui::setBrowserOpener({});
    EXPECT_EQ(browsed, QStringList({session()->userPayUrl(), "充值"}));

    popup()->findChild<QToolButton*>("btnTicketRecharge")->click();
    popup()->findChild<QToolButton*>("btnTicketRender")->click();
    popup()->findChild<QToolButton*>("btnWeb")->click();
    popup()->findChild<QPushButton*>("btnModifyPasswd")->click();
    ASSERT_EQ(openedLinks.size(), 4);
    EXPECT_EQ(openedLinks[0].toString(), session()->payTicketUrl());
    EXPECT_EQ(openedLinks[1].toString(), session()->renderTicketUrl());
    EXPECT_EQ(openedLinks[2].toString(), QUrl(sessionSettings::webSite()).toString());
    EXPECT_EQ(openedLinks[3].toString(), session()->findPasswordUrl());
    EXPECT_TRUE(sink->Shown().isEmpty());

    answerLinks(false);
    popup()->findChild<QToolButton*>("btnTicketRecharge")->click();
    popup()->findChild<QPushButton*>("btnModifyPasswd")->click();
    ASSERT_EQ(sink->Shown(Kind::Error).size(), 2);
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "网页跳转失败");
}

TEST_F(UserDetailTest, ScreenshotsInEachSkin)
{
    show("");
    QList<QImage> shots;
    for (int skin = 0; skin < 3; ++skin) {
        LocalSettings::instance()->setValue("skin", QString::number(skin));
        theme::applySkin(popup(), "user_detail_widget");
        popup()->show();
        shots << saveSkinnedScreenshot(popup(), QStringLiteral("user_detail_widget_%1").arg(skin), "user_detail_widget",
                                       skin);
    }
    expectSkinsChangeThePicture(shots, "user_detail_widget");
    LocalSettings::instance()->setValue("skin", QString());
}

} // namespace
} // namespace OstrickTest
