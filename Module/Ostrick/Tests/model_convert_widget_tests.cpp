// The model conversion page: the drop rules, the picker and its remembered
// folder, the delete button and the hand-over of a conversion.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QComboBox>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include "Widgets/theme.h"
#include "Logic/settings.h"
#include "ModalDriver/DropFiles.h"
#include "Pages/model_convert_widget.h"
#include "main_page_test_kit.h"

namespace {

using Kind = MessageBoxSink::Kind;

// Gives each case a conversion page of its own, helpers that act on it as a user would, and two
// predicates for its looks.
class ModelConvertTest : public OstrickTest::MainPageTest {
protected:
    // Drags the files over the drop area; true when the drag was accepted,
    // and then drops them.
    bool drop(const QStringList& paths) { return TestKit::DropFiles(page.findChild<QWidget*>("wgtDragCore"), paths); }
    void pressTip()
    {
        // The event goes straight to the label through sendEvent, so whatever the press starts,
        // the picker included, is over when this returns.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(page.findChild<QLabel*>("labTip1"), &press);
    }
    // This is not the negation of emptyLook: a page caught halfway, with the count shown but the
    // button hidden, fails both.
    bool chosenLook()
    {
        return page.findChild<QWidget*>("wgtFileCount")->isVisible() &&
               page.findChild<QWidget*>("btnDo")->isVisible() && !page.findChild<QWidget*>("wgtNullTask")->isVisible();
    }
    bool emptyLook()
    {
        return !page.findChild<QWidget*>("wgtFileCount")->isVisible() &&
               !page.findChild<QWidget*>("btnDo")->isVisible() && page.findChild<QWidget*>("wgtNullTask")->isVisible();
    }
    QString countText() { return page.findChild<QLabel*>("labFileCount")->text(); }

