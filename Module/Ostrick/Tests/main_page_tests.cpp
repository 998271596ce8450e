// The main page as a new user meets it in the module widget, against the
// fake service: the menu and its badges over syncs, the title bar's buttons,
// tool tips and pop-ups, the user bar, the lucky draw and the screenshots.
#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <StyleController.h>

#include "Widgets/theme.h"
#include "Pages/login_widget.h"
#include "Pages/completed_widget.h"
#include "Pages/model_convert_widget.h"
#include "Pages/underway_widget.h"
#include "WgtOstrick.h"
#include "Widgets/customer_widget.h"
#include "Pages/main_page_widget.h"
#include "Widgets/skin_change_widget.h"
#include "Widgets/tool_tip.h"
#include "Widgets/user_detail_widget.h"
#include "application/application.h"
#include "main_page_test_kit.h"
#include "queue_gate.h"
#include "skin_test_kit.h"
#include "Support/TextFit.h"

namespace {

using Kind = MessageBoxSink::Kind;
using OstrickTest::tasksReply;

class MainPageShellTest : public OstrickTest::MainPageTest {
protected:
    void signInWith(const pb::SyncAssetsResponse& reply)
    {
        module();
        QSignalSpy synced(Application::instance(), &Application::sglSyncAssetsCompleted);
        signIn(reply);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !synced.isEmpty(); }, 30000));
        drainPosted();
    }
    QListWidget* menu() { return mainPage()->findChild<QListWidget*>("listWgtMainMenu"); }
    QStackedWidget* stack() { return mainPage()->findChild<QStackedWidget*>("stackedWidget"); }
    QToolButton* button(const char* name) { return mainPage()->findChild<QToolButton*>(name); }
    QLabel* underwayBadge() { return badges().at(0); }
    QLabel* completedBadge() { return badges().at(1); }
    // The badge's text, or "hidden".
    static QString shown(QLabel* badge) { return badge->isVisible() ? badge->text() : QStringLiteral("hidden"); }
    // Where a pop-up of that width hangs below the button.
    static QPoint below(QWidget* button, int width)
    {
        const QPoint corner = button->mapToGlobal(QPoint(0, 0));
        return {corner.x() + button->width() / 2 - width / 2, corner.y() + button->height()};
    }
};

TEST_F(MainPageShellTest, NewUserSeesEightEntriesWithRenderingFirst)
{
    // Signed in through the login form, as a customer does.
    WgtOstrick* root = module();
    pb::LoginResponse login;
    login.mutable_basic()->set_ok(true);
    login.set_sessiontoken("tok-0123456789abcdef");
    login.set_userid(9);
    fake->Set("Login", login);
    fake->Set("SyncAssets", tasksReply(3, 40));
    QSignalSpy synced(Application::instance(), &Application::sglSyncAssetsCompleted);
    auto* form = qobject_cast<WgtOstrickLogin*>(root->widget(0));
    const QList<QLineEdit*> fields = form->findChildren<QLineEdit*>();
    ASSERT_GE(fields.size(), 2);
    fields[0]->setText("user@example.com");
    fields[1]->setText("secret");
    form->SlotLogin();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !synced.isEmpty(); }, 30000));
    drainPosted();
    EXPECT_EQ(root->currentIndex(), 1);
    const QStringList texts = {"渲染中",   "已完成",   "模型转换", "渲染环境",
                               "基本设置", "全景发布", "模型展示", "漫游制作"};
    ASSERT_EQ(menu()->count(), texts.size());
    for (int row = 0; row < texts.size(); ++row) {
        auto* entry = qobject_cast<QRadioButton*>(menu()->itemWidget(menu()->item(row)));
        ASSERT_NE(entry, nullptr) << row;
        EXPECT_EQ(entry->text(), texts[row]);
    }
    EXPECT_EQ(menu()->currentRow(), 0);
    EXPECT_EQ(stack()->currentIndex(), 0);
    EXPECT_TRUE(qobject_cast<QRadioButton*>(menu()->itemWidget(menu()->item(0)))->isChecked());
    // Every entry has its own page.
    EXPECT_NE(qobject_cast<UnderwayWidget*>(stack()->widget(0)), nullptr);
    EXPECT_NE(qobject_cast<CompletedWidget*>(stack()->widget(1)), nullptr);
    EXPECT_NE(qobject_cast<ModelConvertWidget*>(stack()->widget(2)), nullptr);
    EXPECT_EQ(stack()->widget(3)->metaObject()->className(), QByteArray("RenderConfigWidget"));
    EXPECT_EQ(stack()->widget(4)->metaObject()->className(), QByteArray("BasicSettingsWidget"));
    EXPECT_EQ(shown(underwayBadge()), "3");
    EXPECT_EQ(shown(completedBadge()), "hidden");
    // Each badge sits at the right end of its entry.
    const QPoint listPos = menu()->pos();
    EXPECT_EQ(underwayBadge()->pos(), QPoint(200 - 80, listPos.y() + menu()->visualItemRect(menu()->item(0)).y() + 4));
    EXPECT_EQ(completedBadge()->pos(), QPoint(200 - 80, listPos.y() + menu()->visualItemRect(menu()->item(1)).y() + 4));
}

