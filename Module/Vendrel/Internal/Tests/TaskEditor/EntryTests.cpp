// The editor's entries against the fake service: an analysed task, a clone
// and the failed frames of a task, each ending in SglUploadNewTask.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <Utils/MachineId.h>
#include <Platform/Paths.h>
#include <Utils/MessageBoxSink.h>
#include <Utils/Settings.h>

#include "Common/AppFolder.h"
#include "Common/TaskFolders.h"
#include "Controller/Controller.h"
#include <Utils/FileSystem.h>
#include "EditorTestKit.h"
#include "Main/TestRoots.h"
#include "ModalDriver/ModalDriver.h"
#include "SessionTestKit.h"
#include "TaskEditor/WgtVendrelTaskArgsEditor.h"

namespace {

using namespace VendrelTest;
using namespace EditorTest;
using ServiceTask = std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>;

// Drives the editor's static entry points end to end. The fixture logs in and points the app
// folder at the test root; a test then loads the fake's replies and registers the button clicks,
// and only after that calls the entry, because the dialogs are answered while the entry runs.
// Results come back three ways: message boxes land in `sink`, the upload signal fills `uploads`,
// and the task document is read back from the uploaded folder. EditAnalysedTask is checked as soon
// as it returns, while Clone and ResubmitFailureFrame are waited for.
constexpr int kNode = pb::NODE_TYPE_CPU_G7A_C016_G064_D0256;

// Clicks `button` of every shown window of `className`.
void ClickOn(TestKit::ModalDriver& driver, const char* className, const char* button)
{
    // `button` is captured as a bare pointer, which is enough for the string literals passed here.
    // It must be the object name of a QToolButton inside the window, since the result of findChild
    // is used directly.
    driver.OnShown(className, [button](QWidget* window) { window->findChild<QToolButton*>(button)->click(); });
}

// Records each upload signal from construction on, so a test can wait on `uploads.count()` and
// then look at what was sent.
class Entries : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(Login().basic().ok());
        SetAppFolder(TestKit::TestRoot() + "/app");
        // Emptied before the test as well as after it, so CloneFolders() counts only what this
        // test made, even if an earlier run stopped before its cleanup.
        QDir(TaskFolders::CloneFolder()).removeRecursively();
    }
    void TearDown() override
    {
        SetAppFolder(QString());
        QDir(TaskFolders::CloneFolder()).removeRecursively();
        SessionTest::TearDown();
    }

    // The camera matters only to the resubmit test, where it picks the row to render. The id
    // "task-9" is what the tests later expect in the request, in the signal and in CloneFrom.
    ServiceTask Task(pb::AppType appType, const char* camera = "CamB")
    {
        auto task = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
        task->set_task_id("task-9");
        task->set_camera_name(camera);
        task->set_app_type(appType);
        return task;
    }
    // The fake answers with `doc` as JSON text. kNode is both the current type and the single list
    // entry, so the selector opens with a choice already made and a bare btnOk click is enough to
    // go on.
    void SetCloneConfig(const QVariantMap& doc)
    {
        bs::FindTaskCloneConfigResp reply;
        reply.mutable_basic()->set_ok(true);
        reply.set_task_json(QJsonDocument::fromVariant(doc).toJson().toStdString());
        reply.set_node_type(static_cast<pb::NodeType>(kNode));
        auto* entry = reply.add_node_type_list();
        entry->set_node_type(static_cast<pb::NodeType>(kNode));
        entry->set_title("16 核");
        fake.Set("FindTaskCloneConfig", reply);
    }
    // Without NoDotAndDotDot an empty folder would list "." and ".." and count as two clones. A
    // folder that does not exist gives an empty list.
    QStringList CloneFolders() const
    {
        return QDir(TaskFolders::CloneFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    struct Upload {
        pb::AppType appType;
        QString folder;
        QString cloneTaskId;
    };
    MessageBoxSink sink;
    QList<Upload> uploads;
    // The connection has no context object, so Qt does not drop it when the fixture dies. The
    // handle is kept for the destructor.
    QMetaObject::Connection recorder =
        QObject::connect(Controller::Instance(), &Controller::SglUploadNewTask,
                         [this](pb::AppType appType, const QString& folder, const QString& id) {
                             uploads << Upload{appType, folder, id};
                         });
    // Runs before the members are destroyed, so the lambda cannot append to `uploads` once that
    // list is gone.
    ~Entries() override { QObject::disconnect(recorder); }
};

// The new result folder holds no taskInfo.json, so the entry reports an error and sends nothing.
// No dialog driver is needed, as the editor is not expected to open. Only the start of the text is
// compared, which leaves room for details after it.
TEST_F(Entries, AnalysedTaskWithoutTaskInfoFails)
{
    auto task = Model::TaskAnalysis::New(pb::APP_TYPE_MAX, "/s/a.max", nullptr);
    task->resultDir = NewFolder("result");
    WgtVendrelTaskArgsEditor::EditAnalysedTask(task);
    const auto errors = sink.Shown(MessageBoxSink::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].title, "上传失败");
    EXPECT_TRUE(errors[0].text.startsWith("读取文件失败，请尝试重新提交任务。"));
    EXPECT_EQ(uploads.count(), 0);
}