    // Built with the fixture object, thus before SetUp runs, and still hidden. The cases call
    // show() first, because isVisible() is false for the children of a hidden window.
    ModelConvertWidget page;
};

TEST_F(ModelConvertTest, StartsEmptyWithFifteenVersionsAndTheTerms)
{
    page.show();
    EXPECT_TRUE(emptyLook());
    auto* versions = page.findChild<QComboBox*>("comboBox");
    // 2010 to 2024 inclusive makes 15 entries. The assertion stops the case before index 14 is
    // read from a shorter list.
    ASSERT_EQ(versions->count(), 15);
    EXPECT_EQ(versions->itemText(0), "2010");
    EXPECT_EQ(versions->itemText(14), "2024");
    EXPECT_EQ(versions->currentText(), "2010");
    auto* terms = page.findChild<QTextEdit*>("textEdit");
    EXPECT_FALSE(terms->isEnabled());
    EXPECT_TRUE(terms->toPlainText().contains("1.模型转换计费为 2R币/Gb/次。"));
    EXPECT_TRUE(terms->toPlainText().contains("5.会员可享受不同折扣"));
}

// The drop area's pictures have no ground of their own: the area's colour
// shows around the glyph in every skin, not a light box on the dark one.
TEST_F(ModelConvertTest, TheDropPictureLiesOnTheAreasGroundInEverySkin)
{
    page.resize(1100, 700);
    page.show();
    QLabel* logo = page.findChild<QLabel*>("labStatusLogo");
    QWidget* area = page.findChild<QWidget*>("wgtDragCore");
    for (int skin : {theme::kDefaultSkin, theme::kDarkSkin, theme::kFreshSkin}) {
        SCOPED_TRACE(skin);
        theme::setSkin(skin);
        // Lets pending style and layout events run, so that the picture shows the new skin.
        QApplication::processEvents();
        const QImage shot = page.grab().toImage();
        // Both points are mapped into the page, since the picture is of the whole page. One lies
        // in the logo's top left corner, beside the glyph, the other 4 pixels inside the area's
        // left edge.
        const QColor corner = shot.pixelColor(logo->mapTo(&page, QPoint(1, 1)));
        const QColor ground = shot.pixelColor(area->mapTo(&page, QPoint(4, area->height() / 2)));
        EXPECT_EQ(corner, ground) << corner.name().toStdString() << " on " << ground.name().toStdString();
    }
    theme::setSkin(theme::kDefaultSkin);
    // No file has been added, so the page does not show this picture. Its corner is read from the
    // image itself, where alpha 0 means fully transparent.
    EXPECT_EQ(QImage(":/images/model_convert_drag_ok.png").pixelColor(1, 1).alpha(), 0) << "the chosen look's picture";
}

TEST_F(ModelConvertTest, DropRules)
{
    page.show();
    struct Case {
        QStringList paths;
        bool accepted;
    };
    // The first path decides. An upper-case ".MAX" is refused, and so is a .fbx followed by a
    // .max, while a leading .max lets the .fbx and .txt in with it.
    const Case cases[] = {
        {{"/m/A.MAX"}, false},
        {{"/m/a.fbx", "/m/b.max"}, false},
        {{"/m/a.max", "/m/b.fbx", "/m/c.txt"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drop(c.paths), c.accepted) << c.paths.join(",").toStdString();
    // The two refused drops added nothing, so the three files come from the last one.
    EXPECT_EQ(page.modelFiles().size(), 3);
    EXPECT_TRUE(chosenLook());
    // A file already on the page is accepted again but not added twice.
    EXPECT_TRUE(drop({"/m/a.max"}));
    EXPECT_EQ(page.modelFiles().size(), 3);
    EXPECT_TRUE(countText().endsWith("等3个文件"));
    // The name is compared with the page's own first entry, so no order is assumed. section('/',
    // -1) turns "/m/a.max" into "a.max".
    EXPECT_TRUE(countText().startsWith(page.modelFiles().first().section('/', -1)));
}

TEST_F(ModelConvertTest, DeleteEmptiesThePage)
{
    page.show();
    page.addModelFiles({"/m/a.max"});
    EXPECT_EQ(countText(), "a.max等1个文件");
    EXPECT_TRUE(chosenLook());
    page.findChild<QToolButton*>("btnDelete")->click();
    EXPECT_TRUE(emptyLook());
    EXPECT_TRUE(page.modelFiles().isEmpty());
}

TEST_F(ModelConvertTest, ConvertingHandsOverAndEmptiesKeepingTheVersion)
{
    page.show();
    page.addModelFiles({"/m/a.max", "/m/b.max"});
    page.findChild<QComboBox*>("comboBox")->setCurrentText("2018");
    // Copied before the click, because converting empties the page's list.
    const QStringList files = page.modelFiles();
    QSignalSpy converted(&page, &ModelConvertWidget::sglNewModelConvert);
    page.findChild<QToolButton*>("btnDo")->click();
    ASSERT_EQ(converted.count(), 1);
    EXPECT_EQ(converted[0][0].toStringList(), files);
    EXPECT_EQ(converted[0][1].toString(), "2018");
    EXPECT_TRUE(emptyLook());
    EXPECT_EQ(page.findChild<QComboBox*>("comboBox")->currentText(), "2018");
}

TEST_F(ModelConvertTest, ThePickerRemembersTheFolderOfTheFirstFile)
{
    page.show();
    // An empty answer acts as a cancelled picker: the box is recorded, but no file is added.
    sink->AnswerPicker({});
    pressTip();
    ASSERT_EQ(sink->Shown(Kind::OpenFiles).size(), 1);
    // For a picker the sink keeps the start folder in text and the file filter in button.
    const auto box = sink->Shown(Kind::OpenFiles)[0];
    EXPECT_EQ(box.title, "请选择3dsMax文件");
    EXPECT_EQ(box.text, "C:/");
    EXPECT_EQ(box.button, ".max文件(*.max)");
    EXPECT_TRUE(page.modelFiles().isEmpty());

    // The two files lie in different folders, which shows that the first one sets the remembered
    // folder.
    sink->AnswerPicker({"/scenes/x/one.max", "/scenes/y/two.max"});
    pressTip();
    EXPECT_EQ(page.modelFiles().size(), 2);
    EXPECT_EQ(LocalSettings::instance()->value("last_use_path"), "/scenes/x");

    // Another page (as after a restart) starts in that folder.
    ModelConvertWidget later;
    later.show();
    sink->AnswerPicker({"/scenes/x/one.max"});
    // pressTip works on the fixture's own page, so the press for this second page is built here.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(later.findChild<QLabel*>("labTip1"), &press);
    // Two pickers came from the first page and one from the second, which is therefore at index 2.
    ASSERT_EQ(sink->Shown(Kind::OpenFiles).size(), 3);
    EXPECT_EQ(sink->Shown(Kind::OpenFiles)[2].text, "/scenes/x");
    OstrickTest::saveSkinnedScreenshot(&page, "model_convert_page", "model_convert_widget", theme::currentSkin());
}

} // namespace