TEST_F(MainPageShellTest, NoBadgeShowsBeforeTheFirstTaskList)
{
    // The page shown before any list came: an empty red badge read as a
    // count that did not load.
    WgtOstrick* root = module();
    root->setCurrentIndex(1);
    root->resize(1271, 796);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
    EXPECT_EQ(shown(underwayBadge()), "hidden");
    EXPECT_EQ(shown(completedBadge()), "hidden");
    root->hide();
}

TEST_F(MainPageShellTest, CompletedBadgeCountsWhatArrivedSinceTheLastVisit)
{
    signInWith(tasksReply(0, 40));
    EXPECT_EQ(shown(underwayBadge()), "hidden");
    EXPECT_EQ(shown(completedBadge()), "hidden");
    syncWith(tasksReply(0, 42));
    EXPECT_EQ(shown(completedBadge()), "2");
    menu()->setCurrentRow(1);
    EXPECT_EQ(shown(completedBadge()), "hidden");
    syncWith(tasksReply(0, 43));
    EXPECT_EQ(shown(completedBadge()), "1");
}

TEST_F(MainPageShellTest, DisappearingTasksHideTheBadgeButKeepTheCount)
{
    signInWith(tasksReply(1, 40));
    syncWith(tasksReply(1, 42));
    EXPECT_EQ(shown(completedBadge()), "2");
    syncWith(tasksReply(0, 37));
    EXPECT_EQ(shown(completedBadge()), "hidden");
    EXPECT_EQ(shown(underwayBadge()), "hidden");
    syncWith(tasksReply(0, 37));
    EXPECT_EQ(shown(completedBadge()), "2");
}

TEST_F(MainPageShellTest, SoftwareListIsFetchedAtTheFirstVisitOfRenderEnvironmentsOnly)
{
    signInWith(tasksReply(0, 0));
    // The login's own warm-up asks once; it logs the next step once answered.
    ASSERT_TRUE(callsReach("FindPlatformRenderSoftware", 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return logs->Contains("开始获取渲染配置"); }, 30000));
    const size_t before = fake->CallCount("FindPlatformRenderSoftware");
    QSignalSpy software(mainPage(), &MainPageWidget::sglFindRenderSoftwareList);
    mainPage()->findChild<QRadioButton*>("btn_main_menu_render_config")->click();
    EXPECT_EQ(stack()->currentIndex(), 3);
    ASSERT_TRUE(software.wait(30000));
    // A fetch is only ever started with its log line, at the row change.
    for (int row : {0, 3, 4, 3})
        menu()->setCurrentRow(row);
    EXPECT_EQ(fake->CallCount("FindPlatformRenderSoftware"), before + 1);
    EXPECT_EQ(logs->LinesStartingWith("获取软件列表").size(), 1u);
}

