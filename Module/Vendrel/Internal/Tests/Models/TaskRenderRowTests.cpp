// Render rows: grouping by upload, column texts, search and status style.
#include <gtest/gtest.h>

#include <QDateTime>

#include "../SessionTestKit.h"
#include "Model/TaskRender.h"

namespace {

using Model::TaskRender;
using TaskPtr = std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>;

// Builds render rows from bare task records and checks the flat list that Group returns, the
// column texts, the search and the status style. Row derives each text from the id and both
// numbers from the frame count, so an expected value can be worked out from the arguments.
// Grouping goes by upload id, and Ids turns the result into strings that show order and kind at
// once. The status test needs a logged-in session, because the style text comes from a SyncAsset
// reply that must arrive before the style is asked for.
TaskRender::Type Row(const std::string& id, const std::string& uploadId, int frames)
{
    auto task = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
    task->set_task_id(id);
    task->set_upload_task_id(uploadId);
    task->set_scene_name("scene-" + id);
    task->set_camera_name("cam-" + id);
    task->set_remark("remark-" + id);
    task->set_app_type(pb::APP_TYPE_MAX);
    task->set_create_time(1700000000 + frames);
    task->set_number_of_total(frames);
    return TaskRender::NewTask(task);
}

// The "G:" prefix is needed because a group row answers GetTaskId with its upload id, which could
// otherwise pass for a task id.
QStringList Ids(const QList<TaskRender::Type>& rows)
{
    QStringList ids;
    for (const auto& row : rows)
        ids << (row->isGroup ? "G:" + row->GetTaskId() : row->GetTaskId());
    return ids;
}

// The expanded set holds upload ids, while shown lists what Ids returns, so "up-a" there appears
// here as "G:up-a".
struct GroupCase {
    const char* name;
    QSet<QString> expanded;
    QStringList shown;
};

void PrintTo(const GroupCase& c, std::ostream* os)
{
    *os << c.name;
}

class Grouping : public ::testing::TestWithParam<GroupCase> {};

TEST_P(Grouping, KeepsOrderAndOpensExpandedGroups)
{
    // B1 stands between the two tasks of up-a on purpose: the group takes the place of A1, and
    // opening it pulls A2 ahead of B1, giving G:up-a, A1, A2, B1.
    const auto a1 = Row("A1", "up-a", 10);
    const auto b1 = Row("B1", "up-b", 20);
    const auto a2 = Row("A2", "up-a", 30);
    const auto result = TaskRender::Group({a1, b1, a2}, GetParam().expanded);
    EXPECT_EQ(Ids(result), GetParam().shown);

    const auto& groupRow = result.first();
    ASSERT_TRUE(groupRow->isGroup);
    EXPECT_EQ(groupRow->group->taskCount, 2);
    EXPECT_EQ(groupRow->group->sceneName, "scene-A1");
    // The value is that of A1: 1700000000 plus its 10 frames. A2 would give 1700000030.
    EXPECT_EQ(groupRow->group->createTime, 1700000010);
    EXPECT_EQ(groupRow->group->tasks, (QList<TaskRender::Type>{a1, a2}));
    const bool open = GetParam().expanded.contains("up-a");
    EXPECT_EQ(groupRow->expanded, open);
    // Group sets this flag on the rows passed in, so it is read from a1 and a2 after the call.
    EXPECT_EQ(a1->inExpandedGroup, open);
    EXPECT_EQ(a2->inExpandedGroup, open);
    // B1 is alone in its upload and stays a plain row, even in the case where up-b is in the
    // expanded set.
    EXPECT_FALSE(b1->inExpandedGroup);
}

INSTANTIATE_TEST_SUITE_P(Cases, Grouping,
                         ::testing::Values(GroupCase{"Closed", {}, {"G:up-a", "B1"}},
                                           GroupCase{"Opened", {"up-a"}, {"G:up-a", "A1", "A2", "B1"}},
                                           GroupCase{"OtherIdOpened", {"up-b"}, {"G:up-a", "B1"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GroupRow, EmptyUploadIdGroupsLikeAnyOther)
{
    const auto result = TaskRender::Group({Row("X", "", 1), Row("Y", "", 2)}, {});
    ASSERT_EQ(result.size(), 1);
    EXPECT_TRUE(result.first()->isGroup);
    EXPECT_EQ(result.first()->GetTaskId(), "");
}

TEST(GroupRow, ColumnTexts)
{
    // The frame sum 10 + 20 + 30 = 60 appears in the range column, while the total-frame column of
    // a group holds its task count, 3.
    const auto result = TaskRender::Group({Row("A", "u", 10), Row("B", "u", 20), Row("C", "u", 30)}, {});
    ASSERT_EQ(result.size(), 1);
    const auto& row = *result.first();
    EXPECT_EQ(row.GetTaskId(), "u");
    EXPECT_EQ(row.GetTotalFrameNumber(), "3");
    EXPECT_EQ(row.GetRenderRange(), "共60帧");
    EXPECT_EQ(row.GetCameraName(), "共3个任务");
    EXPECT_EQ(row.GetVirtualConsume(), "-");
    EXPECT_FALSE(row.IsPaused());
    EXPECT_EQ(row.StatusStyle(), StatusStyle());
    // A group is found by its scene name, here that of its first task, but not by a member's
    // remark or by the upload id.
    EXPECT_TRUE(row.Match("scene-A"));
    EXPECT_FALSE(row.Match("remark-A"));
    EXPECT_FALSE(row.Match("u"));
}

TEST(TaskRow, SearchIsCaseSensitiveOverSceneCameraIdAndRemark)
{
    const auto row = Row("id-9", "u", 1);
    for (const char* text : {"", "scene-id", "cam-", "id-9", "remark-"})
        EXPECT_TRUE(row->Match(text)) << text;
    EXPECT_FALSE(row->Match("SCENE"));
    EXPECT_FALSE(row->Match("nowhere"));
}

TEST(TaskRow, Formats)
{
    EXPECT_EQ(TaskRender::FormatConsume(0), "-");
    EXPECT_EQ(TaskRender::FormatConsume(-1.5), "-");
    EXPECT_EQ(TaskRender::FormatConsume(12.3456), "12.346");
    // 3725 is 3600 + 2 * 60 + 5. Hours are not carried into days, so 90061 = 25 * 3600 + 60 + 1
    // reads as 25 hours.
    EXPECT_EQ(TaskRender::FormatDuration(3725), "1时2分5秒");
    EXPECT_EQ(TaskRender::FormatDuration(90061), "25时1分1秒");
    EXPECT_EQ(TaskRender::FormatDuration(0), "-");
    // The moment is built in local time, so the expected text holds in whatever time zone the
    // machine uses.
    const qint64 when = QDateTime(QDate(2026, 3, 4), QTime(17, 5)).toSecsSinceEpoch();
    EXPECT_EQ(TaskRender::FormatTime(when), "03-04 17:05");
}

class TaskRowStatus : public VendrelTest::SessionTest {};

TEST_F(TaskRowStatus, TakesTheServiceDescriptionAndNamesShaderCompilation)
{
    ASSERT_TRUE(Login().basic().ok());
    bs::SyncAssetResp reply = VendrelTest::SyncReply(1);
    auto* asset = reply.mutable_task_asset();
    asset->set_is_dirty(true);
    auto* desc = asset->add_task_status_desc();
    desc->set_status(pb::TASK_MASTER_STATUS_LIGHT_MAP);
    desc->set_desc("光子图");
    desc->set_color("#123456");
    fake.Push("SyncAsset", reply);
    session->SyncAsset();

    auto task = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
    task->set_task_status(pb::TASK_MASTER_STATUS_LIGHT_MAP);
    task->set_app_type(pb::APP_TYPE_UE);
    // For this app type the text is replaced but the colour from the reply stays; with the other
    // type below, both come from the reply.
    EXPECT_EQ(TaskRender::NewTask(task)->StatusStyle(), StatusStyle("#123456", "编译着色器"));
    task->set_app_type(pb::APP_TYPE_MAX);
    EXPECT_EQ(TaskRender::NewTask(task)->StatusStyle(), StatusStyle("#123456", "光子图"));
    task->set_task_status(pb::TASK_MASTER_STATUS_COMPLETED);
    // The reply describes no such status, so the style falls back to the default one.
    EXPECT_EQ(TaskRender::NewTask(task)->StatusStyle(), StatusStyle());
}

} // namespace
