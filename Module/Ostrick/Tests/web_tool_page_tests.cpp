// The web-tool pages: the floating button's place, the link it opens and a
// browser that cannot be started.
#include <QLabel>
#include <QListWidget>
#include <QMovie>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include "Pages/web_tool_page.h"
#include "Widgets/message_dialog.h"
#include "WgtOstrick.h"
#include "Pages/main_page_widget.h"
#include "Widgets/theme.h"
#include "module_test_kit.h"

namespace {

using OstrickTest::ModuleTest;
using Kind = MessageBoxSink::Kind;

// Needs nothing beyond the module kit: its login, the links it records instead of opening, and its
// message sink.
class WebToolPageTest : public ModuleTest {};

TEST_F(WebToolPageTest, TheButtonSitsCentredTwentyPixelsAboveTheBottom)
{
    WgtOstrickFullView page;
    page.show();
    QLabel* label = page.findChild<QLabel*>("labMv");
    QToolButton* button = page.findChild<QToolButton*>("btnGo");
    ASSERT_TRUE(label && button);
    EXPECT_EQ(page.size(), QSize(1079, 738));
    EXPECT_EQ(label->geometry(), QRect(0, 0, 1079, 738));
    // The button is centred by its half width of 69: 1079 / 2 is 539, less 69 gives 470. Its
    // height of 36 and the gap of 20 give 738 - 36 - 20 = 682.
    EXPECT_EQ(button->pos(), QPoint(470, 682));
    EXPECT_EQ(button->text(), "立即制作");
    // At 600 by 400 the same rule gives 231 and 344.
    page.resize(600, 400);
    // The button follows the page's resize event.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->pos() == QPoint(300 - 69, 400 - 36 - 20); }, 30000))
        << button->pos().x() << "," << button->pos().y();
}

TEST_F(WebToolPageTest, EachPageOpensItsToolWithTheCurrentUser)
{
    login("tok-first-0123456789", 7);
    WgtOstrickFullView fullView;
    WgtOstrickModelView modelView;
    WgtOstrickWander wander;
    fullView.findChild<QToolButton*>("btnGo")->click();
    // The user changes while the pages exist. The second click on the same page must carry the new
    // token, so the address has to be built at the click and not when the page is made.
    login("tok-second-0123456789", 8);
    fullView.findChild<QToolButton*>("btnGo")->click();
    modelView.findChild<QToolButton*>("btnGo")->click();
    wander.findChild<QToolButton*>("btnGo")->click();
    ASSERT_EQ(openedLinks.size(), 4);
    // The first link is checked by its token alone, because session() already describes the second
    // user here.
    EXPECT_TRUE(openedLinks[0].toString().contains("tok-first-0123456789"));
    EXPECT_EQ(openedLinks[1].toString(), session()->vrToolUrl());
    EXPECT_TRUE(openedLinks[1].toString().contains("tok-second-0123456789"));
    EXPECT_TRUE(openedLinks[1].toString().contains("8"));
    EXPECT_EQ(openedLinks[2].toString(), session()->modelToolUrl());
    EXPECT_EQ(openedLinks[3].toString(), session()->roamToolUrl());
    EXPECT_TRUE(sink->Shown().isEmpty());
}

TEST_F(WebToolPageTest, ABrowserThatCannotStartShowsTheJumpError)
{
    login();
    // Makes the opening of links report failure, which turns the click into an error message.
    answerLinks(false);
    WgtOstrickWander page;
    page.findChild<QToolButton*>("btnGo")->click();
    ASSERT_EQ(sink->Shown(Kind::Error).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "网页跳转失败");
    EXPECT_EQ(sink->Shown(Kind::Error)[0].text, "请先设置默认浏览器，或联系客服协助处理。");
    // The dialog itself, as it shows without a sink.
    MessageDialog dialog(nullptr);
    dialog.setMessage("网页跳转失败", "请先设置默认浏览器，或联系客服协助处理。");
    dialog.setIcon(":/images/error_tip.png");
    dialog.setButtonText({});
    // The dialog is shown without a modal loop, so the test runs on to the picture.
    dialog.show();
    OstrickTest::saveSkinnedScreenshot(&dialog, "open_url_error_dialog", "message_dialog", theme::currentSkin());
}

TEST_F(WebToolPageTest, TheMainPageShowsTheToolsBehindTheirMenuEntries)
{
    WgtOstrick* root = module();
    root->setCurrentIndex(1);
    QListWidget* menu = mainPage()->findChild<QListWidget*>("listWgtMainMenu");
    ASSERT_EQ(menu->count(), 8);
    // Names and texts run in parallel by row, so the order of the menu is part of what is checked.
    const QStringList names = {"btn_main_menu_underway",       "btn_main_menu_completed",
                               "btn_main_menu_model_convert",  "btn_main_menu_render_config",
                               "btn_main_menu_basic_settings", "btn_main_menu_full_view",
                               "btn_main_menu_model_view",     "btn_main_menu_wander"};
    const QStringList texts = {"渲染中",   "已完成",   "模型转换", "渲染环境",
                               "基本设置", "全景发布", "模型展示", "漫游制作"};
    for (int row = 0; row < 8; ++row) {
        // The entries are buttons set as item widgets on the list, so name and text are read from
        // the button and not from the list item.
        auto* button = qobject_cast<QAbstractButton*>(menu->itemWidget(menu->item(row)));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->objectName(), names[row]);
        EXPECT_EQ(button->text(), texts[row]);
    }
    mainPage()->findChild<QAbstractButton*>("btn_main_menu_full_view")->click();
    QStackedWidget* stack = mainPage()->findChild<QStackedWidget*>("stackedWidget");
    EXPECT_NE(qobject_cast<WgtOstrickFullView*>(stack->currentWidget()), nullptr);
    EXPECT_TRUE(mainPage()->findChild<QAbstractButton*>("btn_main_menu_full_view")->isChecked());
    // The other direction: changing the stack moves the menu's current row to the same index. Rows
    // and stack pages must therefore keep one order.
    stack->setCurrentIndex(2);
    EXPECT_EQ(menu->currentRow(), 2);
    // Index 5 is the full view, the sixth entry in the names above.
    stack->setCurrentIndex(5);
    // The page's animation has moved on a few frames before the picture.
    auto* movie = stack->currentWidget()->findChild<QMovie*>();
    ASSERT_NE(movie, nullptr);
    // The spy counts from here on, so the three frames waited for are new ones, whatever the
    // animation played before.
    QSignalSpy frames(movie, &QMovie::frameChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.count() >= 3; }, 30000));
    // The picture must be as large as the whole module, so the main page has to fill its root.
    EXPECT_EQ(
        OstrickTest::saveSkinnedScreenshot(mainPage(), "main_page_full_view", "main_page_widget", theme::currentSkin())
            .size(),
        root->size());
}

} // namespace
