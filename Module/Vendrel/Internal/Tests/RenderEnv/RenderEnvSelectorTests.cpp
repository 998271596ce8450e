// The render environment selector: what it shows for an app type, the
// project group it remembers, its refusals, and the record it returns after
// the plug-in manager checked and recorded the installation.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStandardItemModel>

#include <Utils/FileSystem.h>
#include <Utils/Settings.h>
#include <Utils/TipsButton.h>

#include "Analysis/PluginManager.h"
#include "Common/AppFolder.h"
#include "Controller/Controller.h"
#include "Main/TestRoots.h"
#include "ModalDriver/ModalDriver.h"
#include "RenderEnvTestKit.h"
#include "TaskEditor/WgtVendrelRenderEnvSelector.h"

namespace {

using namespace RenderEnvTest;
using Selector = WgtVendrelRenderEnvSelector;
using NodeTypes = google::protobuf::RepeatedPtrField<pb::UsableNodeType>;

// Checks the selector in two ways. Tests of its contents construct it and read its fields without
// running it, while tests of its result go through Select, which runs it modally with an action
// that fills in and closes the window. Settings, installation paths and replies are prepared
// before construction, since the selector reads them while it is being built or used. On OK the
// folder is trimmed, the installation repaired and the project group stored, and a record comes
// back; Cancel and Close give null. Types makes the offered node types from pairs of a type and
// whether it is barred from selection.
NodeTypes Types(const QList<QPair<int, bool>>& types)
{
    NodeTypes list;
    for (const auto& [type, cannotSelect] : types) {
        auto* entry = list.Add();
        entry->set_node_type(static_cast<pb::NodeType>(type));
        entry->set_title("机型" + std::to_string(type));
        entry->set_status_text("充足");
        entry->set_status_color("#00ff00");
        entry->set_detail("说明" + std::to_string(type));
        entry->set_cannot_selected(cannotSelect);
    }
    return list;
}

// A folder holding an empty file `exe` (a path relative to the folder).
QString Installation(const QString& name, const QString& exe)
{
    const QString folder = TestKit::TestRoot() + "/" + name;
    // The executable may lie in a subfolder, so the folder made is the parent of the file and not
    // merely the installation itself.
    QDir().mkpath(QFileInfo(folder + "/" + exe).path());
    QFile(folder + "/" + exe).open(QIODevice::WriteOnly);
    return folder;
}

// Runs `selector` with `act` on its window; the returned record.
std::shared_ptr<Model::RenderEnv> Select(Selector& selector, const std::function<void(QWidget*)>& act)
{
    TestKit::ModalDriver driver;
    // The action must be registered first: SelectRenderEnv returns only once the window has been
    // closed, and the action is what closes it.
    driver.OnShown("WgtVendrelRenderEnvSelector", act);
    return selector.SelectRenderEnv();
}

using RenderEnvSelector = SignedIn;

TEST_F(RenderEnvSelector, ShowsTheEnvironmentsOfItsTypeDefaultsFirst)
{
    // Filed under app type 0 and version 2023, the pair that belongs to the default environment,
    // so the selector can fill in the folder below.
    PluginManager::Instance()->SetInstallPath(0, "2023", "/opt/max2023");
    Selector selector(0, Types({{1, false}, {2, false}}));
    auto* envs = Child<QComboBox>(&selector, "cbRenderEnv");
    // Defaults are marked with square brackets when the selector is built and with round ones
    // after a refresh; both forms are checked in this test.
    EXPECT_EQ(Texts(envs), (QStringList{"Max 旧版 [默认]", "Max 常用"}));
    EXPECT_EQ(Child<QLineEdit>(&selector, "leAppVer")->text(), "3ds Max 2023");
    EXPECT_EQ(Child<QLineEdit>(&selector, "leAppPath")->text(), "/opt/max2023") << "from the installation map";
    // Renderers and other plug-ins go to separate lists here, whereas a card on the environment
    // page shows them together.
    EXPECT_EQ(Texts(Child<QListWidget>(&selector, "lwRender")), QStringList{"Arnold 5"});
    EXPECT_TRUE(Texts(Child<QListWidget>(&selector, "lwPlugin")).isEmpty());
    EXPECT_EQ(Texts(Child<QComboBox>(&selector, "cbProjectGroup")), (QStringList{"项目甲", "项目乙"}));
    EXPECT_EQ(Texts(Child<QComboBox>(&selector, "cbNodeType")), (QStringList{"机型1    充足", "机型2    充足"}));
    auto* tip = Child<TipsButton>(&selector, "btnNodeTypeDesc");
    EXPECT_EQ(tip->Tip(), "说明1");
    EXPECT_EQ(static_cast<int>(tip->TipPos()), 2);

    // A typed folder is replaced by the next environment's.
    Child<QLineEdit>(&selector, "leAppPath")->setText("/typed");
    envs->setCurrentIndex(1);
    EXPECT_EQ(Child<QLineEdit>(&selector, "leAppVer")->text(), "3ds Max 2024");
    // No installation is recorded for 2024, so the field is cleared and does not keep a folder
    // typed for another version.
    EXPECT_EQ(Child<QLineEdit>(&selector, "leAppPath")->text(), "");
    EXPECT_EQ(Texts(Child<QListWidget>(&selector, "lwRender")), QStringList{"V-Ray 6.1"});
    EXPECT_EQ(Texts(Child<QListWidget>(&selector, "lwPlugin")), QStringList{"Forest 8"});
    Child<QComboBox>(&selector, "cbNodeType")->setCurrentIndex(1);
    EXPECT_EQ(tip->Tip(), "说明2");

    // A refreshed list marks defaults the other way.
    emit Controller::Instance()->SglRenderEnvChanged();
    EXPECT_EQ(Texts(envs), (QStringList{"Max 旧版(默认)", "Max 常用"}));
    // The refresh starts again at the first entry, although the second was selected before it.
    EXPECT_EQ(envs->currentIndex(), 0);
    EXPECT_EQ(Child<QLineEdit>(&selector, "leAppVer")->text(), "3ds Max 2023");
}

TEST_F(RenderEnvSelector, ATypeThatCannotBeChosenIsNeverTheFirstChoice)
{
    struct Case {
        QList<QPair<int, bool>> types;
        int current;
    };
    // The first selectable type is chosen: with type 1 barred, index 1 is current. If all are
    // barred the choice falls back to index 0, and an empty box has -1.
    const Case cases[] = {
        {{{1, true}, {2, false}, {3, false}}, 1},
        {{{1, false}, {2, true}}, 0},
        {{{1, true}, {2, true}}, 0},
        {{}, -1},
    };
    for (const Case& c : cases) {
        Selector selector(0, Types(c.types));
        auto* box = Child<QComboBox>(&selector, "cbNodeType");
        EXPECT_EQ(box->currentIndex(), c.current);
        // A combo box filled by hand keeps its rows in a QStandardItemModel, whose item flags tell
        // whether a row can be chosen.
        auto* model = qobject_cast<QStandardItemModel*>(box->model());
        for (int row = 0; row < c.types.size(); ++row)
            EXPECT_EQ(bool(model->item(row)->flags() & Qt::ItemIsSelectable), !c.types[row].second);
    }
}

TEST_F(RenderEnvSelector, TheProjectGroupFollowsTheSetting)
{
    // Of these values, 8 alone leads to the second group. An unknown id such as 99 and text that
    // is no number, such as abc, both fall back to the first.
    const QList<QPair<QString, int>> cases = {{"", 0}, {"8", 1}, {"99", 0}, {"abc", 0}, {"7", 0}};
    for (const auto& [stored, current] : cases) {
        // Written before the selector is built, because the group is expected to be selected
        // straight after construction.
        Settings::Instance()->Set("Vendrel", "last_used_project_group_id", stored);
        Selector selector(0, Types({}));
        EXPECT_EQ(Child<QComboBox>(&selector, "cbProjectGroup")->currentIndex(), current) << stored.toStdString();
    }
}

TEST_F(RenderEnvSelector, OkRefusesWithoutEnvironmentOrFolder)
{
    // App type 6 has no environments, so OK stops at the first check and never gets to the folder.
    Selector houdini(6, Types({}));
    Click(&houdini, "btnOk");
    Selector max(0, Types({}));
    // Spaces alone count as no folder. The refusal names 3ds Max 2023 because the default
    // environment is the one selected.
    Child<QLineEdit>(&max, "leAppPath")->setText("   ");
    Click(&max, "btnOk");
    EXPECT_EQ(Errors(), (QStringList{
                            "提交失败|请先配置渲染环境，点击渲染环境选择框右侧的添加按钮可快速配置。",
                            "提交失败|没有在您的电脑上找到 '3ds Max 2023' "
                            "的安装路径，请到设置页面点击【修复插件】后再执行操作，或直接填入软件路径。",
                        }));
    // Neither selector was run modally, so result() still has the value a QDialog starts with
    // unless OK accepted the dialog.
    EXPECT_NE(houdini.result(), QDialog::Accepted);
    EXPECT_NE(max.result(), QDialog::Accepted);
}

TEST_F(RenderEnvSelector, OkReturnsTheChoiceAfterTheInstallationWasCheckedAndRecorded)
{
    const QString folder = Installation("blender41", "blender.exe");
    Selector selector(3, Types({{5, false}, {9, false}}));
    const auto choice = Select(selector, [&folder](QWidget* window) {
        // The spaces around the folder must be gone from the executable and from the recorded
        // path, both compared with the plain folder below.
        Child<QLineEdit>(window, "leAppPath")->setText("  " + folder + " ");
        Child<QComboBox>(window, "cbProjectGroup")->setCurrentIndex(1);
        Child<QComboBox>(window, "cbNodeType")->setCurrentIndex(1);
        Click(window, "btnOk");
    });
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->executable, PluginManager::AppExecutable(3, folder));
    EXPECT_EQ(choice->renderEnvId, 3);
    // Index 1 was chosen in both boxes, and the record holds the ids behind the rows: group 8 and
    // node type 9, not the index.
    EXPECT_EQ(choice->projectGroupId, 8);
    EXPECT_EQ(choice->nodeType, 9);
    // The path is filed under 4.1, the version of the chosen environment's software, and the next
    // selector for that version looks it up there.
    EXPECT_EQ(PluginManager::Instance()->InstallPaths(3).value("4.1"), folder)
        << "repaired under the software's version";
    EXPECT_EQ(Settings::Instance()->Get("Vendrel", "last_used_project_group_id"), "8");