TEST_F(MainPageShellTest, SwitchingTheStackFromCodeMovesTheMenu)
{
    module();
    stack()->setCurrentIndex(5);
    EXPECT_EQ(menu()->currentRow(), 5);
    EXPECT_TRUE(mainPage()->findChild<QRadioButton*>("btn_main_menu_full_view")->isChecked());
    stack()->setCurrentIndex(2);
    EXPECT_EQ(menu()->currentRow(), 2);
    EXPECT_TRUE(mainPage()->findChild<QRadioButton*>("btn_main_menu_model_convert")->isChecked());
}

TEST_F(MainPageShellTest, AModelConversionGoesToTheUnderwayPageAndSwitchesToIt)
{
    module();
    const QString scene = QDir(appDir.path()).filePath("a.max");
    QFile file(scene);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("max scene");
    file.close();
    EXPECT_FALSE(mainPage()->isUploading());
    // Held in the packing queue, the submission cannot fail before it is seen.
    OstrickTest::QueueGate zipGate(zipQueue());
    menu()->setCurrentRow(2);
    auto* page = qobject_cast<ModelConvertWidget*>(stack()->widget(2));
    page->addModelFiles({scene});
    page->findChild<QComboBox*>("comboBox")->setCurrentText("2018");
    page->findChild<QToolButton*>("btnDo")->click();
    EXPECT_EQ(menu()->currentRow(), 0);
    EXPECT_EQ(stack()->currentIndex(), 0);
    EXPECT_NE(qobject_cast<UnderwayWidget*>(stack()->widget(0)), nullptr);
    EXPECT_TRUE(mainPage()->isUploading());
    EXPECT_TRUE(logs->Contains("提交模型转换任务: " + scene.toStdString() + " => 2018"));
}

TEST_F(MainPageShellTest, TitleButtonsOpenTheirAddressesAndReportFailures)
{
    signInWith(tasksReply(0, 0));
    struct Case {
        const char* button;
        QString address;
    };
    // The member badge's page too: a click that opens nothing is told.
    const Case cases[] = {
        {"btnActivity", session()->activityUrl()},
        {"btnManual", session()->userNoticeUrl()},
        {"btnVipLevel", session()->vipUrl()},
    };
    for (bool opens : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.button) + (opens ? " opens" : " fails"));
            openedLinks.clear();
            sink->Clear();
            answerLinks(opens);
            button(c.button)->click();
            ASSERT_EQ(openedLinks.size(), 1);
            EXPECT_EQ(openedLinks[0], QUrl(c.address, QUrl::TolerantMode));
            const auto errors = sink->Shown(Kind::Error);
            ASSERT_EQ(errors.size(), opens ? 0 : 1);
            if (!errors.isEmpty()) {
                EXPECT_EQ(errors[0].title, "网页跳转失败");
            }
        }
    }
    // The two embedded pages open with the signed-in customer's addresses.
    button("btnRecharge")->click();
    ASSERT_EQ(browsed.size(), 1);
    EXPECT_EQ(browsed[0], qMakePair(session()->userPayUrl(), QStringLiteral("充值")));
    EXPECT_TRUE(browsed[0].first.contains("uid=7"));
}

TEST_F(MainPageShellTest, HoverShowsTheSharedToolTipAndLeavingHidesIt)
{
    module();
    const std::pair<const char*, QString> tips[] = {{"btnLuckyDraw", "幸运抽奖"},
                                                    {"btnActivity", "优惠活动"},
                                                    {"btnCustomer", "在线客服"},
                                                    {"btnManual", "用户须知"},
                                                    {"btnSkin", "一键换肤"}};
    for (const auto& [name, text] : tips) {
        SCOPED_TRACE(name);
        QToolButton* target = button(name);
        EXPECT_TRUE(target->toolTip().isEmpty());
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(target, &help);
        ASSERT_NE(ToolTip::current(), nullptr);
        EXPECT_TRUE(ToolTip::current()->isVisible());
        EXPECT_EQ(ToolTip::current()->text(), text);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(target, &leave);
        EXPECT_FALSE(ToolTip::current()->isVisible());
    }
}