// The same task goes through the editor twice. Cancel must leave `dismissed` false and send
// nothing, so the second pass starts from the same state and its upload is the first one recorded.
TEST_F(Entries, AnalysedTaskCancelAndConfirm)
{
    auto task = Model::TaskAnalysis::New(pb::APP_TYPE_MAX, "/s/a.max", nullptr);
    task->resultDir = NewFolder("result");
    QVariantMap doc = Fixture("max_vray.json");
    ASSERT_TRUE(FileSystem::WriteJsonFile(task->resultDir + "/taskInfo.json", doc).has_value());
    {
        // The block ends this driver before the next one registers btnOk for the same window
        // class.
        TestKit::ModalDriver driver;
        ClickOn(driver, "WgtVendrelTaskArgsEditor", "btnCancel");
        WgtVendrelTaskArgsEditor::EditAnalysedTask(task);
        EXPECT_EQ(driver.Handled(), 1);
    }
    EXPECT_FALSE(task->dismissed);
    EXPECT_EQ(uploads.count(), 0);

    TestKit::ModalDriver driver;
    ClickOn(driver, "WgtVendrelTaskArgsEditor", "btnOk");
    WgtVendrelTaskArgsEditor::EditAnalysedTask(task);
    EXPECT_TRUE(task->dismissed);
    ASSERT_EQ(uploads.count(), 1);
    EXPECT_EQ(uploads[0].appType, pb::APP_TYPE_MAX);
    // An analysed task is uploaded from its own result folder, not from a copy under the clone
    // folder.
    EXPECT_EQ(uploads[0].folder, task->resultDir);
    EXPECT_EQ(uploads[0].cloneTaskId, "");
    const QVariantMap client = ReadJson(task->resultDir, "taskInfo.json").toMap()["ClientInfo"].toMap();
    EXPECT_EQ(client["Version"].toString(), "6.0.2.4");
    // Compared with the address of the machine running the test, so a value fixed in the fixture
    // would not pass.
    EXPECT_EQ(client["MacAddr"].toString(), Utils::GetMacAddr());
}

TEST_F(Entries, CloneRefusedByTheService)
{
    bs::FindTaskCloneConfigResp reply;
    // `ok` is not set and a protobuf bool defaults to false, so this reply is a refusal whose
    // message must reach the user unchanged.
    reply.mutable_basic()->set_msg("任务不存在");
    fake.Set("FindTaskCloneConfig", reply);
    WgtVendrelTaskArgsEditor::Clone(Task(pb::APP_TYPE_MAX));
    // The reply arrives later, and indexing [0] below needs at least one recorded error.
    ASSERT_TRUE(WaitFor([this] { return !sink.Shown(MessageBoxSink::Kind::Error).isEmpty(); }));
    const auto error = sink.Shown(MessageBoxSink::Kind::Error)[0];
    EXPECT_EQ(error.title, "查询任务克隆参数失败");
    EXPECT_EQ(error.text, "任务不存在");
    EXPECT_TRUE(CloneFolders().isEmpty());
}

