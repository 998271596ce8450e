// The module controller's life cycle against the fake service: a login's
// first sync and its follow-ups, the hand-over, offline, logout, window
// activation and the script check.
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <Utils/FramelessWgt.h>

#include "Common/controller.h"
#include "Logic/functions.h"
#include "Logic/plugin_manager.h"
#include "WgtOstrick.h"
#include "Pages/main_page_widget.h"
#include "Widgets/user_detail_widget.h"
#include "application/application.h"
#include "Widgets/theme.h"
#include "module_test_kit.h"

namespace {

using namespace std::chrono_literals;
using OstrickTest::ModuleTest;
using Kind = MessageBoxSink::Kind;

// The tests build the module and sign in themselves, because many must set replies or attach spies
// before the first sync starts.
class ApplicationTest : public ModuleTest {
protected:
    // The lookup goes by object name. Renaming the timer in the module makes this return null, and
    // the callers use the result unchecked.
    QTimer* assetsTimer() { return Application::instance()->findChild<QTimer*>("assetsTimer"); }
    QString nickname() { return mainPage()->findChild<QLabel*>("labUserNickname")->text(); }
    void clickLogOut() { UserDetailWidget::instance()->findChild<QPushButton*>("btnLogOut")->click(); }
    // One request to the module's local RPC server over its loopback socket.
    QJsonObject askLocalRpc(const QJsonObject& request)
    {
        // The reply's first ten bytes are skipped and the rest is read as JSON. A short or broken
        // reply gives an empty object, whose fields read as false, 0 or an empty string.
        const QByteArray reply = OstrickTest::localRpcExchange(
            OstrickTest::localRpcPort(), {OstrickTest::framed(QJsonDocument(request).toJson(QJsonDocument::Compact))});
        return QJsonDocument::fromJson(reply.mid(10)).object();
    }
};

TEST_F(ApplicationTest, FirstSyncHandsOverThenRunsItsFollowUpsInOrder)
{
    pb::FindLuckySpinRemainingResponse spins;
    spins.mutable_basic()->set_ok(true);
    spins.set_remaining(5);
    fake->Set("FindLuckySpinRemaining", spins);
    module();
    // The spy must be attached before signIn(), or it could miss the signal.
    QSignalSpy firstSyncs(Application::instance(), &Application::sglFirstSyncCompleted);
    // The 30 is the wait in seconds until the next sync and returns below as a timer interval of
    // 30000 ms. Four entries are served while the badge expects 3, so the badge is not a plain
    // count of entries.
    signIn(OstrickTest::syncReply(30, "小明", {{"a", 50}, {"b", 70}, {"c", 10}, {"d", 100}}));

    ASSERT_TRUE(callsReach("FindUsableNodeType", 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainPage()->luckySpinRemaining == 5; }, 30000));
    EXPECT_EQ(module()->currentIndex(), 1);
    EXPECT_TRUE(assetsTimer()->isActive());
    EXPECT_EQ(assetsTimer()->interval(), 30000);
    EXPECT_EQ(nickname(), "小明");
    EXPECT_EQ(mainPage()->findChild<QLabel*>("labBalance")->text(), "12.50");
    ASSERT_EQ(badges().size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return badges()[0]->text() == "3"; }, 30000));
    EXPECT_EQ(firstSyncs.count(), 1);
    EXPECT_EQ(fake->CallCount("SyncAssets"), 1u);
    EXPECT_EQ(fake->CallCount("GetOperationalMessage"), 1u);

    const int first = logIndex("首次更新资产成功");
    const int lucky = logIndex("开始获取大转盘抽奖次数");
    const int messages = logIndex("获取广告消息");
    const int nodeTypes = logIndex("获取机型列表");
    // Only the first index is compared with 0. Each later one must be greater than the one before,
    // so the chain also proves that all four lines were logged.
    EXPECT_GE(first, 0);
    EXPECT_LT(first, lucky);
    EXPECT_LT(lucky, messages);
    EXPECT_LT(messages, nodeTypes);
}