TEST_F(MainPageShellTest, PopUpsHangCentredBelowTheirButtons)
{
    signInWith(tasksReply(0, 0));
    button("btnCustomer")->click();
    auto* customer = mainPage()->findChild<CustomerWidget*>();
    ASSERT_TRUE(customer->isVisible());
    EXPECT_EQ(customer->pos(), below(button("btnCustomer"), customer->width()));
    OstrickTest::saveSkinnedScreenshot(customer, "main_page_customer_card", "customer_widget", theme::currentSkin());
    customer->hide();

    button("btnSkin")->click();
    auto* skins = mainPage()->findChild<SkinChangeWidget*>();
    ASSERT_TRUE(skins->isVisible());
    EXPECT_EQ(skins->pos(), below(button("btnSkin"), skins->width()));
    OstrickTest::saveSkinnedScreenshot(skins, "main_page_skin_popup", "skin_change_widget", theme::currentSkin());
    skins->hide();

    button("btnUserDetail")->click();
    UserDetailWidget* user = UserDetailWidget::instance();
    ASSERT_TRUE(user->isVisible());
    EXPECT_EQ(user->pos(), below(button("btnUserDetail"), user->width()));
    user->hide();
}

TEST_F(MainPageShellTest, UserBarShowsNicknameBalanceAndBadge)
{
    module();
    const auto* nickname = mainPage()->findChild<QLabel*>("labUserNickname");
    const auto* balance = mainPage()->findChild<QLabel*>("labBalance");
    EXPECT_EQ(nickname->text(), "name");
    EXPECT_EQ(balance->text(), "88888888");
    EXPECT_TRUE(button("btnVipLevel")->icon().pixmap(25, 25).isNull());
    signInWith(tasksReply(0, 0));
    EXPECT_EQ(nickname->text(), "小明");
    EXPECT_EQ(balance->text(), "12.50");
    EXPECT_FALSE(button("btnVipLevel")->icon().pixmap(25, 25).isNull());

    UserDetailWidget::UserDetail level0;
    level0.nickname = "阿强";
    level0.balance = "0.00";
    mainPage()->setUserDetail(level0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nickname->text() == "阿强"; }, 30000));
    EXPECT_TRUE(button("btnVipLevel")->icon().pixmap(25, 25).isNull());
    EXPECT_TRUE(nickname->toolTip().isEmpty());

    // A nickname longer than the label's bounded width is cut with "…", whole in the tool tip.
    UserDetailWidget::UserDetail longName;
    longName.nickname = "一个非常非常长的用户昵称";
    longName.balance = "0.00";
    mainPage()->setUserDetail(longName);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nickname->toolTip() == "一个非常非常长的用户昵称"; }, 30000));
    EXPECT_TRUE(nickname->text().endsWith(QChar(0x2026))) << nickname->text().toStdString();
    TestKit::ExpectTextsFit(mainPage(), "main page with a long nickname");
}

TEST_F(MainPageShellTest, LuckyDrawStoresTheCountWithoutBlocking)
{
    pb::FindLuckySpinRemainingResponse spins;
    spins.mutable_basic()->set_ok(true);
    spins.set_remaining(2);
    fake->Set("FindLuckySpinRemaining", spins);
    signInWith(tasksReply(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainPage()->luckySpinRemaining == 2; }, 30000));

    // The answer is held until the click has returned: a click that waited
    // for it would only return once the query had given up, and the count
    // would never reach the held answer.
    spins.set_remaining(7);
    fake->Set("FindLuckySpinRemaining", FakeGrpc::Reply::Of(spins).Held("spins"));
    button("btnLuckyDraw")->click();
    ASSERT_EQ(browsed.size(), 1);
    EXPECT_EQ(browsed[0], qMakePair(session()->activityAuthUrl(), QStringLiteral("抽奖")));
    EXPECT_EQ(mainPage()->luckySpinRemaining, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake->HeldCount("spins") == 1; }, 30000));
    EXPECT_EQ(mainPage()->luckySpinRemaining, 2);
    fake->Release("spins");
    http->Release("spins");
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainPage()->luckySpinRemaining == 7; }, 30000));
    // The address carries the session token: it stays out of the log.
    EXPECT_FALSE(logs->Contains(browsed[0].first.toStdString()));
}