TEST_F(Entries, CancelledNodeTypeMakesNoFolder)
{
    SetCloneConfig(Fixture("max_vray.json"));
    TestKit::ModalDriver driver;
    ClickOn(driver, "WgtNodeTypeSelector", "btnCancel");
    WgtVendrelTaskArgsEditor::Clone(Task(pb::APP_TYPE_MAX));
    // The count shows that the selector really appeared. It can reach 1 while the clone is still
    // unwinding, so the checks for "nothing happened" need the second wait too.
    ASSERT_TRUE(WaitFor([&driver] { return driver.Handled() == 1; }));
    // The clone has done all it does once its wait box is gone.
    ASSERT_TRUE(WaitBoxesGone());
    EXPECT_TRUE(CloneFolders().isEmpty());
    EXPECT_EQ(uploads.count(), 0);
}

// Clones one task twice and expects two separate folders. One reply and one driver serve both
// runs. The second clone starts only after the first upload is recorded, which keeps uploads[0]
// and uploads[1] in order.
TEST_F(Entries, CloneWritesTheSourceIntoDistinctFolders)
{
    SetCloneConfig(Fixture("max_vray.json"));
    TestKit::ModalDriver driver;
    ClickOn(driver, "WgtNodeTypeSelector", "btnOk");
    ClickOn(driver, "WgtVendrelTaskArgsEditor", "btnOk");
    WgtVendrelTaskArgsEditor::Clone(Task(pb::APP_TYPE_MAX));
    ASSERT_TRUE(WaitFor([this] { return uploads.count() == 1; }));
    WgtVendrelTaskArgsEditor::Clone(Task(pb::APP_TYPE_MAX));
    ASSERT_TRUE(WaitFor([this] { return uploads.count() == 2; }));
    EXPECT_EQ(fake.Calls("FindTaskCloneConfig")[0].As<bs::FindTaskCloneConfigReq>().task_id(), "task-9");
    EXPECT_EQ(CloneFolders().size(), 2);
    EXPECT_NE(uploads[0].folder, uploads[1].folder);
    for (const auto& upload : uploads) {
        const QString folder = upload.folder;
        EXPECT_TRUE(folder.startsWith(Platform::Paths::CacheDir("TaskClone") + "/vendrel_"));
        EXPECT_EQ(upload.cloneTaskId, "task-9");
        const QVariantMap doc = ReadJson(folder, "taskInfo.json").toMap();
        EXPECT_EQ(doc["ClientInfo"].toMap()["CloneFrom"].toString(), "task-9");
        EXPECT_EQ(doc["ClientInfo"].toMap()["Version"].toString(), "6.0.2.4");
        // The node type confirmed in the selector ends up in the document as SceneInfo/HardwareId.
        EXPECT_EQ(doc["SceneInfo"].toMap()["HardwareId"].toInt(), kNode);
        // A plain clone leaves the rows as the task had them.
        EXPECT_EQ(doc["AllCameras"].toList()[0].toMap()["RendFrames"].toString(), "1-100");
    }
}

