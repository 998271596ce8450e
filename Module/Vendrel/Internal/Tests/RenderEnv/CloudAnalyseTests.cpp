// The cloud-analysis dialog: its opening state, the Maya project row, the
// asset folders and pickers, OK's checks in order, the record it returns,
// and node types fetched off the GUI thread with only the latest reply used.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <atomic>

#include <Utils/Settings.h>

#include "Controller/Controller.h"
#include "ModalDriver/ModalDriver.h"
#include "RenderEnvTestKit.h"
#include "TaskEditor/WgtUseCloudAnalyse.h"

namespace {

using namespace RenderEnvTest;
using Kind = MessageBoxSink::Kind;

// Builds a reply with a single node type whose number is the length of its title. "M" and "B"
// therefore both give number 1, and only the title tells a test which reply filled the list.
bs::FindUsableNodeTypeListResp NodeTypes(const std::string& title)
{
    bs::FindUsableNodeTypeListResp reply;
    reply.mutable_basic()->set_ok(true);
    auto* entry = reply.add_node_type_list();
    entry->set_node_type(static_cast<pb::NodeType>(title.size()));
    entry->set_title(title);
    entry->set_status_text("紧张");
    return reply;
}

// Signed-in fixture whose fake answers each node type request by the app type in it: title "M" for
// Maya, "B" for any other. Tests set holdBlender to delay the second kind and so choose the order
// in which replies arrive.
class CloudAnalyse : public SignedIn {
protected:
    void SetUp() override
    {
        // The base runs first, so that nothing it sets up can replace the handler installed below.
        SignedIn::SetUp();
        // Maya's reply comes at once, Blender's too unless the test holds it.
        fake.SetHandler("FindUsableNodeTypeList", [this](const FakeVendrel::CallRecord& call) {
            const bool maya = call.As<bs::FindUsableNodeTypeListReq>().app_type() == pb::APP_TYPE_MYA;
            const auto reply = FakeVendrel::Reply::Of(NodeTypes(maya ? "M" : "B"));
            // A held reply stays back until a test releases the name "blender". Maya's is never
            // held, which lets it overtake.
            return !maya && holdBlender ? reply.Held("blender") : reply;
        });
    }
    // The dialog once its node types are in.
    bool Settled(WgtUseCloudAnalyse& dialog)
    {
        // A list with at least one row is the sign that a reply was taken in. It does not tell
        // which one, so tests that care compare the row's text as well.
        return VendrelTest::WaitFor([&] { return Child<QComboBox>(&dialog, "cbNodeType")->count() > 0; });
    }
    void SetText(WgtUseCloudAnalyse& dialog, const char* edit, const QString& text)
    {
        Child<QLineEdit>(&dialog, edit)->setText(text);
    }
    // Read on the service thread.
    std::atomic<bool> holdBlender{false};
};

// The dialog is only constructed, not shown: the lists, the first request and the wait box all
// come from opening it with its defaults.
TEST_F(CloudAnalyse, OpensOnBlenderWithItsEnvironmentsNodeTypesAndGroups)
{
    WgtUseCloudAnalyse dialog;
    ASSERT_TRUE(Settled(dialog));
    EXPECT_EQ(Texts(Child<QComboBox>(&dialog, "cbAppType")), (QStringList{"Blender", "Maya"}));
    EXPECT_EQ(Texts(Child<QComboBox>(&dialog, "cbRenderEnv")), (QStringList{"Blender 默认(默认)", "Blender 备用"}));
    EXPECT_EQ(Child<QComboBox>(&dialog, "cbRenderEnv")->currentIndex(), 0);
    // A row is the title, four spaces and the status text of the reply.
    EXPECT_EQ(Texts(Child<QComboBox>(&dialog, "cbNodeType")), QStringList{"B    紧张"});
    EXPECT_EQ(fake.Calls("FindUsableNodeTypeList")[0].As<bs::FindUsableNodeTypeListReq>().app_type(), pb::APP_TYPE_BLD);
    EXPECT_EQ(Texts(Child<QComboBox>(&dialog, "cbProjectGroup")), (QStringList{"项目甲", "项目乙"}));
    EXPECT_FALSE(Child<QWidget>(&dialog, "wgtWorkSpace")->isVisibleTo(&dialog));
    EXPECT_EQ(sink->Shown(Kind::Wait).size(), 1) << "the node types are fetched behind the wait box";
}

// Picks a project folder under Maya, goes back to Blender and accepts, to show that hiding the row
// does not clear its text.
TEST_F(CloudAnalyse, TheMayaRowComesAndGoesAndKeepsItsText)
{
    WgtUseCloudAnalyse dialog;
    auto* types = Child<QComboBox>(&dialog, "cbAppType");
    types->setCurrentIndex(1);
    EXPECT_TRUE(Child<QWidget>(&dialog, "wgtWorkSpace")->isVisibleTo(&dialog));
    EXPECT_EQ(Texts(Child<QComboBox>(&dialog, "cbRenderEnv")), QStringList{"Maya"});
    // The answer must be queued before the click, as the picker is answered while the click is
    // being handled. The record later holds this path with forward slashes.
    sink->AnswerPicker({"D:\\proj\\maya"});
    Click(&dialog, "btnSelectWorkSpace");
    types->setCurrentIndex(0);
    ASSERT_TRUE(Settled(dialog));
    EXPECT_FALSE(Child<QWidget>(&dialog, "wgtWorkSpace")->isVisibleTo(&dialog));
    SetText(dialog, "leScene", "D:\\scenes\\a.blend");
    // Blender with no asset folder asks before it accepts, so a yes has to be waiting or
    // SelectArgs would not return a record.
    sink->AnswerQuestion(true);
    TestKit::ModalDriver driver;
    driver.OnShown("WgtUseCloudAnalyse", [](QWidget* window) { Click(window, "btnOk"); });
    const auto args = dialog.SelectArgs();
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(args->appType, 3);
    // The id of "Blender 默认", the first row of the environment list.
    EXPECT_EQ(args->renderEnvId, 3);
    EXPECT_EQ(args->sceneFile, "D:/scenes/a.blend");
    EXPECT_EQ(args->workspace, "D:/proj/maya") << "kept from Maya";
    EXPECT_TRUE(args->assetsDirs.isEmpty());
    EXPECT_EQ(args->projectGroupId, 7);
    // The length of "B", as NodeTypes numbers its entry.
    EXPECT_EQ(args->nodeType, 1);
}

// Follows the last used path through seven pickers and compares where each one started.
TEST_F(CloudAnalyse, FoldersAreUniqueAndThePickersStartWhereTheLastEnded)
{
    Settings::Instance()->SetLastUsedPath("/start");
    WgtUseCloudAnalyse dialog;
    // The repeated folder is dropped, while the one that differs only in case is kept as a second
    // entry.
    for (const char* folder : {"/data/a", "/data/a", "/data/A"}) {
        sink->AnswerPicker({folder});
        Click(&dialog, "btnAddFiles");
    }
    // An empty answer stands for a cancelled picker: it adds no row and leaves the last path at
    // /data/A, where the scene picker then starts.
    sink->AnswerPicker({});
    Click(&dialog, "btnAddFiles");
    EXPECT_EQ(Texts(Child<QListWidget>(&dialog, "lwFiles")), (QStringList{"/data/a", "/data/A"}));
    // For a file the folder around it is remembered, so /scenes/x/s.blend makes the next pickers
    // start in /scenes/x.
    sink->AnswerPicker({"/scenes/x/s.blend"});
    Click(&dialog, "btnSelectScene");
    EXPECT_EQ(Child<QLineEdit>(&dialog, "leScene")->text(), "/scenes/x/s.blend");
    Child<QComboBox>(&dialog, "cbAppType")->setCurrentIndex(1);
    sink->AnswerPicker({});
    Click(&dialog, "btnSelectScene");
    sink->AnswerPicker({"/proj"});
    Click(&dialog, "btnSelectWorkSpace");

    QStringList asked;
    // Only file pickers add their third part, the name filter, which changes from *.blend to *.mb
    // *.ma with the app type.
    for (const auto& box : sink->Shown())
        if (box.kind == Kind::Folder || box.kind == Kind::OpenFile)
            asked << box.title + "|" + box.text + "|" + (box.kind == Kind::OpenFile ? box.button : "");
    EXPECT_EQ(asked, (QStringList{
                         "选择资产文件夹|/start|",
                         "选择资产文件夹|/data/a|",
                         "选择资产文件夹|/data/a|",
                         "选择资产文件夹|/data/A|",
                         "选择场景文件进行解析|/data/A|*.blend",
                         "选择场景文件进行解析|/scenes/x|*.mb *.ma",
                         "选择工程路径|/scenes/x|",
                     }));
    EXPECT_EQ(Child<QLineEdit>(&dialog, "leWorkSpace")->text(), "/proj");
    // For a picked folder the folder itself is remembered, not its parent.
    EXPECT_EQ(Settings::Instance()->GetLastUsedPath(), "/proj");
}

// The rows follow the order of the checks: environment, scene, project folder, asset folders. The
// first row lacks a scene too, yet only the environment is reported, so the first failure ends the
// checks.
TEST_F(CloudAnalyse, OkChecksInOrder)
{
    struct Case {
        bool noEnv;
        const char* scene;
        bool maya;
        const char* workspace;
        QStringList folders;
        const char* error; // null: accepted
    };
    const QString network = "资产目录必须以本机盘符开头，不能为网络路径。\n";
    // With D:/assets and D: the message names D: alone, as a bare drive is refused while a folder
    // on a drive passes. Both slash styles of a network path and a relative path are refused;
    // /home/me/assets is accepted.
    const Case cases[] = {
        {true, "", false, "", {}, "请选择渲染环境"},
        {false, "", false, "", {}, "请选择场景文件"},
        {false, "/s.mb", true, "", {}, "请选择工程路径"},
        {false, "/s.blend", false, "", {"D:/assets", "D:"}, "D:"},
        {false, "/s.blend", false, "", {"//host/share"}, "//host/share"},
        {false, "/s.blend", false, "", {"\\\\host\\share"}, "\\\\host\\share"},
        {false, "/s.blend", false, "", {"relative/dir"}, "relative/dir"},
        {false, "/s.blend", false, "", {"Z:/mapped", "/home/me/assets"}, nullptr},
        {false, "/s.mb", true, "/proj", {}, nullptr},
    };
    for (const Case& c : cases) {
        sink->Clear();
        WgtUseCloudAnalyse dialog;
        dialog.show();
        // The type comes before the environment is cleared, because switching the type fills that
        // list again.
        if (c.maya)
            Child<QComboBox>(&dialog, "cbAppType")->setCurrentIndex(1);
        if (c.noEnv)
            Child<QComboBox>(&dialog, "cbRenderEnv")->clear();
        SetText(dialog, "leScene", c.scene);
        SetText(dialog, "leWorkSpace", c.workspace);
        for (const QString& folder : c.folders) {
            sink->AnswerPicker({folder});
            Click(&dialog, "btnAddFiles");
        }
        Click(&dialog, "btnOk");
        if (c.error) {
            // Errors that start with 请 are whole messages. The others are just the refused folder,
            // which follows the common network text on its own line.
            const QString text = QString(c.error).startsWith("请") ? c.error : network + c.error;
            EXPECT_EQ(Errors(), QStringList{"提交失败|" + text}) << c.error;
            EXPECT_TRUE(dialog.isVisible());
        } else {
            EXPECT_TRUE(Errors().isEmpty()) << c.scene;
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            // The accepted Maya row has no folders at all and expects no question either.
            EXPECT_TRUE(sink->Shown(Kind::Question).isEmpty()) << "folders given: no question";
        }
    }
}

// The answer to the question alone decides: no leaves the dialog unaccepted, yes accepts it with
// the same input.
TEST_F(CloudAnalyse, BlenderWithoutFoldersAsksFirst)
{
    for (bool confirm : {false, true}) {
        sink->Clear();
        WgtUseCloudAnalyse dialog;
        dialog.show();
        SetText(dialog, "leScene", "/s.blend");
        sink->AnswerQuestion(confirm);
        Click(&dialog, "btnOk");
        const auto asked = sink->Shown(Kind::Question);
        // Stops the test here if no question came, since the lines below index the first one.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].title, "警告");
        EXPECT_EQ(asked[0].text, "没有添加资产目录，如果场景中用到的资产没有选择，会导致渲染效果不正确，是否继续？");
        EXPECT_EQ(asked[0].button, "是");
        EXPECT_EQ(dialog.result() == QDialog::Accepted, confirm);
    }
}

// A scene is filled in before leaving, so that the missing record is due to the button and not to
// empty input.
TEST_F(CloudAnalyse, CancelAndCloseReturnNothing)
{
    for (const char* button : {"btnCancel", "btnClose"}) {
        WgtUseCloudAnalyse dialog;
        TestKit::ModalDriver driver;
        driver.OnShown("WgtUseCloudAnalyse", [button](QWidget* window) {
            Child<QLineEdit>(window, "leScene")->setText("/s.blend");
            Click(window, button);
        });
        EXPECT_FALSE(dialog.SelectArgs().has_value()) << button;
    }
}

// Blender's request goes out first but is answered last. The list must keep Maya's row, the type
// now chosen.
TEST_F(CloudAnalyse, ANodeTypeReplyForAnEarlierTypeIsIgnored)
{
    // Set before the dialog exists, because its constructor already asks for Blender's node types.
    holdBlender = true;
    WgtUseCloudAnalyse dialog;
    Child<QComboBox>(&dialog, "cbAppType")->setCurrentIndex(1);
    // One request for the opening type and one for the switch to Maya; only Maya's can have been
    // answered by now.
    ASSERT_TRUE(fake.WaitForCalls("FindUsableNodeTypeList", 2, std::chrono::seconds(30)));
    ASSERT_TRUE(Settled(dialog));
    EXPECT_EQ(Texts(Child<QComboBox>(&dialog, "cbNodeType")), QStringList{"M    紧张"});
    // The Blender reply comes last; its wait box goes once it has been dealt with.
    EXPECT_EQ(fake.HeldCount("blender"), 1u);
    fake.Release("blender");
    // The reply having left the fake does not mean that the dialog has seen it. Only after the
    // wait box is gone does an unchanged list prove that the late reply was ignored.
    ASSERT_TRUE(fake.WaitForReplies("FindUsableNodeTypeList", 2, std::chrono::seconds(30)));
    ASSERT_TRUE(VendrelTest::WaitBoxesGone());
    EXPECT_EQ(Texts(Child<QComboBox>(&dialog, "cbNodeType")), QStringList{"M    紧张"});
}

// The editor opens inside the click on btnCreateEnv, so the handler that fills and accepts it is
// registered beforehand.
TEST_F(CloudAnalyse, AddCreatesAnEnvironmentForTheChosenTypeAndTheListFollows)
{
    // The reply carries the full list after the save, here only environment 4. The combo box is
    // thus expected to end with one row and not with the old rows plus a new one.
    fake.Set("CreateRenderEnv", EnvReply<bs::CreateRenderEnvResp>(true, "", {4}));
    WgtUseCloudAnalyse dialog;
    int editorType = -1;
    TestKit::ModalDriver driver;
    driver.OnShown("WgtVendrelRenderEnvEditor", [&editorType](QWidget* window) {
        editorType = Child<QComboBox>(window, "cbAppType")->currentData().toInt();
        Child<QLineEdit>(window, "leDisplayName")->setText("n");
        // A renderer has to be added, as the editor refuses to save without one.
        Child<QListWidget>(window, "lwRenderSrc")->setCurrentRow(0);
        Click(window, "btnRenderAdd");
        Click(window, "btnOk");
    });
    Click(&dialog, "btnCreateEnv");
    EXPECT_EQ(editorType, 3);
    EXPECT_TRUE(VendrelTest::WaitFor(
        [&dialog] { return Texts(Child<QComboBox>(&dialog, "cbRenderEnv")) == QStringList{"Blender 备用"}; }));
}

} // namespace