TEST_F(MainPageShellTest, AFailedSpinQueryOnlyLogs)
{
    signInWith(tasksReply(0, 0));
    fake->Set("FindLuckySpinRemaining", OstrickTest::refusal<pb::FindLuckySpinRemainingResponse>("活动已结束"));
    mainPage()->luckySpinRemaining = 3;
    button("btnLuckyDraw")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainPage()->luckySpinRemaining == 0; }, 30000));
    const int info = logIndex("获取大转盘抽奖次数失败！");
    ASSERT_GE(info, 0);
    const std::vector<std::string> lines = logs->Lines();
    EXPECT_TRUE(std::any_of(lines.begin() + info, lines.end(),
                            [](const std::string& line) { return line.find("活动已结束") != std::string::npos; }));
    EXPECT_TRUE(sink->Shown().isEmpty());
}

TEST_F(MainPageShellTest, ScreenshotsOfTheMainPageInEachSkin)
{
    signInWith(tasksReply(3, 40));
    syncWith(tasksReply(3, 42));
    QList<QImage> shots;
    for (int skin : {theme::kDefaultSkin, theme::kDarkSkin, theme::kFreshSkin}) {
        theme::setSkin(skin);
        EXPECT_EQ(mainPage()->styleSheet(), OstrickTest::SkinTest::sheet("main_page_widget", skin));
        shots << OstrickTest::saveScreenshot(module(), QStringLiteral("main_page_skin_%1").arg(skin));
    }
    TestKit::ExpectAllDiffer(shots, "main page");
    theme::setSkin(theme::kDefaultSkin);
}

// The menu's entries stay readable on the ground the main page paints under
// them in each skin: WCAG 2 contrast of at least 4.5 (body text) between an
// entry's text and its ground, both read from the page's rendering, the
// chosen entry's accent on its own pill included.
TEST_F(MainPageShellTest, MenuTextsStayReadableInEverySkin)
{
    signInWith(tasksReply(3, 40));
    for (int skin : {theme::kDefaultSkin, theme::kDarkSkin, theme::kFreshSkin}) {
        SCOPED_TRACE(skin);
        theme::setSkin(skin);
        QApplication::processEvents();
        const QImage shot = mainPage()->grab().toImage();
        int sampled = 0;
        int chosen = 0;
        for (auto* entry : mainPage()->findChild<QListWidget*>("listWgtMainMenu")->findChildren<QRadioButton*>()) {
            if (!entry->isVisible())
                continue;
            SCOPED_TRACE(entry->text().toStdString());
            chosen += entry->isChecked();
            // The text alone, right of the indicator, short of the badges.
            const QSize text = entry->fontMetrics().size(Qt::TextSingleLine, entry->text());
            const int left = 30 + 20 + 10; // the sheet's padding, the indicator, the spacing
            const QRect area(entry->mapTo(mainPage(), QPoint(left - 2, (entry->height() - text.height()) / 2)),
                             QSize(text.width() + 4, text.height()));
            EXPECT_GE(OstrickTest::textContrast(shot, area), 4.5);
            ++sampled;
        }
        EXPECT_EQ(sampled, 8);
        EXPECT_EQ(chosen, 1);
    }
    theme::setSkin(theme::kDefaultSkin);
}

