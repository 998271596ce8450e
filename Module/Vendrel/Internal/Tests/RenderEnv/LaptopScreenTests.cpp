// The module's dialogs whose forms start taller or wider than a small
// laptop's screen leaves free: each opens inside the free area with its
// buttons in sight and no text cut short or hard to read.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

#include "Controller/Controller.h"
#include "Main/TestRoots.h"
#include "Model/TaskAnalysis.h"
#include "RenderEnvTestKit.h"
#include "Support/Contrast.h"
#include "Support/Screen.h"
#include "Support/Screenshot.h"
#include "Support/TextFit.h"
#include "TaskEditor/WgtVendrelAnalysisAssetList.h"
#include "TaskEditor/WgtVendrelAnalysisError.h"
#include "TaskEditor/WgtVendrelRenderEnvEditor.h"
#include "TaskEditor/WgtVendrelTaskArgsEditor.h"
#include "WgtVendrelPreview.h"
#include "TaskEditor/WgtNodeTypeSelector.h"
#include "TaskEditor/WgtUseCloudAnalyse.h"
#include "TaskEditor/WgtUseNodeNumber.h"
#include "TaskEditor/WgtVendrelCameraEditor.h"
#include "TaskEditor/WgtVendrelRenderEnvSelector.h"
#include "WgtVendrelCustomer.h"
#include "WgtVendrelNotify.h"
#include "WgtVendrelPluginFixResult.h"
#include "WgtVendrelPluginManualFix.h"

