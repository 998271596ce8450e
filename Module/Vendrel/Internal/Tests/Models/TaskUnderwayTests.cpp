// Underway rows over uploads and render rows, and slave rows.
#include <gtest/gtest.h>

#include "Model/TaskSlave.h"
#include "Model/TaskUnderway.h"

namespace {

using Model::TaskUnderway;

// Wraps an upload record or a render row in one underway row and checks that the same getters
// answer for both. An upload has no frame or cost figures, so those getters give a dash, while a
// render row passes its own values through. Upload supplies a filled record in failed state 7,
// which a caller may change before wrapping it. The slave row is simply a pair that keeps its
// master and its slave.
std::shared_ptr<Model::TaskUpload> Upload()
{
    auto upload = std::make_shared<Model::TaskUpload>();
    upload->taskId = "up-1";
    upload->sceneName = "shot.max";
    upload->cameraSummary = "共2个相机/层";
    upload->status = 7;
    return upload;
}

TEST(UnderwayRow, UploadRowAnswersDashesAndMatchesOnSceneOnly)
{
    const auto row = TaskUnderway::New(Upload());
    EXPECT_TRUE(row->isUpload);
    EXPECT_EQ(row->GetTaskId(), "up-1");
    EXPECT_EQ(row->GetCameraName(), "共2个相机/层");
    for (const QString& text :
         {row->GetRenderRange(), row->GetTotalFrameNumber(), row->GetSucceedFrameNumber(), row->GetFailureFrameNumber(),
          row->GetRenderFrameNumber(), row->GetQueueFrameNumber(), row->GetVirtualConsume(), row->GetRealConsume()})
        EXPECT_EQ(text, "-");
    EXPECT_EQ(row->GetRemark(), "");
    EXPECT_FALSE(row->IsPaused());
    EXPECT_EQ(row->GetStatusStyle(), StatusStyle("#F26E77", "上传失败"));
    EXPECT_TRUE(row->Match(""));
    EXPECT_TRUE(row->Match("shot"));
    // The camera summary does contain this text, so the miss proves that the search of an upload
    // row looks at the scene name alone.
    EXPECT_FALSE(row->Match("相机"));
}

TEST(UnderwayRow, UploadWithoutTaskInfoMatchesEmptyTextOnly)
{
    auto upload = Upload();
    // With an empty scene name the search can succeed for the empty text alone.
    upload->sceneName.clear();
    upload->cameraSummary.clear();
    const auto row = TaskUnderway::New(upload);
    EXPECT_TRUE(row->Match(""));
    EXPECT_FALSE(row->Match("s"));
    EXPECT_EQ(row->GetSceneName(), "");
}

TEST(UnderwayRow, RenderRowDelegates)
{
    auto task = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
    task->set_task_id("t-1");
    task->set_camera_name("camA");
    task->set_number_of_total(12);
    // A pause time other than zero is what makes the row count as paused.
    task->set_pause_time(5);
    // 2.5 is exact in a float, so the three decimals give "2.500" without a rounding surprise.
    task->mutable_consume()->set_real(2.5f);
    const auto render = Model::TaskRender::NewTask(task);
    const auto row = TaskUnderway::New(render);
    EXPECT_FALSE(row->isUpload);
    EXPECT_EQ(row->render, render);
    EXPECT_EQ(row->GetTaskId(), "t-1");
    EXPECT_EQ(row->GetTotalFrameNumber(), "12");
    EXPECT_EQ(row->GetRealConsume(), "2.500");
    EXPECT_TRUE(row->IsPaused());
    EXPECT_TRUE(row->Match("camA"));
}

TEST(SlaveRow, KeepsMasterAndSlave)
{
    const auto master = Model::TaskRender::NewTask(std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>());
    const auto slave = std::make_shared<bs::FindTaskSlaveListResp_TaskInfo>();
    const auto row = Model::TaskSlave::New(master, slave);
    EXPECT_EQ(row->master, master);
    EXPECT_EQ(row->slave, slave);
}

} // namespace
