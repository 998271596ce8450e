// The dialogs and the page as the module's sheet styles them, saved under
// build/screenshots, and the analysis page opening them in the running
// module.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QTest>

#include <Platform/Paths.h>
#include <Utils/FileSystem.h>
#include <Utils/OperateButton.h>

#include "Analysis/Analyzer.h"
#include "Controller/Controller.h"
#include "Main/TestRoots.h"
#include "ModalDriver/ModalDriver.h"
#include "RenderEnvTestKit.h"
#include "Support/Screenshot.h"
#include "TaskEditor/WgtUseCloudAnalyse.h"
#include "TaskEditor/WgtVendrelAnalysisAssetList.h"
#include "TaskEditor/WgtVendrelAnalysisError.h"
#include "TaskEditor/WgtVendrelRenderEnvEditor.h"
#include "TaskEditor/WgtVendrelRenderEnvSelector.h"
#include "WgtVendrel.h"
#include "WgtVendrelAnalysis.h"
#include "WgtVendrelRenderEnv.h"

namespace {

using namespace RenderEnvTest;

using RenderEnvScreens = SignedIn;

// Builds each dialog with sample data, photographs it and compares a few pixels with the colours
// of the module's sheet, then walks the analysis page through the buttons and signals that open
// such dialogs. Offered supplies the node types for the selector and, through a fake reply, for
// the cloud analysis dialog. Shoot does the checks the dialogs have in common and returns the
// picture for further ones. Each dialog lives in its own block, so it is gone before the next is
// built. In the second test a ModalDriver closes the dialogs, which would otherwise wait for a
// user.
google::protobuf::RepeatedPtrField<pb::UsableNodeType> Offered()
{
    google::protobuf::RepeatedPtrField<pb::UsableNodeType> list;
    const struct {
        int type;
        const char* title;
        const char* status;
        const char* colour;
        bool cannot;
    } rows[] = {{1, "CPU 16 核 64G", "充足", "#22AA55", false},
                {2, "CPU 32 核 128G", "紧张", "#E6A23C", false},
                {3, "GPU 4090", "售罄", "#F56C6C", true}};
    for (const auto& row : rows) {
        auto* entry = list.Add();
        entry->set_node_type(static_cast<pb::NodeType>(row.type));
        entry->set_title(row.title);
        entry->set_status_text(row.status);
        entry->set_status_color(row.colour);
        entry->set_cannot_selected(row.cannot);
        entry->set_detail("适合大多数场景");
    }
    return list;
}

// The module sheet's colours for its dialogs.
const QColor kDialogBackground("#EDF5F7");
// Compared exactly with screenshot pixels, so a change of these colours in the sheet has to be
// repeated here.
const QColor kGreen("#1FAF67");

// Shows the dialog, saves its picture and checks that the module's sheet
// dressed it: the dialog's background and its green OK button.
QImage Shoot(QWidget* dialog, const QString& name)
{
    dialog->show();
    // The window must be exposed before the picture is taken, or there may be nothing painted to
    // compare.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const QImage shot = TestKit::Screenshot(dialog, name);
    if (shot.isNull())
        return shot;
    // The picture is in device pixels: at a ratio of 2, a dialog of 400 by 300 gives 800 by 600.
    EXPECT_EQ(shot.size(), dialog->size() * dialog->devicePixelRatioF()) << name.toStdString();
    auto* background = Child(dialog, "wgtBackground");
    // Samples a spot near the lower left corner, 6 pixels in from the left and 6 up from the
    // bottom; for a height of 300 that is (6, 294).
    EXPECT_EQ(TestKit::PixelOf(shot, dialog, background, QPoint(6, background->height() - 6)), kDialogBackground)
        << name.toStdString();
    EXPECT_EQ(TestKit::TopOf(shot, dialog, Child(dialog, "btnOk")), kGreen) << name.toStdString();
    return shot;
}

TEST_F(RenderEnvScreens, Screenshots)
{
    ASSERT_EQ(Controller::Instance()->GetWidget(), Module());
    {
        // The editor receives a pointer to env, so env is declared first and outlives it.
        const auto env = Env(1);
        WgtVendrelRenderEnvEditor editor(&env, -1);
        // The constructor is given no parent, yet the editor must end up under the module: Qt
        // passes a widget's style sheet down to its children, and the colours checked by Shoot
        // depend on that.
        EXPECT_EQ(editor.parentWidget(), Module());
        Shoot(&editor, "render_env_editor");
    }
    {
        WgtVendrelRenderEnvSelector selector(0, Offered());
        const QImage shot = Shoot(&selector, "render_env_selector");
        EXPECT_EQ(TestKit::TopOf(shot, &selector, Child(&selector, "btnCreateEnv")), kGreen);
        auto* nodeTypes = Child<QComboBox>(&selector, "cbNodeType");
        ASSERT_EQ(nodeTypes->count(), 3);
        nodeTypes->showPopup();
        QAbstractItemView* view = nodeTypes->view();
        // The list of a combo box opens in a top-level window of its own, which is reached through
        // its view.
        QWidget* popup = view->window();
        // Open, with every offered row laid out in it.
        ASSERT_TRUE(VendrelTest::WaitFor(
            [popup, view] { return popup->isVisible() && view->visualRect(view->model()->index(2, 0)).height() > 0; }));
        // Row 2 is the last of the three offered, so a popup that reaches its lower edge has room
        // for them all.
        EXPECT_GE(popup->height(), view->visualRect(view->model()->index(2, 0)).bottom());
        // The open list over the dialog, as the customer sees it.
        const QPoint at = popup->mapToGlobal(QPoint(0, 0)) - selector.mapToGlobal(QPoint(0, 0));
        // Grabbing the dialog leaves out the popup, a separate window. It is grabbed on its own
        // and painted at its offset from the dialog, worked out in global coordinates.
        QPixmap open = selector.grab();
        QPainter painter(&open);
        painter.drawPixmap(at, popup->grab());
        // Ends painting on the pixmap before it is converted to an image.
        painter.end();
        TestKit::SaveShot(open.toImage(), "render_env_selector_node_types");
        nodeTypes->hidePopup();
    }
    {
        bs::FindUsableNodeTypeListResp offered;
        offered.mutable_basic()->set_ok(true);
        *offered.mutable_node_type_list() = Offered();
        // The reply has to be in place before the dialog is constructed, because the dialog
        // fetches its node types itself; the wait below lets them arrive.
        fake.Set("FindUsableNodeTypeList", offered);
        WgtUseCloudAnalyse dialog;
        ASSERT_TRUE(VendrelTest::WaitFor([&dialog] { return Child<QComboBox>(&dialog, "cbNodeType")->count() > 0; }));
        Child<QLineEdit>(&dialog, "leScene")->setText("D:/scenes/street.blend");
        Child<QListWidget>(&dialog, "lwFiles")->addItems({"D:/assets/textures", "D:/assets/hdri"});
        const QImage shot = Shoot(&dialog, "cloud_analyse");
        EXPECT_EQ(TestKit::TopOf(shot, &dialog, Child(&dialog, "btnCreateEnv")), kGreen);
    }
    {
        auto task = std::make_shared<Model::TaskAnalysis>();
        task->status = 4;
        task->summary = "解析完成，<font color='#E6A23C'>2 个警告</font>";
        task->message = "<p>贴图缺失: D:/assets/wood.png</p><p>相机未设置: Camera002</p>";
        WgtVendrelAnalysisError dialog(task);
        Shoot(&dialog, "analysis_error");
    }
    {
        // The last path contains angle brackets, which a rich text view would take for a tag, so
        // the picture shows how the list copes with such a name.
        WgtVendrelAnalysisAssetList dialog(
            {"D:/scenes/street.blend", "D:/assets/textures/wood.png", "D:/assets/hdri/sky <4k>.exr"});
        Shoot(&dialog, "analysis_asset_list");
    }
    Controller::Instance()->SetAppType(-1);
    auto* page = Module()->findChild<WgtVendrelRenderEnv*>("wgtRenderEnv");
    // A stacked widget shows just its current page, so the page has to be brought to the front
    // before the module is photographed.
    qobject_cast<QStackedWidget*>(page->parentWidget())->setCurrentWidget(page);
    const QImage shot = TestKit::Screenshot(Module(), "render_env_page");
    ASSERT_FALSE(shot.isNull());
    // The page is up, its add button as green as the sheet paints it.
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(TestKit::TopOf(shot, Module(), Child(page, "btnAdd")), kGreen);
}

TEST_F(RenderEnvScreens, TheAnalysisPageOpensTheDialogs)
{
    auto* analysis = Module()->findChild<WgtVendrelAnalysis*>();
    TestKit::ModalDriver driver;
    QStringList opened;
    for (const char* name : {"WgtVendrelRenderEnvSelector", "WgtUseCloudAnalyse", "WgtVendrelAnalysisAssetList",
                             "WgtVendrelAnalysisError"}) {
        // The name is captured by value because the handler runs long after the loop has moved on.
        // Each handler notes its dialog and closes it, the asset list through OK and the others
        // through Cancel.
        driver.OnShown(name, [&opened, name](QWidget* window) {
            opened << name;
            Click(window, QString(name) == "WgtVendrelAnalysisAssetList" ? "btnOk" : "btnCancel");
        });
    }
    analysis->Submit({"/s/a.max"});
    // The selector does not open within Submit itself, so its appearance is awaited before the
    // next button is pressed.
    ASSERT_TRUE(VendrelTest::WaitFor([&opened] { return opened.size() == 1; }));
    Child<QToolButton>(analysis, "btnUseCloud")->click();

    // A fetched task that ended with warnings, with its upload.json.
    const QString saveDir = "C:/ProgramData/Kestrune/projects/cloud-analysis/vendrel_T1";
    // The record keeps the Windows form of the folder, while the files are written to the path it
    // maps to on this platform. Both must name the same place for the page to find them.
    const QString dir = Platform::Paths::FromWindows(saveDir);
    QDir().mkpath(dir);
    ASSERT_TRUE(FileSystem::WriteJsonFile(dir + "/tips.json", QVariantMap{{"warning", QVariantList{}}}).has_value());
    ASSERT_TRUE(
        FileSystem::WriteJsonFile(dir + "/upload.json", QVariantMap{{"AssetsType", QVariantList{}}}).has_value());
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(dir + "/lock").open(QIODevice::WriteOnly);
    auto record = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
    record->set_task_id("T1");
    record->set_scene_name("T1.blend");
    record->set_task_status(static_cast<pb::TaskMasterStatus>(100));
    record->set_save_dir(saveDir.toStdString());
    emit Controller::Instance()->SglCloudAnalysisTaskChanged({record});
    ASSERT_EQ(analysis->Tasks().size(), 1);
    // Column 5 of the task's row holds the widget with its operation buttons.
    auto* operate = analysis->TaskTable()->cellWidget(0, 5);
    // The button's own signal is emitted instead of simulating a mouse click.
    emit Child<OperateButton>(operate, "btnAssetList")->SglClicked();
    emit Child<OperateButton>(operate, "btnShowErr")->SglClicked();
    EXPECT_EQ(opened, (QStringList{"WgtVendrelRenderEnvSelector", "WgtUseCloudAnalyse", "WgtVendrelAnalysisAssetList",
                                   "WgtVendrelAnalysisError"}));
    // The Analyzer is shared by the whole process, so the task is taken out and its folder deleted
    // to keep both from reaching a later test.
    Analyzer::Instance()->Remove("T1");
    EXPECT_TRUE(FileSystem::RemoveDir(dir));
}

} // namespace
