#include <gtest/gtest.h>

#include <QRadioButton>

#include "Common/theme.h"
#include "Logic/settings.h"
#include "Widgets/skin_change_widget.h"
#include "module_test_kit.h"
#include "skin_test_kit.h"

namespace OstrickTest {
namespace {

using ThemeTest = SkinTest;

QString checkedButton(SkinChangeWidget& chooser)
{
    for (auto* button : chooser.findChildren<QRadioButton*>()) {
        if (button->isChecked())
            return button->objectName();
    }
    return QString();
}

TEST_F(ThemeTest, StoredSkinDecidesChooserIconsAndPaintedColours)
{
    struct Case {
        QString stored;
        QString button;
        QString suffix;
        QColor card;
    };
    const Case cases[] = {
        {"", "btnNormal", "", QColor("#FFFFFF")},
        {"0", "btnNormal", "", QColor("#FFFFFF")},
        {"1", "btnDark", "_dark", QColor("#383C45")},
        {"2", "btnFresh", "_fresh", QColor("#FFFFFF")},
        {"7", "btnNormal", "", QColor("#FFFFFF")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        storeSkin(c.stored);
        SkinChangeWidget chooser(nullptr);
        chooser.showAt(300, 200);
        EXPECT_EQ(checkedButton(chooser), c.button);
        EXPECT_EQ(theme::copyOrderIcon(), ":/images/operator_copy_order" + c.suffix + ".png");
        EXPECT_EQ(theme::moreIcon(), ":/images/operator_more" + c.suffix + ".png");
        EXPECT_EQ(theme::detailIcon(), ":/images/operator_detail" + c.suffix + ".png");
        EXPECT_EQ(pixelAt(&chooser, QPoint(170, 40)), c.card);
        chooser.hide();
    }
}

TEST_F(ThemeTest, SwitchRestylesLiveRegisteredWidgetsOnly)
{
    auto shown = std::make_unique<SkinChangeWidget>(nullptr);
    auto hidden = std::make_unique<SkinChangeWidget>(nullptr);
    auto gone = std::make_unique<SkinChangeWidget>(nullptr);
    shown->showAt(100, 100);
    EXPECT_EQ(shown->styleSheet(), sheet("skin_change_widget", 0));
    gone.reset();

    hidden->findChild<QRadioButton*>("btnDark")->click();

    EXPECT_EQ(LocalSettings::instance()->skin(), 1);
    EXPECT_EQ(shown->styleSheet(), sheet("skin_change_widget", 1));
    EXPECT_EQ(hidden->styleSheet(), sheet("skin_change_widget", 1));
    EXPECT_NE(sheet("skin_change_widget", 1), sheet("skin_change_widget", 0));
}

TEST_F(ThemeTest, ChoosingCurrentSkinStoresAndRestylesNothing)
{
    storeSkin("1");
    SkinChangeWidget chooser(nullptr);
    chooser.setStyleSheet("QWidget { color: red; }");
    chooser.showAt(100, 100);
    chooser.findChild<QRadioButton*>("btnDark")->click();
    EXPECT_EQ(chooser.styleSheet(), "QWidget { color: red; }");
    EXPECT_EQ(LocalSettings::instance()->value("skin"), "1");
}

TEST_F(ThemeTest, SecondApplyShowsItsSheetButSwitchKeepsFirstName)
{
    QWidget widget;
    theme::applySkin(&widget, "skin_change_widget");
    theme::applySkin(&widget, "context_menu");
    EXPECT_EQ(widget.styleSheet(), sheet("context_menu", 0));
    EXPECT_EQ(widget.windowTitle(), "Ostrick");
    theme::setSkin(1);
    EXPECT_EQ(widget.styleSheet(), sheet("skin_change_widget", 1));
}

TEST_F(ThemeTest, UnknownSkinKeepsTheFormsSheet)
{
    storeSkin("7");
    QWidget widget;
    widget.setStyleSheet("QWidget { color: blue; }");
    theme::applySkin(&widget, "skin_change_widget");
    EXPECT_EQ(widget.styleSheet(), "QWidget { color: blue; }");
}

TEST_F(ThemeTest, MemberLevelsAndTaskShowMode)
{
    const std::pair<int, QString> names[] = {{0, ""}, {1, "普通会员"}, {2, "黄金会员"}, {3, "铂金会员"},
                                             {4, "钻石会员"}, {5, "皇冠会员"}, {6, ""}};
    for (const auto& [level, name] : names)
        EXPECT_EQ(theme::vipLevelName(level), name) << level;
    EXPECT_EQ(theme::vipLevelIcon(3), ":/images/vip_level_3.png");
    EXPECT_EQ(theme::vipLevelBackIcon(3), ":/images/vip_level_back_3.png");
    EXPECT_EQ(theme::checkBoxIcon(true), ":/images/check_box_checked.png");
    EXPECT_EQ(theme::checkBoxIcon(false), ":/images/check_box_unchecked.png");

    LocalSettings::instance()->setValue("task_show_mode", QString());
    EXPECT_EQ(theme::taskShowMode(), 0);
    theme::setTaskShowMode(1);
    EXPECT_EQ(LocalSettings::instance()->value("task_show_mode"), "1");
    EXPECT_EQ(theme::taskShowMode(), 1);
    theme::setTaskShowMode(0);
}

TEST_F(ThemeTest, ChooserScreenshotsInEachSkin)
{
    QList<QImage> shots;
    for (int skin = 0; skin < 3; ++skin) {
        storeSkin(QString::number(skin));
        SkinChangeWidget chooser(nullptr);
        chooser.showAt(100, 100);
        shots << saveSkinnedScreenshot(&chooser, QStringLiteral("skin_change_widget_%1").arg(skin),
                                       "skin_change_widget", skin);
    }
    expectSkinsChangeThePicture(shots, "skin_change_widget");
}

} // namespace
} // namespace OstrickTest
