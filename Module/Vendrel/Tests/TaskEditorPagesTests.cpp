// The task editor inside the running module: the analysis page's upload
// button opens it on a finished row's result folder, and its dialogs as the
// module's sheet styles them.
#include <QDir>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolButton>

#include <Platform/Paths.h>
#include <Utils/FileSystem.h>
#include <Utils/OperateButton.h>

#include "Controller/Controller.h"
#include "EditorTestKit.h"
#include "Main/TestRoots.h"
#include "ModalDriver/ModalDriver.h"
#include "PagesTestKit.h"
#include "TaskEditor/WgtNodeTypeSelector.h"
#include "TaskEditor/WgtUseNodeNumber.h"
#include "TaskEditor/WgtVendrelCameraEditor.h"
#include "TaskEditor/WgtVendrelTaskArgsEditor.h"
#include "WgtVendrel.h"
#include "WgtVendrelAnalysis.h"

namespace {

// Starts each test with a module that is logged in. One test drives the way from a finished row
// through the editor to the upload signal, the other opens the dialogs one by one and reads
// colours from their pictures.
class TaskEditorPages : public PagesTest::ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        LoginThroughForm();
    }
};

TEST_F(TaskEditorPages, UploadButtonOpensTheEditorAndHandsTheFolderOn)
{
    // The record carries a Windows path, as the service would send it, and FromWindows turns it
    // into the folder used on this machine. The files are written to the second and the first goes
    // into the record.
    const QString saveDir = "C:/ProgramData/Kestrune/projects/cloud-analysis/vendrel_T1";
    const QString dir = Platform::Paths::FromWindows(saveDir);
    auto record = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
    record->set_task_id("T1");
    record->set_scene_name("T1.max");
    record->set_task_status(static_cast<pb::TaskMasterStatus>(100));
    record->set_save_dir(saveDir.toStdString());
    // The folder and its files are written before the signal, so the result is already on disk
    // when the page receives the row.
    QDir().mkpath(dir);
    TestKit::WriteFile(dir + "/tips.json", "{}");
    TestKit::WriteFile(dir + "/lock", "x");
    // The editor reads its cameras from this file; the fixture's first one is CamA, which the test
    // checks below.
    ASSERT_TRUE(FileSystem::WriteJsonFile(dir + "/taskInfo.json", EditorTest::Fixture("max_vray.json")).has_value());
    // Emitting the controller's signal stands in for a list from the service. The page takes it in
    // at once, so its tasks can be counted on the next line.
    emit Controller::Instance()->SglCloudAnalysisTaskChanged({record});
    auto* page = Module()->findChild<WgtVendrelAnalysis*>();
    ASSERT_EQ(page->Tasks().size(), 1);

    QStringList folders;
    // The lambda holds a reference to a local list while the controller outlives the test, so the
    // connection is kept and cut before the list goes out of scope.
    const auto connection = QObject::connect(
        Controller::Instance(), &Controller::SglUploadNewTask,
        [&folders](pb::AppType, const QString& folder, const QString& id) { folders << folder << id; });
    TestKit::ModalDriver driver;
    QString openedOn;
    // Registered before the upload button is used, because the dialog is answered while the
    // button's signal is still being handled.
    driver.OnShown("WgtVendrelTaskArgsEditor", [&openedOn](QWidget* window) {
        openedOn = window->findChild<QTableWidget*>("tableWidget")->item(0, 0)->text();
        window->findChild<QToolButton*>("btnOk")->click();
    });
    auto* operate = page->TaskTable()->cellWidget(0, 5);
    // Sends the button's own signal instead of a mouse click, so the page does not have to be on
    // screen.
    emit operate->findChild<OperateButton*>("btnUpload")->SglClicked();
    QObject::disconnect(connection);
    EXPECT_EQ(openedOn, "CamA");
    // Each upload signal adds two entries, the folder and the id, so a list of exactly two also
    // proves that the signal came once.
    EXPECT_EQ(folders, (QStringList{dir, ""}));
    // The row leaves the page once its folder has been handed on, possibly after a turn of the
    // event loop, hence the wait.
    EXPECT_TRUE(VendrelTest::WaitFor([page] { return page->Tasks().isEmpty(); }));
    // The folder stays: the upload it started still works in it, and it lies
    // in this test's own data root, which goes with the process.
}

