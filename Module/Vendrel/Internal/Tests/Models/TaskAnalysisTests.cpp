// Analysis records: the factories and the reading of tips.json.
#include <gtest/gtest.h>

#include <QVariantMap>

#include "Model/TaskAnalysis.h"
#include "ModelFixtures.h"

namespace {

using Model::TaskAnalysis;
using VendrelTest::TaskFolder;

// ProjectId starts as 1 so that a rewrite to 31 shows, and the camera list is there to prove that
// a rewrite keeps the fields it doesn't own.
const QByteArray kTaskInfo = R"({"SceneInfo":{"CgFileName":"a.max","ProjectId":1},"AllCameras":[{"Name":"c"}]})";

const QString kSummaryNoErrors =
    "<html>场景解析完成，存在<span style = \"color:#FD9705;\">%1个警告</span>，可忽略警告直接提交。</html>";

// Builds the markup expected for one tip. Title and lines go in through a single two-argument arg
// call, so a percent sign in the title can't be taken for the next place marker.
QString Item(const char* colour, int number, const QString& title, const QStringList& lines)
{
    return QString(
               "<html><span style = \"color:%1\">&nbsp;&nbsp;%2、%3</span></html><br>&nbsp;&nbsp;&nbsp;&nbsp;%4<br>")
        .arg(colour)
        .arg(number)
        .arg(title, lines.join("<br>&nbsp;&nbsp;&nbsp;&nbsp;"));
}

// The three ids differ (31, 7, 4), so a mix-up between the fields of taskInfo.json would show. The
// space in the file name checks that the name is taken whole.
TaskAnalysis::Type LocalRecord()
{
    auto env = std::make_shared<Model::RenderEnv>();
    env->executable = "/opt/dcc/bin/dcc";
    env->renderEnvId = 31;
    env->projectGroupId = 7;
    env->nodeType = 4;
    return TaskAnalysis::New(pb::APP_TYPE_MAX, "/scenes/shot 1.max", env);
}

struct TipsCase {
    const char* name;
    const char* tips; // nullptr: no tips.json
    bool withTaskInfo;
    // The cases expect 6 when there are no tips, 4 for warnings alone, and 3 for errors or a
    // failed read.
    int status;
    QString summary;
    QString message; // exact; "!" for a reader error text
    bool taskInfoRewritten;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const TipsCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoadTips : public ::testing::TestWithParam<TipsCase> {};

TEST_P(LoadTips, ReadsFolder)
{
    const TipsCase& c = GetParam();
    TaskFolder folder;
    if (c.tips)
        folder.Write("tips.json", c.tips);
    if (c.withTaskInfo)
        folder.Write("taskInfo.json", kTaskInfo);
    auto record = LocalRecord();
    record->LoadTips(folder.Path());

    EXPECT_EQ(record->resultDir, folder.Path());
    EXPECT_EQ(record->status, c.status);
    EXPECT_EQ(record->summary, c.summary);
    // The wording of a reader error is left open; it has to be present and must not be the markup
    // of a tip list.
    if (c.message == "!") {
        EXPECT_FALSE(record->message.isEmpty());
        EXPECT_FALSE(record->message.contains("<html>"));
    } else {
        EXPECT_EQ(record->message, c.message);
    }
    if (!c.withTaskInfo)
        return;
    if (c.taskInfoRewritten) {
        const QVariantMap top = folder.ReadJson("taskInfo.json");
        const QVariantMap scene = top.value("SceneInfo").toMap();
        EXPECT_EQ(scene.value("ProjectId").toInt(), 31);
        EXPECT_EQ(scene.value("ProjectGroupId").toInt(), 7);
        EXPECT_EQ(scene.value("HardwareId").toInt(), 4);
        EXPECT_EQ(scene.value("CgFileName").toString(), "a.max");
        EXPECT_EQ(top.value("AllCameras").toList().size(), 1);
        // Checks the raw text as well: the space after the colon belongs to the indented layout,
        // and the bare 4 shows a number and not a string.
        EXPECT_TRUE(folder.Read("taskInfo.json").contains("\"HardwareId\": 4"));
    } else {
        EXPECT_EQ(folder.Read("taskInfo.json"), kTaskInfo);
    }
}

// In ErrorsAndWarnings the warnings arrive as C, B but are listed by title, and the numbers run on
// from the errors: 1 A, 2 B, 3 C. A repeated title keeps its last content and counts once. Errors
// leave taskInfo.json untouched. WarningsWithoutTaskInfo keeps the summary made from the tips, yet
// fails with status 3 because there is no file to write the selection into.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadTips,
    ::testing::Values(
        TipsCase{"Empty", "{}", true, 6, kSummaryNoErrors.arg(0), "", true},
        TipsCase{"ErrorsAndWarnings",
                 R"({"error":[{"title":"A","content":["a1","a2"]}],
                     "warning":[{"title":"C","content":["c"]},{"title":"B","content":["b"]}]})",
                 true, 3,
                 "<html>场景解析完成，存在<span style = \"color:red;\">1个错误</span>和<span style = "
                 "\"color:#FD9705;\">2个警告</span>，不支持提交。</html>",
                 Item("red", 1, "A", {"a1", "a2"}) + Item("#FD9705", 2, "B", {"b"}) + Item("#FD9705", 3, "C", {"c"}),
                 false},
        TipsCase{"ErrorsOnly", R"({"error":[{"title":"E","content":[]}]})", true, 3,
                 "<html>场景解析完成，存在<span style = \"color:red;\">1个错误</span>，不支持提交。</html>",
                 Item("red", 1, "E", {}), false},
        TipsCase{"RepeatedWarningTitle",
                 R"({"warning":[{"title":"W","content":["old"]},{"title":"W","content":["new"]}]})", true, 4,
                 kSummaryNoErrors.arg(1), Item("#FD9705", 1, "W", {"new"}), true},
        TipsCase{"MarkupIsEscaped", R"({"warning":[{"title":"<b>T</b>","content":["x<br>y & z"]}]})", true, 4,
                 kSummaryNoErrors.arg(1), Item("#FD9705", 1, "&lt;b&gt;T&lt;/b&gt;", {"x&lt;br&gt;y &amp; z"}), true},
        TipsCase{"WarningsWithoutTaskInfo", R"({"warning":[{"title":"W","content":["w"]}]})", false, 3,
                 kSummaryNoErrors.arg(1), "!", false},
        TipsCase{"NoTipsFile", nullptr, true, 3, "", "!", false},
        TipsCase{"TipsNotJson", "{not json", true, 3, "", "!", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The same files give status 6 in the Empty case; here the record has no selection to write into
// taskInfo.json, so it fails and the file keeps its bytes.
TEST(LoadTipsFailures, MissingSelectionFailsTheRecord)
{
    TaskFolder folder;
    folder.Write("tips.json", "{}");
    folder.Write("taskInfo.json", kTaskInfo);
    auto record = TaskAnalysis::New(pb::APP_TYPE_MAX, "/s/a.max", nullptr);
    record->LoadTips(folder.Path());
    EXPECT_EQ(record->status, 3);
    EXPECT_FALSE(record->message.isEmpty());
    EXPECT_EQ(folder.Read("taskInfo.json"), kTaskInfo);
}

TEST(TaskAnalysisFactories, LocalRecord)
{
    auto record = LocalRecord();
    // A UUID in braces: 32 hex digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(record->id.size(), 38);
    EXPECT_TRUE(record->id.startsWith("{"));
    EXPECT_NE(record->id, LocalRecord()->id);
    EXPECT_EQ(record->fileName, "shot 1.max");
    EXPECT_EQ(record->status, 0);
    EXPECT_GT(record->createTime, 1700000000);
    EXPECT_FALSE(record->isCloud);
    EXPECT_EQ(record->StatusStyle(), StatusStyle("#F6D36C", "等待解析"));
}

// A cloud record has neither a local scene path nor a selection object; the ids are stored in the
// record itself, and the file name is the last part of the cloud path.
TEST(TaskAnalysisFactories, CloudRecord)
{
    auto record = TaskAnalysis::NewCloud(pb::APP_TYPE_MYA, 12, "D:/p/scene.mb", {"D:/p/tex"}, 3, 5, "D:/p");
    EXPECT_TRUE(record->isCloud);
    EXPECT_TRUE(record->scenePath.isEmpty());
    EXPECT_EQ(record->selection, nullptr);
    EXPECT_EQ(record->cloudScenePath, "D:/p/scene.mb");
    EXPECT_EQ(record->fileName, "scene.mb");
    EXPECT_EQ(record->renderEnvId, 12);
    EXPECT_EQ(record->nodeType, 3);
    EXPECT_EQ(record->projectGroupId, 5);
    EXPECT_EQ(record->workspace, "D:/p");
    EXPECT_EQ(record->assetDirs, QStringList{"D:/p/tex"});
}

// The service's view of a task whose result has been fetched; saveDir is the folder in which
// NewSync looks for that result.
std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo> CloudTask(const QString& saveDir)
{
    auto task = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
    task->set_task_id("cloud-1");
    task->set_scene_name("场景.ma");
    task->set_app_type(pb::APP_TYPE_MYA);
    task->set_create_time(1700000123);
    task->set_save_dir(saveDir.toStdString());
    return task;
}

// The lock file makes the factory load the tips at once, giving status 4 for one warning. A local
// record with these tips would rewrite taskInfo.json; a fetched one must leave it byte for byte.
TEST(TaskAnalysisFactories, FetchedResultWithLockLoadsAtOnceAndKeepsTaskInfo)
{
    TaskFolder folder;
    folder.Write("tips.json", R"({"warning":[{"title":"W","content":["w"]}]})");
    folder.Write("taskInfo.json", kTaskInfo);
    folder.Write("lock", "");
    auto record = TaskAnalysis::NewSync(CloudTask(folder.Path()));
    EXPECT_TRUE(record->isSync);
    EXPECT_EQ(record->id, "cloud-1");
    EXPECT_EQ(record->fileName, "场景.ma");
    EXPECT_EQ(record->createTime, 1700000123);
    EXPECT_EQ(record->status, 4);
    EXPECT_EQ(folder.Read("taskInfo.json"), kTaskInfo);
}

// An empty tips.json alone would mean status 6. Without the lock file it is not read: the status
// stays 2 and no result folder is set.
TEST(TaskAnalysisFactories, FetchedResultWithoutLockStaysAnalysing)
{
    TaskFolder folder;
    folder.Write("tips.json", "{}");
    auto record = TaskAnalysis::NewSync(CloudTask(folder.Path()));
    EXPECT_EQ(record->status, 2);
    EXPECT_TRUE(record->resultDir.isEmpty());
}

TEST(TaskAnalysisLocking, SnapshotCopiesUnderTheLock)
{
    auto record = LocalRecord();
    {
        // The inner scope gives the lock back before Snapshot is called, so the test doesn't hold
        // it while the copy is made.
        auto lock = record->Lock();
        record->status = 1;
        record->uploadPercent = 40;
    }
    const TaskAnalysis copy = record->Snapshot();
    EXPECT_EQ(copy.status, 1);
    EXPECT_EQ(copy.uploadPercent, 40);
    EXPECT_EQ(copy.StatusStyle(), StatusStyle("#28BAD9", "上传中"));
}

} // namespace