    // The next selector finds the folder.
    Selector next(3, Types({}));
    EXPECT_EQ(Child<QLineEdit>(&next, "leAppPath")->text(), folder);
}

TEST_F(RenderEnvSelector, AFailedRepairStillReturnsTheChoice)
{
    Selector selector(3, Types({}));
    const auto choice = Select(selector, [](QWidget* window) {
        Child<QLineEdit>(window, "leAppPath")->setText("/nowhere");
        Click(window, "btnOk");
    });
    ASSERT_NE(choice, nullptr);
    // The executable is put together from the typed folder, whether or not the file exists. The
    // failed repair shows only in the installation map, which stays empty.
    EXPECT_EQ(choice->executable, "/nowhere/blender.exe");
    EXPECT_EQ(choice->nodeType, 0) << "no node type offered";
    EXPECT_TRUE(PluginManager::Instance()->InstallPaths(3).isEmpty());
}

TEST_F(RenderEnvSelector, AppTypeSevenNeedsNoFolderAndRunsTheAnalyser)
{
    Selector selector(7, Types({{1, false}}));
    // The selector has not been shown yet, so isVisible would be false for any child; isVisibleTo
    // singles out the folder row as hidden.
    EXPECT_FALSE(Child<QWidget>(&selector, "wgtAppPath")->isVisibleTo(&selector));
    const auto choice = Select(selector, [](QWidget* window) { Click(window, "btnOk"); });
    ASSERT_NE(choice, nullptr);
    // The program comes from the application's own folder, so OK does not ask for a path for this
    // type.
    EXPECT_EQ(choice->executable, AppFolder() + "/scripts/cv/cvAnalyzer.exe");
    EXPECT_EQ(choice->renderEnvId, 6);
}

