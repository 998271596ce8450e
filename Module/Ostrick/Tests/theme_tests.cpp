#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QRadioButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include "ModalDriver/ModalDriver.h"
#include "Support/Contrast.h"
#include "Support/Screenshot.h"
#include "Support/Wait.h"
#include "Utils/FilePicker.h"

#include "Widgets/theme.h"
#include "Logic/settings.h"
#include "TaskView/table_widget.h"
#include "Widgets/context_menu.h"
#include "Widgets/message_dialog.h"
#include "Widgets/plugin_install_result_widget.h"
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
                EXPECT_GE(textContrast(shot, area), 4.5);
                ++sampled;
            }
            static_cast<QFileDialog*>(window)->reject();
        });
        FilePicker::GetExistingDirectory(&page, QStringLiteral("请选择默认下载路径"), folder.path());
        EXPECT_EQ(driver.Handled(), 1);
        EXPECT_GE(sampled, 2);
    }
}

// The texts the skins draw on their own pictures and grounds, sampled from
// the rendering: the entries of the row menu, a dialog's title on its title
// picture, the task table's header and the plugin repair results. The measure is the WCAG 2 contrast
// ratio, the one the artwork table is checked with; 4.5 is its level for
// body text, and these texts are 13 to 16 px. The header band itself is never
// black.
TEST_F(ThemeTest, MenuTitleAndHeaderTextsStayReadableInEverySkin)
{
    for (int skin = 0; skin < 3; ++skin) {
        SCOPED_TRACE(skin);
        storeSkin(QString::number(skin));

        ContextMenu menu;
        ContextMenu::addButtonAction(&menu, QStringLiteral("复制订单号"));
        ContextMenu::addButtonAction(&menu, QStringLiteral("删除任务"));
        menu.popup(QPoint(200, 200));
        ASSERT_TRUE(TestKit::WaitFor([&] { return menu.isVisible(); }));
        QApplication::processEvents();
        const QImage menuShot = menu.grab().toImage();
        const auto entries = menu.findChildren<QPushButton*>();
        ASSERT_EQ(entries.size(), 2);
        for (QPushButton* entry : entries) {
            SCOPED_TRACE(entry->text().toStdString());
            EXPECT_GE(textContrast(menuShot, QRect(entry->mapTo(&menu, QPoint(0, 0)), entry->size())), 4.5);
        }
        menu.close();

        QuestionDialog question(nullptr);
        question.setQuestion(QStringLiteral("更新成功"), QStringLiteral("更新包下载完成"),
                             QStringLiteral("重启3dsMax即可生效。"));
        question.show();
        QApplication::processEvents();
        auto* title = question.findChild<QLabel*>("labTitle");
        ASSERT_TRUE(title);
        const QRect titleArea(title->mapTo(&question, QPoint(0, 0)),
                              QSize(title->fontMetrics().horizontalAdvance(title->text()) + 4, title->height()));
        EXPECT_GE(textContrast(question.grab().toImage(), titleArea), 4.5) << "dialog title";
        question.hide();

        TableWidget table({{QStringLiteral("文件名"), 0, true}, {QStringLiteral("状态"), 1, false}}, nullptr);
        table.resize(700, 400);
        table.show();
        QApplication::processEvents();
        QHeaderView* header = table.findChild<QTableView*>()->horizontalHeader();
        const QImage tableShot = table.grab().toImage();
        const QRect headerArea(header->mapTo(&table, QPoint(0, 0)), QSize(header->width(), 45));
        EXPECT_GE(textContrast(tableShot, headerArea), 4.5) << "table header";
        const QColor band = tableShot.pixelColor(headerArea.center().x(), headerArea.top() + 4);
        EXPECT_GT(contrastRatio(band, Qt::black), 1.2) << "header band " << band.name().toStdString();

        // The plugin repair results: secondary texts on the dialog's card.
        PluginInstallResultWidget results(nullptr);
        results.addResult({true, {}, "Autodesk 3ds Max 2024", "2024", "/opt/Autodesk/3ds Max 2024"});
        results.show();
        QApplication::processEvents();
        auto* rows = results.findChild<QTableWidget*>();
        ASSERT_TRUE(rows);
        const QImage resultShot = results.grab().toImage();
        for (int column = 0; column < 2; ++column) {
            const QRect cell = rows->visualRect(rows->model()->index(0, column));
            const QRect area(rows->viewport()->mapTo(&results, cell.topLeft()), cell.size());
            EXPECT_GE(textContrast(resultShot, area), 4.5) << "plugin result column " << column;
        }
    }
}

// The repair results open over the module root, which carries a sheet of its
// own: the dialog's header rule still takes effect there, in every skin (its
// sections 55 px high, their texts readable on the card, never on black).
TEST_F(ThemeTest, PluginResultsHeaderTakesItsSkinUnderAStyledRoot)
{
    for (int skin = 0; skin < 3; ++skin) {
        SCOPED_TRACE(skin);
        storeSkin(QString::number(skin));
        QWidget root;
        root.setStyleSheet(QStringLiteral("QListWidget::item:hover { background: transparent; }"));
        root.resize(900, 700);
        root.show();
        PluginInstallResultWidget results(&root);
        results.addResult({true, {}, "Autodesk 3ds Max 2024", "2024", "/opt/Autodesk/3ds Max 2024"});
        results.show();
        ASSERT_TRUE(TestKit::WaitFor([&] { return results.isVisible(); }));
        QApplication::processEvents();
        QHeaderView* header = results.findChild<QTableWidget*>()->horizontalHeader();
        EXPECT_GE(header->height(), 55);
        const QImage shot = results.grab().toImage();
        const QColor band = TestKit::PixelOf(shot, &results, header, QPoint(header->width() - 4, header->height() / 2));
        EXPECT_GT(contrastRatio(band, Qt::black), 1.2) << "header band " << band.name().toStdString();
        EXPECT_EQ(TestKit::LowContrastTexts(&results, shot), QStringList());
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
        {"", "btnNormal", "", QColor("#FFFFFF")},     {"0", "btnNormal", "", QColor("#FFFFFF")},
        {"1", "btnDark", "_dark", QColor("#383C45")}, {"2", "btnFresh", "_fresh", QColor("#FFFFFF")},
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
    const std::pair<int, QString> names[] = {{0, ""},         {1, "普通会员"}, {2, "黄金会员"}, {3, "铂金会员"},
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