TEST_F(ApplicationTest, TwoConcurrentSyncsAnnounceTheFirstSyncOnce)
{
    module();
    QSignalSpy firstSyncs(Application::instance(), &Application::sglFirstSyncCompleted);
    signIn(OstrickTest::syncReply(0, "", {}));
    // This second sync starts right after the sign-in, before the first is known to have ended, so
    // both could take themselves for the first.
    Application::instance()->slotSyncAssets();
    ASSERT_TRUE(callsReach("SyncAssets", 3)); // WaitSeconds 0 re-arms at once
    // The syncs go on one after the other: by the fifth call the first ones
    // have ended and announced what they would.
    ASSERT_TRUE(callsReach("SyncAssets", 5));
    ASSERT_TRUE(OstrickTest::postedEventsRan());
    EXPECT_EQ(firstSyncs.count(), 1);
    EXPECT_EQ(assetsTimer()->interval(), 0);
}

TEST_F(ApplicationTest, ModeNotWithADirtyBasicAssetUpdatesOnlyTheUser)
{
    // The last argument, false, is what differs from the other sign-ins. The entry for a is still
    // served, so empty badges show that it was left unused and not that it was absent.
    signIn(OstrickTest::syncReply(30, "阿强", {{"a", 50}}, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nickname() == "阿强"; }, 30000));
    ASSERT_TRUE(OstrickTest::postedEventsRan());
    for (QLabel* badge : badges())
        EXPECT_TRUE(badge->text().isEmpty());
}

TEST_F(ApplicationTest, FailedSyncShowsTheOfflineNoticeThenTheLoginPage)
{
    module();
    fake->Set("SyncAssets", OstrickTest::down());
    login();
    // The local server reports the login before SglLoginSucceed is emitted. This gives the later
    // false its meaning: the state really changed.
    EXPECT_TRUE(askLocalRpc({{"cmd", 1}})["is_login"].toBool());
    emit Controller::instance()->SglLoginSucceed();
    // The failed sync has had no event loop turn yet, so the module still shows page 1. The wait
    // below then sees it go back to page 0.
    EXPECT_EQ(module()->currentIndex(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return module()->currentIndex() == 0; }, 30000));
    ASSERT_EQ(sink->Shown(Kind::Warning).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Warning)[0].title, "下线通知");
    EXPECT_FALSE(sink->Shown(Kind::Warning)[0].text.isEmpty());
    EXPECT_TRUE(logs->Contains("资产获取失败！ OffLine"));
    EXPECT_FALSE(assetsTimer()->isActive());
    // Going offline forgets the identity as a logout does: the 3ds Max
    // scripts see nobody signed in, and nothing goes up with the old token.
    EXPECT_EQ(session()->userId(), -1);
    EXPECT_TRUE(session()->connection().sessionToken.empty());
    const QJsonObject state = askLocalRpc({{"cmd", 1}});
    EXPECT_FALSE(state["is_login"].toBool());
    // A missing field would read as 0, so -1 also proves that a real reply came. The same holds
    // for the reason text and for code 1 below.
    EXPECT_EQ(state["user_id"].toInt(), -1);
    const QJsonObject toolbox = askLocalRpc({{"cmd", 3}});
    EXPECT_FALSE(toolbox["show"].toBool());
    EXPECT_EQ(toolbox["reason"].toString(), "请先登录Ostrick客户端");
    EXPECT_EQ(askLocalRpc({{"cmd", 4}, {"cup_core_number", 8}, {"task_number", 2}})["code"].toInt(), 1);
}

TEST_F(ApplicationTest, LogoutForgetsTheUserAndLaterSyncsDoNothing)
{
    signIn(OstrickTest::syncReply(30, "小明", {}));
    // An active timer means the first sync has ended, so no call is still under way to disturb the
    // count taken after the logout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return assetsTimer()->isActive(); }, 30000));
    clickLogOut();
    EXPECT_EQ(module()->currentIndex(), 0);
    EXPECT_EQ(session()->userId(), -1);
    EXPECT_TRUE(session()->connection().sessionToken.empty());
    const size_t syncs = fake->CallCount("SyncAssets");
    Application::instance()->slotSyncAssets();
    // A sync that started would stop the timer through a posted call first.
    ASSERT_TRUE(OstrickTest::postedEventsRan());
    EXPECT_EQ(fake->CallCount("SyncAssets"), syncs);
    // Logging out leaves the timer running, so slotSyncAssets() itself has to do nothing while
    // nobody is signed in.
    EXPECT_TRUE(assetsTimer()->isActive());
}

