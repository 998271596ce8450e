#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include "ModalDriver/ModalDriver.h"
#include "Utils/FilePicker.h"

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

double luminance(const QColor& colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast between a rendered text's background (its most common colour)
// and its strongest glyph pixel.
double textContrast(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(QColor(background), QColor(it.key())));
    return best;
}

// A folder picker opened from a skinned page draws its labels readably.
TEST_F(ThemeTest, FileDialogLabelsStayReadableInEverySkin)
{
    QTemporaryDir folder;
    for (const QString& skin : {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}) {
        SCOPED_TRACE(skin.toStdString());
        storeSkin(skin);
        QWidget page;
        theme::applySkin(&page, QStringLiteral("basic_settings_widget"));
        page.resize(600, 400);
        page.show();
        TestKit::ModalDriver driver;
        int sampled = 0;
        driver.OnShown("QFileDialog", [&](QWidget* window) {
            window->resize(700, 450);
            QApplication::processEvents();
            const QImage shot = window->grab().toImage();
            for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
                auto* label = window->findChild<QLabel*>(name);
                if (!label || !label->isVisible() || label->text().isEmpty())
                    continue;
                SCOPED_TRACE(name);
                const QRect area(label->mapTo(window, QPoint(0, 0)), label->size());
                EXPECT_GE(textContrast(shot.copy(area)), 4.5);
                ++sampled;
            }
            static_cast<QFileDialog*>(window)->reject();
        });
        FilePicker::GetExistingDirectory(&page, QStringLiteral("请选择默认下载路径"), folder.path());
        EXPECT_EQ(driver.Handled(), 1);
        EXPECT_GE(sampled, 2);
    }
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
