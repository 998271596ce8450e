// Render task rows and the sums of a group row.
#include <gtest/gtest.h>

#include "Model/TaskRender.h"

namespace {

// Both tasks of a group get the same upload id, "up-1". Failures (1) and duration (100) are the
// same for every task, so their sums show how many tasks were added, while total also shifts the
// creation time: total 10 gives 1700000010.
std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo> Task(const std::string& id, int total, bool withSubRecords)
{
    auto task = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
    task->set_task_id(id);
    task->set_upload_task_id("up-1");
    task->set_scene_name("场景" + id);
    task->set_remark("remark " + id);
    task->set_app_type(pb::APP_TYPE_MYA);
    task->set_create_time(1700000000 + total);
    task->set_number_of_total(total);
    task->set_number_of_failure(1);
    task->set_render_duration(100);
    // When this is skipped, consume and sync_download stay unset in the message, which is the case
    // the zero-sum test needs.
    if (withSubRecords) {
        task->mutable_consume()->set_original(1.5f);
        task->mutable_consume()->set_virtual_(2.0f);
        task->mutable_consume()->set_real(0.5f);
        task->mutable_sync_download()->set_downloaded(3);
        task->mutable_sync_download()->set_total(4);
    }
    return task;
}

TEST(TaskRender, NewRowHasNoFlagsAndNothingSet)
{
    Model::TaskRender row;
    EXPECT_FALSE(row.isGroup);
    EXPECT_FALSE(row.expanded);
    EXPECT_FALSE(row.inExpandedGroup);
    EXPECT_EQ(row.group, nullptr);
    EXPECT_EQ(row.task, nullptr);
}

TEST(TaskRender, GroupTakesFirstTaskAndSumsCounters)
{
    const auto first = Model::TaskRender::NewTask(Task("a", 10, true));
    const auto second = Model::TaskRender::NewTask(Task("b", 20, true));
    auto group = Model::TaskRenderGroup::StartWith(first);
    // StartWith copies the descriptive fields but counts nothing, so the first task has to be
    // added as well. If StartWith counted it too, the totals below would be 3 tasks and 40 frames
    // instead of 2 and 30.
    group->Add(first);
    group->Add(second);
    EXPECT_EQ(group->id, "up-1");
    EXPECT_EQ(group->sceneName, "场景a");
    EXPECT_EQ(group->remark, "remark a");
    EXPECT_EQ(group->appType, pb::APP_TYPE_MYA);
    EXPECT_EQ(group->createTime, 1700000010);
    EXPECT_EQ(group->taskCount, 2);
    EXPECT_EQ(group->totalFrames, 30);
    EXPECT_EQ(group->failureFrames, 2);
    EXPECT_EQ(group->renderDuration, 200);
    EXPECT_FLOAT_EQ(group->originalConsume, 3.0f);
    EXPECT_FLOAT_EQ(group->virtualConsume, 4.0f);
    EXPECT_FLOAT_EQ(group->realConsume, 1.0f);
    EXPECT_EQ(group->downloaded, 6);
    EXPECT_EQ(group->downloadTotal, 8);
    // An assertion, because tasks[0] on an empty list would be undefined behaviour.
    ASSERT_EQ(group->tasks.size(), 2);
    EXPECT_EQ(group->tasks[0], first);
}

TEST(TaskRender, GroupWithoutSubRecordsHasZeroConsumeAndDownloads)
{
    auto group = Model::TaskRenderGroup::StartWith(Model::TaskRender::NewTask(Task("a", 10, false)));
    group->Add(Model::TaskRender::NewTask(Task("a", 10, false)));
    group->Add(Model::TaskRender::NewTask(Task("b", 5, false)));
    EXPECT_EQ(group->downloaded, 0);
    EXPECT_EQ(group->downloadTotal, 0);
    EXPECT_EQ(group->originalConsume, 0.0f);
    EXPECT_EQ(group->virtualConsume, 0.0f);
    EXPECT_EQ(group->realConsume, 0.0f);
    // 10 + 5: the row given to StartWith also has 10 frames and adds none of them.
    EXPECT_EQ(group->totalFrames, 15);
}

} // namespace