TEST_F(ApplicationTest, LogoutWhileUploadingIsRefused)
{
    signIn(OstrickTest::syncReply(30, "小明", {}));
    // The checker is asked when the button is clicked, so setting it after the sign-in is enough.
    // The refusal must come before anything is cleared: page 1 and user id 7 stay.
    Functions::setUploadingChecker([] { return true; });
    clickLogOut();
    ASSERT_EQ(sink->Shown(Kind::Error).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "退出登录");
    EXPECT_EQ(sink->Shown(Kind::Error)[0].text, "当前有任务正在上传，请先取消上传中的任务。");
    EXPECT_EQ(module()->currentIndex(), 1);
    EXPECT_EQ(session()->userId(), 7);
}

TEST_F(ApplicationTest, ALuckySpinFailureAfterASuccessWritesZero)
{
    pb::FindLuckySpinRemainingResponse spins;
    spins.mutable_basic()->set_ok(true);
    spins.set_remaining(4);
    fake->Push("FindLuckySpinRemaining", spins);
    signIn(OstrickTest::syncReply(30, "小明", {}));
    // The 4 has to arrive first. Otherwise the 0 awaited below could be a value that was never
    // written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainPage()->luckySpinRemaining == 4; }, 30000));

    // The number is fetched as a follow-up of a login's first sync, so a second fetch needs a new
    // sign-in.
    clickLogOut();
    fake->Set("FindLuckySpinRemaining", OstrickTest::refusal<pb::FindLuckySpinRemainingResponse>("活动已结束"));
    signIn(OstrickTest::syncReply(30, "小明", {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainPage()->luckySpinRemaining == 0; }, 30000));
    EXPECT_TRUE(logs->Contains("大转盘抽奖次数获取失败！活动已结束"));
}

TEST_F(ApplicationTest, TheUserButtonOpensThePopUpBelowIt)
{
    signIn(OstrickTest::syncReply(30, "小明", {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nickname() == "小明"; }, 30000));
    module()->setCurrentIndex(1);
    auto* button = mainPage()->findChild<QToolButton*>("btnUserDetail");
    button->click();
    UserDetailWidget* popup = UserDetailWidget::instance();
    ASSERT_TRUE(popup->isVisible());
    const QPoint corner = button->mapToGlobal(QPoint(0, 0));
    // The pop-up is centred under the button, its top edge at the button's bottom. With a button
    // at x 100, 40 wide, and a pop-up 200 wide, x is 100 + 20 - 100 = 20.
    EXPECT_EQ(popup->pos(),
              QPoint(corner.x() + button->width() / 2 - popup->width() / 2, corner.y() + button->height()));
    EXPECT_EQ(popup->findChild<QLabel*>("labNickname")->text(), "小明");
    EXPECT_EQ(popup->findChild<QLabel*>("labBalance")->text(), "12.50");
    OstrickTest::saveSkinnedScreenshot(popup, "user_detail_popup", "user_detail_widget", theme::currentSkin());
}

TEST_F(ApplicationTest, ActivationRequestsReachOnlyAFramelessTopLevel)
{
    struct Case {
        bool frameless;
        bool shown;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        std::unique_ptr<QWidget> top = c.frameless ? std::make_unique<FramelessWgt>() : std::make_unique<QWidget>();
        module()->setParent(top.get());
        // Hiding the window first means that a visible one can only come from the signal.
        top->hide();
        emit PluginManager::instance()->sglActivateWindow();
        EXPECT_EQ(top->isVisible(), c.shown) << "frameless " << c.frameless;
        // The module must leave the window before top is destroyed at the end of the pass. A Qt
        // parent deletes its children, and the next case still needs the module.
        module()->setParent(nullptr);
    }
}

TEST_F(ApplicationTest, ScriptCheckRunsOnItsShortenedSchedule)
{
    module();
    // One line could come from a single check at the start; the second shows that the check
    // repeats.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logs->LinesStartingWith("开始检查更新").size() >= 2; }, 30000));
}

} // namespace
