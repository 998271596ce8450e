// Upload records: the id, the scene name and the camera or layer count.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../SessionTestKit.h"
#include "Model/TaskUpload.h"
#include "ModelFixtures.h"

namespace {

using Model::TaskUpload;
using VendrelTest::TaskFolder;

// Creates upload records from a folder holding taskInfo.json and checks the texts read from it,
// the fresh state, the status styles and the locking. The parameterised cases write the file
// first, because New reads it while creating the record. Later changes to a record go through
// Lock, and Snapshot returns a copy in which fields written under one lock belong together. The
// last test runs a writer against a reader to prove that.
const QByteArray kMixed = R"({
  "SceneInfo": {"CgFileName": "shot.mb"},
  "RenderLayers": [{"IsAct": true}, {"IsAct": true}, {"IsAct": false}, {"IsAct": 1}, {"IsAct": 0}, "layer"],
  "AllCameras": [{"isAct": true}, {"isAct": true}, {"isAct": true}, {"isAct": true}, {"isAct": true},
                 {"isAct": false}, {"IsAct": true}]
})";

struct CountCase {
    const char* name;
    pb::AppType appType;
    QByteArray taskInfo;
    QString sceneName;
    QString summary;
};

void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << c.name;
}

class UploadCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(UploadCount, CountsActiveEntries)
{
    const CountCase& c = GetParam();
    TaskFolder folder;
    folder.Write("taskInfo.json", c.taskInfo);
    const auto record = TaskUpload::New(c.appType, folder.Path(), "clone-1");
    EXPECT_EQ(record->sceneName, c.sceneName);
    EXPECT_EQ(record->cameraSummary, c.summary);
    EXPECT_EQ(record->tmpDir, folder.Path());
    EXPECT_EQ(record->cloneTaskId, "clone-1");
    EXPECT_EQ(record->appType, c.appType);
}

// In kMixed the layers give 3: two true flags and the number 1, while false, 0 and the plain
// string do not count. The cameras give 5, since the last one spells its key IsAct and cameras are
// counted by isAct. Layers need the opposite spelling, so the third case counts 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, UploadCount,
    ::testing::Values(CountCase{"MayaCountsLayers", pb::APP_TYPE_MYA, kMixed, "shot.mb", "共3个相机/层"},
                      CountCase{"OthersCountCameras", pb::APP_TYPE_MAX, kMixed, "shot.mb", "共5个相机/层"},
                      CountCase{"MayaLayerFlagIsCaseSensitive", pb::APP_TYPE_MYA,
                                R"({"RenderLayers":[{"isAct":true},{"isAct":true}]})", "", "共0个相机/层"},
                      CountCase{"NothingToCount", pb::APP_TYPE_C4D, "{}", "", "共0个相机/层"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UploadRecord, MissingTaskInfoLeavesTextsEmptyAndLogs)
{
    VendrelTest::LogCapture log;
    TaskFolder folder;
    const auto record = TaskUpload::New(pb::APP_TYPE_MAX, folder.Path(), "");
    EXPECT_TRUE(record->sceneName.isEmpty());
    // A file that cannot be read leaves the summary empty, unlike an empty object "{}", which
    // gives a count of 0.
    EXPECT_TRUE(record->cameraSummary.isEmpty());
    EXPECT_EQ(record->status, 0);
    EXPECT_EQ(log.LinesStartingWith("读取taskInfo.json失败 ").size(), 1u);
}

TEST(UploadRecord, FreshStateAndId)
{
    TaskFolder folder;
    const auto first = TaskUpload::New(pb::APP_TYPE_MAX, folder.Path(), "");
    const auto second = TaskUpload::New(pb::APP_TYPE_MAX, folder.Path(), "");
    // 36 characters are 32 hex digits and 4 hyphens, the UUID text form without braces.
    EXPECT_EQ(first->taskId.size(), 36);
    EXPECT_EQ(first->taskId.count('-'), 4);
    EXPECT_FALSE(first->taskId.contains('{') || first->taskId.contains('}'));
    EXPECT_EQ(first->taskId, first->taskId.toLower());
    EXPECT_NE(first->taskId, second->taskId);
    EXPECT_EQ(first->percent, 0);
    EXPECT_EQ(first->totalSize, 0);
    EXPECT_EQ(first->doneSize, 0);
    EXPECT_FALSE(first->cleaned);
    EXPECT_FALSE(first->stopped);
    EXPECT_GT(first->createTime, 1700000000);
}

TEST(UploadRecord, StatusStyles)
{
    const auto record = std::make_shared<TaskUpload>();
    const std::vector<std::pair<int, StatusStyle>> table = {{5, {"#28BAD9", "上传中"}},
                                                            {6, {"#28BAD9", "上传中"}},
                                                            {7, {"#F26E77", "上传失败"}},
                                                            {8, {"#1EB56A", "任务拆分中"}},
                                                            {9, {}}};
    for (const auto& [status, style] : table) {
        {
            // The inner block ends the lock before StatusStyle and Snapshot are called on the same
            // thread.
            auto lock = record->Lock();
            record->status = status;
        }
        EXPECT_EQ(record->StatusStyle(), style) << status;
        EXPECT_EQ(record->Snapshot().status, status);
    }
}

TEST(UploadRecord, SnapshotsSeeWholeGroupsOfFields)
{
    const auto record = std::make_shared<TaskUpload>();
    std::atomic<bool> done{false};
    std::thread writer([&]() {
        for (int i = 1; i <= 20000; ++i) {
            auto lock = record->Lock();
            // Each round keeps two pairs in step, message with status and speedText with percent,
            // so a copy taken halfway through would show a mismatch.
            record->status = i % 9;
            record->message = QString::number(i % 9);
            record->percent = i;
            record->speedText = QString::number(i);
        }
        done = true;
    });
    int torn = 0;
    while (!done) {
        const TaskUpload copy = record->Snapshot();
        // Before the first round both numbers are 0 and the texts are empty. Status returns to 0
        // at i = 9, where message is "0", so percent must also be looked at to tell that state
        // from the untouched record.
        if (copy.message != (copy.status || copy.percent ? QString::number(copy.status) : QString()) ||
            copy.speedText != (copy.percent ? QString::number(copy.percent) : QString()))
            ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