TEST_F(TaskEditorPages, Screenshots)
{
    // The dialogs take the controller's widget as their parent, and a Qt style sheet reaches
    // children through that link. Without it the colours below would not be the module's.
    ASSERT_EQ(Controller::Instance()->GetWidget(), Module());
    {
        // Each dialog lives in its own block and is destroyed before the next one is made.
        WgtVendrelTaskArgsEditor editor(EditorTest::Fixture("max_vray.json", "D:/maps"), pb::APP_TYPE_MAX,
                                        EditorTest::NewFolder("shot"));
        EXPECT_EQ(editor.parentWidget(), Module());
        editor.show();
        const QImage shot = TestKit::Screenshot(&editor, "task_args_editor_max_vray");
        PagesTest::ExpectTopColour(shot, &editor, "btnOk", PagesTest::Sheet::kBrand);
        PagesTest::ExpectColourAt(shot, &editor, "wgtBackground", {10, -10}, PagesTest::Sheet::kDialog);
        // The editor's own rule: the header of the camera table.
        QHeaderView* cameras = nullptr;
        // Takes the first visible header and keeps it: once cameras is set, the condition is false
        // for the rest of the list. Headers on hidden pages are passed over, as they would not be
        // in the picture.
        for (QHeaderView* header : editor.findChildren<QHeaderView*>())
            cameras = cameras == nullptr && header->isVisible() ? header : cameras;
        ASSERT_NE(cameras, nullptr);
        EXPECT_EQ(TestKit::TopOf(shot, &editor, cameras, 3).name(), "#e4edef");
    }
    {
        CameraArgs args;
        args.name = "CamA";
        args.width = 1920;
        args.height = 1080;
        args.frames = "1-100";
        args.outputPath = "D:/out/a";
        WgtVendrelCameraEditor editor(pb::APP_TYPE_MAX, true, args);
        editor.show();
        const QImage shot = TestKit::Screenshot(&editor, "task_camera_editor");
        PagesTest::ExpectTopColour(shot, &editor, "btnOk", PagesTest::Sheet::kBrand);
        PagesTest::ExpectColourAt(shot, &editor, "wgtBackground", {10, -10}, PagesTest::Sheet::kDialog);
    }
    {
        bs::FindRerenderTaskConfigResp config;
        // The current type is also the first entry added below, so the selector opens with a
        // choice that is in its list.
        config.set_node_type(pb::NODE_TYPE_CPU_G7A_C016_G064_D0256);
        for (auto [type, title, text, colour] :
             {std::tuple{pb::NODE_TYPE_CPU_G7A_C016_G064_D0256, "16 核 64G", "充足", "#2ecc71"},
              std::tuple{pb::NODE_TYPE_CPU_G7A_C032_G128_D0256, "32 核 128G", "紧张", "#e67e22"}}) {
            // The returned entry lives inside config, so filling it in changes the list directly
            // and nothing has to be added afterwards.
            auto* entry = config.add_node_type_list();
            entry->set_node_type(type);
            entry->set_title(title);
            entry->set_status_text(text);
            entry->set_status_color(colour);
        }
        WgtNodeTypeSelector selector(config);
        selector.show();
        const QImage shot = TestKit::Screenshot(&selector, "task_node_type_selector");
        PagesTest::ExpectTopColour(shot, &selector, "btnOk", PagesTest::Sheet::kBrand);
        PagesTest::ExpectColourAt(shot, &selector, "wgtBackground", {10, -10}, PagesTest::Sheet::kDialog);
    }
    {
        WgtUseNodeNumber dialog;
        TestKit::ModalDriver driver;
        // SelectNodeNumber returns after the dialog has closed, so the picture must be taken and
        // the dialog cancelled from inside this callback.
        driver.OnShown("WgtUseNodeNumber", [](QWidget* window) {
            const QImage shot = TestKit::Screenshot(window, "task_use_node_number");
            PagesTest::ExpectTopColour(shot, window, "btnOk", PagesTest::Sheet::kBrand);
            PagesTest::ExpectColourAt(shot, window, "wgtBackground", {10, -10}, PagesTest::Sheet::kDialog);
            window->findChild<QToolButton*>("btnCancel")->click();
        });
        EXPECT_EQ(dialog.SelectNodeNumber(3, 10), std::nullopt);
        // Proves that the dialog really opened; an empty result alone could also come from a call
        // that showed nothing.
        EXPECT_EQ(driver.Handled(), 1);
    }
}

} // namespace
