// The camera and layer editor: the record shown and returned, the frame
// range refusal, and what each app type shows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include <Utils/MessageBoxSink.h>

#include "ModalDriver/ModalDriver.h"
#include "Support/Wait.h"
#include "TaskEditor/WgtVendrelCameraEditor.h"

namespace {

// A record with several values outside what the dialog's fields can hold, so a round trip shows
// how each one is limited or rounded.
CameraArgs Record()
{
    CameraArgs args;
    args.name = "cam_1";
    args.width = 0;
    args.height = 1080;
    args.frames = "1-10";
    args.outputPath = "/out";
    args.imFile = "D:/maps/a.vrmap";
    args.lcFile = "D:/maps/b.vrlmap";
    args.rendUsesamp = true;
    args.rendThre = 0.0149;
    args.rendMaxsamp = 4096;
    // Above the field's maximum: it comes back as 4096.
    args.rendMinsamp = 5000;
    args.rendTime = 1.234;
    return args;
}

template <class T>
T* Child(QWidget* dialog, const char* name)
{
    T* child = dialog->findChild<T*>(name);
    // ASSERT_NE needs a void function, so a missing child is reported by name and null is still
    // returned.
    EXPECT_NE(child, nullptr) << name;
    return child;
}

TEST(CameraEditor, ShowsAndReturnsTheRecord)
{
    WgtVendrelCameraEditor editor(pb::APP_TYPE_BLD, true, Record());
    EXPECT_EQ(Child<QLabel>(&editor, "labTitle")->text(), "cam_1");
    // The record's width of 0 is raised to the spin box's minimum of 1.
    EXPECT_EQ(Child<QSpinBox>(&editor, "spWidth")->value(), 1);
    // The row's light-map files are shown, so an unchanged OK keeps them.
    EXPECT_EQ(Child<QLineEdit>(&editor, "leIm")->text(), "D:/maps/a.vrmap");
    EXPECT_EQ(Child<QLineEdit>(&editor, "leLc")->text(), "D:/maps/b.vrlmap");
    // Blanks around a range are cut before it is checked and returned; blanks inside it are
    // refused.
    Child<QLineEdit>(&editor, "leRenderRange")->setText("  1-20  ");
    const CameraArgs out = editor.GetCameraArgs();
    // The dialog does not hand the name back, so a caller has to keep its own.
    EXPECT_TRUE(out.name.isEmpty());
    EXPECT_EQ(out.width, 1);
    EXPECT_EQ(out.height, 1080);
    EXPECT_EQ(out.frames, "1-20");
    EXPECT_EQ(out.outputPath, "/out");
    EXPECT_EQ(out.imFile, "D:/maps/a.vrmap");
    EXPECT_EQ(out.lcFile, "D:/maps/b.vrlmap");
    EXPECT_TRUE(out.rendUsesamp);
    // The field keeps two decimals: 0.0149 becomes 0.01, and below 1.234 becomes 1.23.
    EXPECT_DOUBLE_EQ(out.rendThre, 0.01);
    EXPECT_EQ(out.rendMaxsamp, 4096);
    EXPECT_EQ(out.rendMinsamp, 4096);
    EXPECT_DOUBLE_EQ(out.rendTime, 1.23);
}

TEST(CameraEditor, AppTypeDecidesWhatIsShown)
{
    struct Case {
        pb::AppType appType;
        // The constructor's flag; the three fields after it are the expected visibility of each
        // group.
        bool lightMap;
        bool resolution, lightMaps, blender;
    };
    // The two 3ds Max cases differ only in the flag, which alone decides there whether the light
    // maps show.
    const Case cases[] = {
        {pb::APP_TYPE_MAX, true, true, true, false},
        {pb::APP_TYPE_MAX, false, true, false, false},
        {pb::APP_TYPE_HOUDINI, false, false, false, false},
        {pb::APP_TYPE_BLD, false, true, false, true},
    };
    for (const auto& c : cases) {
        WgtVendrelCameraEditor editor(c.appType, c.lightMap, Record());
        // The dialog is never shown, so isVisible would be false for every child; isHidden tells
        // only what was hidden explicitly.
        EXPECT_EQ(!Child<QWidget>(&editor, "wgtResolution")->isHidden(), c.resolution) << c.appType;
        EXPECT_EQ(!Child<QWidget>(&editor, "gbLightMap")->isHidden(), c.lightMaps) << c.appType;
        EXPECT_EQ(!Child<QWidget>(&editor, "wgtBlenderArgs")->isHidden(), c.blender) << c.appType;
        // Hidden rows still give back what they hold.
        EXPECT_EQ(editor.GetCameraArgs().height, 1080);
    }
}

TEST(CameraEditor, BadRangeIsRefusedAndTheDialogStaysOpen)
{
    MessageBoxSink sink;
    TestKit::ModalDriver driver;
    int attempts = 0;
    // Runs while exec() blocks below, so it has to end with an accepted OK or exec() would not
    // return.
    driver.OnShown("WgtVendrelCameraEditor", [&attempts](QWidget* window) {
        auto* range = window->findChild<QLineEdit*>("leRenderRange");
        auto* ok = window->findChild<QToolButton*>("btnOk");
        range->setText("1, 3");
        ok->click();
        // Counts 1 only if the refused OK left the dialog open.
        attempts += window->isVisible() ? 1 : 0;
        range->setText("1,3,5-12");
        ok->click();
    });
    WgtVendrelCameraEditor editor(pb::APP_TYPE_MAX, false, Record());
    EXPECT_EQ(editor.exec(), QDialog::Accepted);
    EXPECT_EQ(attempts, 1);
    // Two clicks but one error: the second range passes without a message.
    const auto errors = sink.Shown(MessageBoxSink::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].title, "参数错误");
    EXPECT_EQ(errors[0].text, "帧范围设置不正确，列: 1,3,5-12 （中间用英文逗号隔开）");
    EXPECT_EQ(editor.GetCameraArgs().frames, "1,3,5-12");
}

TEST(CameraEditor, CancelAndCloseReject)
{
    // Driver and editor are new for each button, so each handler serves just the dialog of its own
    // round.
    for (const char* button : {"btnCancel", "btnClose"}) {
        TestKit::ModalDriver driver;
        driver.OnShown("WgtVendrelCameraEditor",
                       [button](QWidget* window) { window->findChild<QToolButton*>(button)->click(); });
        WgtVendrelCameraEditor editor(pb::APP_TYPE_MAX, false, Record());
        EXPECT_EQ(editor.exec(), QDialog::Rejected) << button;
    }
}

} // namespace