// The title bar's buttons sit in their bar, clear of the menu's ground, which
// the fresh skin paints a little wider than the menu: left of the first
// button the page shows its own light ground, not the menu's green. At the
// right end the recharge button stays left of the three 50 px squares the
// tray window lays over the page's top right corner (minimise, maximise,
// close), which would take its clicks.
TEST_F(MainPageShellTest, TitleButtonsSitInTheirBarClearOfTheMenuAndTheHostsButtons)
{
    signInWith(tasksReply(3, 40));
    QWidget* bar = mainPage()->findChild<QWidget*>("wgtTitle");
    auto* recharge = mainPage()->findChild<QToolButton*>("btnRecharge");
    ASSERT_TRUE(recharge);
    TestKit::SettleLayouts(mainPage());
    EXPECT_LE(recharge->mapTo(mainPage(), QPoint(recharge->width(), 0)).x(), mainPage()->width() - 3 * 50);
    for (int skin : {theme::kDefaultSkin, theme::kDarkSkin, theme::kFreshSkin}) {
        SCOPED_TRACE(skin);
        theme::setSkin(skin);
        TestKit::SettleLayouts(mainPage());
        const QImage shot = mainPage()->grab().toImage();
        const QRect menu(mainPage()->findChild<QWidget*>("wgtMainMenu")->mapTo(mainPage(), QPoint(0, 0)),
                         mainPage()->findChild<QWidget*>("wgtMainMenu")->size());
        for (const char* name : {"btnLuckyDraw", "btnActivity", "btnCustomer", "btnManual", "btnSkin"}) {
            SCOPED_TRACE(name);
            QToolButton* b = button(name);
            const QRect area(b->mapTo(mainPage(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(QRect(bar->mapTo(mainPage(), QPoint(0, 0)), bar->size()).contains(area));
            EXPECT_FALSE(area.intersects(menu));
        }
        const QRect first(button("btnLuckyDraw")->mapTo(mainPage(), QPoint(0, 0)), button("btnLuckyDraw")->size());
        const QColor ground = shot.pixelColor(first.left() - 1, first.center().y());
        const QColor page = shot.pixelColor(first.left() + 100 + first.width() * 5, first.center().y());
        const int apart = std::abs(ground.red() - page.red()) + std::abs(ground.green() - page.green()) +
                          std::abs(ground.blue() - page.blue());
        EXPECT_LE(apart, 12) << ground.name().toStdString() << " left of the first button, "
                             << page.name().toStdString() << " on the bar";
    }
    theme::setSkin(theme::kDefaultSkin);
}

// The tray window lays its version label over the foot of the menu and its
// transfer rates over the page's bottom right corner, coloured by the host's
// base sheet: readable on the module's grounds in every skin, the
// dark one included, where the page marks its window; off the page (another
// tab of the host) the mark is gone.
TEST_F(MainPageShellTest, TheHostsVersionAndRateTextsStayReadableOverThePageInEverySkin)
{
    signInWith(tasksReply(3, 40));
    QWidget* window = mainPage()->window();
    QFile base(QStringLiteral(":/StyleSheet/AppBase.qss"));
    ASSERT_TRUE(base.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(StyleController::ReplaceColourTokens(base.readAll()));
    QLabel version(QStringLiteral("版本 6.0.2.4"), window);
    version.setObjectName(QStringLiteral("lblVersion"));
    version.setStyleSheet(sheet);
    version.adjustSize();
    version.move(20, window->height() - 36); // where the tray window puts it
    version.show();
    version.raise();
    // The transfer rates, 30 px from the right edge.
    QWidget speed(window);
    speed.setObjectName(QStringLiteral("wgtSpeed"));
    speed.setStyleSheet(sheet);
    QLabel upload(QStringLiteral("0.00Kbps"), &speed);
    upload.setObjectName(QStringLiteral("lblUploadSpeed"));
    upload.adjustSize();
    speed.setGeometry(window->width() - 30 - upload.width(), window->height() - 30, upload.width(), 30);
    speed.show();
    speed.raise();
    for (int skin : {theme::kDefaultSkin, theme::kDarkSkin, theme::kFreshSkin}) {
        SCOPED_TRACE(skin);
        theme::setSkin(skin);
        EXPECT_EQ(window->property("darkPage").toBool(), skin == theme::kDarkSkin);
        QApplication::processEvents();
        const QImage shot = window->grab().toImage();
        EXPECT_GE(OstrickTest::textContrast(shot, version.geometry()), 4.5) << "version";
        EXPECT_GE(OstrickTest::textContrast(shot, QRect(speed.mapTo(window, upload.pos()), upload.size())), 4.5)
            << "upload rate";
    }
    theme::setSkin(theme::kDarkSkin);
    mainPage()->hide();
    EXPECT_FALSE(window->property("darkPage").toBool());
    mainPage()->show();
    EXPECT_TRUE(window->property("darkPage").toBool());
    theme::setSkin(theme::kDefaultSkin);
    EXPECT_FALSE(window->property("darkPage").toBool());
}

} // namespace