// Covers a failed query and a successful one with an empty range. Both must stop with their own
// message before the clone config is asked for, which the call count after the loop confirms.
TEST_F(Entries, ResubmitRefusals)
{
    struct Case {
        bool ok;
        const char* frames;
        QString title, text;
    };
    const Case cases[] = {
        {false, "", "获取任务失败帧范围失败", "查询失败"},
        {true, "", "错误", "该任务没有失败帧"},
    };
    for (const auto& c : cases) {
        // Without this the second case would find the first case's error, end its wait at once and
        // compare the wrong box.
        sink.Clear();
        bs::FindFailedFrameRangeResp reply;
        reply.mutable_basic()->set_ok(c.ok);
        reply.mutable_basic()->set_msg(c.ok ? "" : "查询失败");
        reply.set_frame_range(c.frames);
        fake.Set("FindFailedFrameRange", reply);
        WgtVendrelTaskArgsEditor::ResubmitFailureFrame(Task(pb::APP_TYPE_MAX));
        ASSERT_TRUE(WaitFor([this] { return !sink.Shown(MessageBoxSink::Kind::Error).isEmpty(); }));
        EXPECT_EQ(sink.Shown(MessageBoxSink::Kind::Error)[0].title, c.title);
        EXPECT_EQ(sink.Shown(MessageBoxSink::Kind::Error)[0].text, c.text);
    }
    EXPECT_EQ(fake.Calls("FindTaskCloneConfig").size(), 0u);
}

TEST_F(Entries, ResubmitRendersOnlyTheFailedFramesOfTheLayer)
{
    struct Case {
        pb::AppType appType;
        const char* fixture;
        const char* camera;
        const char* list;
        const char* name;
        // The key differs in case between the two documents, "IsAct" and "isAct", and QVariantMap
        // keys are case-sensitive.
        const char* active;
    };
    const Case cases[] = {
        {pb::APP_TYPE_MYA, "maya.json", "B", "RenderLayers", "LayerName", "IsAct"},
        {pb::APP_TYPE_MAX, "max_vray.json", "CamB", "AllCameras", "Name", "isAct"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Lets the wait for one upload, and uploads[0], refer to this case alone.
        uploads.clear();
        const QVariantMap source = Fixture(c.fixture);
        SetCloneConfig(source);
        bs::FindFailedFrameRangeResp frames;
        frames.mutable_basic()->set_ok(true);
        frames.set_frame_range("3,7-9");
        fake.Set("FindFailedFrameRange", frames);
        TestKit::ModalDriver driver;
        ClickOn(driver, "WgtNodeTypeSelector", "btnOk");
        ClickOn(driver, "WgtVendrelTaskArgsEditor", "btnOk");
        WgtVendrelTaskArgsEditor::ResubmitFailureFrame(Task(c.appType, c.camera));
        ASSERT_TRUE(WaitFor([this] { return uploads.count() == 1; }));
        EXPECT_EQ(uploads[0].cloneTaskId, "task-9");
        const QVariantMap doc = ReadJson(uploads[0].folder, "taskInfo.json").toMap();
        EXPECT_EQ(doc["ClientInfo"].toMap()["CloneFrom"].toString(), "task-9");
        const QVariantList rows = doc[c.list].toList();
        const QVariantList before = source[c.list].toList();
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantMap row = rows[i].toMap();
            // With camera "CamB" the row of that name must be active with frames "3,7-9". The
            // other rows must be inactive but keep the frames they had, which is why they are
            // compared by index with the source.
            const bool match = row[c.name].toString() == c.camera;
            EXPECT_EQ(row[c.active].toBool(), match) << i;
            EXPECT_EQ(row["RendFrames"].toString(),
                      match ? QString("3,7-9") : before[i].toMap()["RendFrames"].toString())
                << i;
        }
    }
}

// The custom string box depends on a setting that holds one user id. The first editor is built
// before the setting is written and lacks the box; the second is built after it and has it.
TEST_F(Entries, UnrealPanelOnlyForTheConfiguredUser)
{
    const QString folder = NewFolder("ue");
    {
        WgtVendrelTaskArgsEditor editor({}, pb::APP_TYPE_UE, folder);
        EXPECT_EQ(editor.findChild<QLineEdit*>("leCustomStr"), nullptr);
    }
    Settings::Instance()->Set("Vendrel", WgtVendrelTaskArgsEditor::kUnrealPanelUser,
                              QString::number(session->GetUserId()));
    WgtVendrelTaskArgsEditor editor({}, pb::APP_TYPE_UE, folder);
    EXPECT_NE(editor.findChild<QLineEdit*>("leCustomStr"), nullptr);
}

} // namespace