namespace {

using namespace RenderEnvTest;

using LaptopScreen = SignedIn;

// Status 4 is the view that shows both btnOk and btnCancel, so the position checks cover the two
// of them. The folder is made but nothing is written into it.
Model::TaskAnalysis::Type Task()
{
    auto task = std::make_shared<Model::TaskAnalysis>();
    task->resultDir = TestKit::TestRoot() + "/results/laptop";
    QDir().mkpath(task->resultDir);
    task->status = 4;
    task->summary = "<b>1 个错误</b>";
    task->message = "<ul><li>缺少贴图</li></ul>";
    return task;
}

// Four of the five forms start taller than the 728 left free, so they have to shrink to fit. The
// error view's 716 leaves just 12 for the window frame.
TEST_F(LaptopScreen, LargeDialogsOpenInsideWithTheirButtonsInSight)
{
    // 1366×768 with a task bar 40 high along its bottom.
    TestKit::ScreenOfSize screen(QSize(1366, 768), QRect(0, 0, 1366, 728));
    // Without a screen of this size the geometry checks below would mean nothing, so the test
    // stops.
    ASSERT_TRUE(screen.Ok());
    const QRect free = screen.Free();
    const QString taskDir = TestKit::TestRoot() + "/task";
    QDir().mkpath(taskDir);
    // The table holds functions and not widgets: each dialog is built only in its own pass, after
    // the screen has its size, and is gone before the next one opens.
    const struct {
        const char* name; // start size of the form
        std::function<QWidget*()> make;
    } cases[] = {
        {"WgtVendrelTaskArgsEditor", // 886×811
         [&] { return new WgtVendrelTaskArgsEditor(QVariantMap{}, pb::APP_TYPE_MAX, taskDir); }},
        {"WgtVendrelRenderEnvEditor", [] { return new WgtVendrelRenderEnvEditor(nullptr, -1); }}, // 992×869
        {"WgtVendrelAnalysisAssetList",                                                           // 1066×759
         [] {
             return new WgtVendrelAnalysisAssetList({"D:/scene/maps/wood.jpg", "D:/scene/maps/stone.png"});
         }},
        {"WgtVendrelAnalysisError", [] { return new WgtVendrelAnalysisError(Task()); }},   // 1055×716
        {"WgtVendrelPreview", [] { return new WgtVendrelPreview(QString(), QString()); }}, // 1052×761
    };
    for (const auto& c : cases) {
        std::unique_ptr<QWidget> dialog(c.make());
        dialog->show();
        // Geometry is read only once the window is exposed, as the frame and final position are
        // not settled before that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get())) << c.name;
        // frameGeometry includes the title bar and borders, so a form that fits only without them
        // fails.
        EXPECT_TRUE(free.contains(dialog->frameGeometry())) << c.name;
        for (const char* name : {"btnOk", "btnCancel", "btnClose"}) {
            auto* button = dialog->findChild<QToolButton*>(name);
            // The forms do not all have each of these buttons, and a hidden one has no place to
            // check.
            if (button == nullptr || !button->isVisible())
                continue;
            // The button is checked twice, relative to the dialog and then to the screen: one
            // pushed past the dialog's edge would be clipped even if that spot were on the screen.
            const QRect inDialog(button->mapTo(dialog.get(), QPoint()), button->size());
            EXPECT_TRUE(dialog->rect().contains(inDialog)) << c.name << " " << name;
            EXPECT_TRUE(free.contains(QRect(button->mapToGlobal(QPoint()), button->size()))) << c.name << " " << name;
        }
        // Pending layout work is finished first, so that the text check and the picture see the
        // final sizes.
        TestKit::SettleLayouts(dialog.get());
        TestKit::ExpectTextsFit(dialog.get(), QString(c.name) + "-1366x768");
        // One picture serves both the readability check and the saved file, so the file shows
        // exactly what was judged.
        const QImage shot = dialog->grab().toImage();
        TestKit::ExpectReadable(dialog.get(), QString("Vendrel ") + c.name, shot, 3.0,
                                TestKit::BrandColours("Vendrel"));
        TestKit::SaveShot(shot, QString(c.name) + "-1366x768");
    }
}

// The module's other top-level windows, which fit a laptop's screen as
// they start: each opens inside with its buttons in sight and its texts
// readable.
TEST_F(LaptopScreen, SmallerWindowsOpenInsideWithTheirButtonsInSight)
{
    TestKit::ScreenOfSize screen(QSize(1366, 768), QRect(0, 0, 1366, 728));
    ASSERT_TRUE(screen.Ok());
    const QRect free = screen.Free();
    // Parent of the WgtVendrelCustomer window. It is declared before the loop so that it outlives
    // that child, which the unique_ptr deletes at the end of its pass.
    QWidget host;
    host.resize(800, 600);
    host.show();
    // Most entries are built from empty messages or lists: only the windows' own layout and texts
    // matter here, not any data.
    const struct {
        const char* name;
        std::function<QWidget*()> make;
    } cases[] = {
        {"WgtNodeTypeSelector", [] { return new WgtNodeTypeSelector(bs::FindTaskCloneConfigResp{}); }},
        {"WgtUseCloudAnalyse", [] { return new WgtUseCloudAnalyse(); }},
        {"WgtUseNodeNumber",
         [] {
             auto* dialog = new WgtUseNodeNumber();
             // As SelectNodeNumber fills it before its modal loop.
             dialog->findChild<QLabel*>("labMaxNumber")->setText("10");
             return dialog;
         }},
        {"WgtVendrelCameraEditor", [] { return new WgtVendrelCameraEditor(pb::APP_TYPE_MAX, false, CameraArgs{}); }},
        {"WgtVendrelRenderEnvSelector",
         [] {
             return new WgtVendrelRenderEnvSelector(pb::APP_TYPE_MAX,
                                                    google::protobuf::RepeatedPtrField<pb::UsableNodeType>{});
         }},
        {"WgtVendrelPluginFixResult", [] { return new WgtVendrelPluginFixResult({}); }},
        {"WgtVendrelPluginManualFix", [] { return new WgtVendrelPluginManualFix(); }},
        {"WgtVendrelCustomer", [&] { return new WgtVendrelCustomer(&host); }},
        {"WgtVendrelNotify",
         [] {
             auto* notice = new WgtVendrelNotify("渲染完成", "任务 1001 渲染完成");
             // Where its slide ends: resting on the right edge.
             notice->SetAnimationValue(100);
             return notice;
         }},
    };
    for (const auto& c : cases) {
        // The helpers below report failures from their own code, so the trace adds which window
        // was being checked.
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window(c.make());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Set again now that the window is shown, so that the notice is measured at the end of its
        // slide and not somewhere along it.
        if (auto* notice = qobject_cast<WgtVendrelNotify*>(window.get()))
            notice->SetAnimationValue(100);
        TestKit::SettleLayouts(window.get());
        // Does for these windows what the test above spells out by hand, with the same free area.
        TestKit::ExpectButtonsInside(window.get(), free, c.name);
        TestKit::ExpectTextsFit(window.get(), QString(c.name) + "-1366x768");
        TestKit::ExpectReadable(window.get(), QString("Vendrel ") + c.name, window->grab().toImage(), 3.0,
                                TestKit::BrandColours("Vendrel"));
        window->hide();
    }
}

} // namespace