TEST_F(RenderEnvSelector, CancelAndCloseReturnNothingAndStoreNothing)
{
    for (const char* button : {"btnCancel", "btnClose"}) {
        Selector selector(3, Types({}));
        const auto choice = Select(selector, [button](QWidget* window) {
            Child<QLineEdit>(window, "leAppPath")->setText("/x");
            Click(window, button);
        });
        EXPECT_EQ(choice, nullptr);
    }
    // The group is stored on OK alone, so neither way out may leave a value behind.
    EXPECT_EQ(Settings::Instance()->Get("Vendrel", "last_used_project_group_id"), "");
}

TEST_F(RenderEnvSelector, AddOpensTheEditorForItsTypeAndTheNewListArrives)
{
    // The reply lists environments of several types; the selector keeps those of app type 3, with
    // the default Blender entry first.
    fake.Set("CreateRenderEnv", EnvReply<bs::CreateRenderEnvResp>(true, "", {1, 2, 3, 4, 5}));
    Selector selector(3, Types({}));
    TestKit::ModalDriver driver;
    int editorType = -1;
    driver.OnShown("WgtVendrelRenderEnvEditor", [&editorType](QWidget* window) {
        editorType = Child<QComboBox>(window, "cbAppType")->currentData().toInt();
        Child<QLineEdit>(window, "leDisplayName")->setText("Blender 新");
        auto* source = Child<QListWidget>(window, "lwRenderSrc");
        // The renderer has to be selected in the source list before the add button can move it
        // across.
        source->setCurrentRow(0);
        Click(window, "btnRenderAdd");
        Click(window, "btnOk");
    });
    Click(&selector, "btnCreateEnv");
    // Can be read straight after the click, because the click returns once the editor has closed.
    EXPECT_EQ(editorType, 3);
    // The round brackets are the sign to wait for: a newly built selector would show the same
    // entry with square ones, so this text proves that the refresh arrived.
    ASSERT_TRUE(VendrelTest::WaitFor(
        [&selector] { return Child<QComboBox>(&selector, "cbRenderEnv")->itemText(0) == "Blender 默认(默认)"; }));
}

} // namespace
