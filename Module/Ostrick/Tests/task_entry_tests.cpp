// The building step from synchronised assets to the pages' task records.
#include <gtest/gtest.h>

#include "application/task_entry.h"

namespace {

// Takes the status as a plain number, so the tables below can try values next to a boundary
// without needing an enumerator for them.
pb::ClientTaskEntry task(const std::string& id, int status)
{
    pb::ClientTaskEntry entry;
    entry.set_taskid(id);
    entry.set_status(pb::TaskStatus(status));
    return entry;
}

TEST(TaskRecordsTest, StatusDecidesWhereATaskGoes)
{
    // The split is not a single threshold: 60 is completed but 70 and 89 are underway again, 90 to
    // 100 as listed are completed, and 101 is not.
    struct Case {
        int status;
        bool completed;
    } cases[] = {{0, false}, {1, false}, {10, false}, {50, false}, {60, true},  {70, false}, {89, false},
                 {90, true}, {91, true}, {92, true},  {95, true},  {100, true}, {101, false}};
    for (const Case& c : cases) {
        pb::Assets assets;
        (*assets.mutable_taskassets())["t"] = task("t", c.status);
        UnderwayTaskList underway;
        CompletedTaskMap completed;
        taskRecords::build(assets, &underway, &completed);
        EXPECT_EQ(completed.size(), c.completed ? 1u : 0u) << c.status;
        // Together with the check above, this shows that a task lands in exactly one of the two
        // containers, neither lost nor listed twice.
        ASSERT_EQ(underway.size(), c.completed ? 0u : 1u) << c.status;
        if (!c.completed) {
            // An underway record built from the service starts unticked and waiting to be packed.
            // Only its task part comes from the entry.
            EXPECT_EQ(underway[0].kind, 1);
            EXPECT_FALSE(underway[0].checked);
            EXPECT_EQ(underway[0].upload.state, transmit::UploadState::WaitingToPack);
            EXPECT_EQ(underway[0].task.status, c.status);
        }
    }
}

TEST(TaskRecordsTest, ACompletedIdMetTwiceKeepsTheFirstEntry)
{
    // The two entries have different map keys but the same task id, and both statuses count as
    // completed. The result is keyed by the task id, so they compete for one place.
    pb::Assets assets;
    pb::ClientTaskEntry first = task("same", 100);
    first.set_scenename("first");
    pb::ClientTaskEntry second = task("same", 92);
    second.set_scenename("second");
    (*assets.mutable_taskassets())["k1"] = first;
    (*assets.mutable_taskassets())["k2"] = second;
    UnderwayTaskList underway;
    CompletedTaskMap completed;
    taskRecords::build(assets, &underway, &completed);
    ASSERT_EQ(completed.size(), 1u);
    const std::string kept = completed.at("same").sceneName;
    // The map's own order decides which one is met first.
    const std::string expected = assets.taskassets().begin()->second.scenename();
    EXPECT_EQ(kept, expected);
    EXPECT_TRUE(underway.empty());
}

TEST(TaskRecordsTest, FieldsAreTakenOver)
{
    // The two times become flags: any value other than 0 sets them, so 17 means arrears and -3
    // means timed out. An empty tip gives an empty list, not a list with one empty string.
    struct Case {
        int width;
        int height;
        std::string tip;
        int64_t arrearsAt;
        int64_t timeoutAt;
        std::string resolution;
        QStringList tips;
    } cases[] = {
        {1920, 1080, "", 0, 0, "1920 × 1080", {}},
        {0, 0, "内存不足", 17, 0, "0 × 0", {"内存不足"}},
        {800, 600, "", 0, -3, "800 × 600", {}},
    };
    for (const Case& c : cases) {
        pb::ClientTaskEntry entry = task("t", 50);
        entry.set_renderwidth(c.width);
        entry.set_renderheight(c.height);
        entry.set_tipmsg(c.tip);
        entry.set_arrearsat(c.arrearsAt);
        entry.set_timeoutat(c.timeoutAt);
        // This one value fills both realtimeConsume and consumeActual. The real cost is given a
        // different number so that a mix-up would show.
        entry.set_consumeactual(1.5f);
        entry.set_realcost(2.25f);
        entry.set_curmemoryprecent(40);
        entry.set_maxmemoryprecent(80);
        const TaskEntry record = TaskEntry::fromService(entry);
        EXPECT_EQ(record.resolution, c.resolution);
        EXPECT_EQ(record.tips, c.tips);
        EXPECT_EQ(record.arrears, c.arrearsAt != 0);
        EXPECT_EQ(record.timedOut, c.timeoutAt != 0);
        EXPECT_FLOAT_EQ(record.realtimeConsume, 1.5f);
        EXPECT_FLOAT_EQ(record.consumeActual, 1.5f);
        EXPECT_FLOAT_EQ(record.realCost, 2.25f);
        EXPECT_EQ(record.curMemoryPercent, 40);
        EXPECT_EQ(record.maxMemoryPercent, 80);
    }
}

TEST(TaskRecordsTest, AnEmptyMapGivesEmptyLists)
{
    pb::Assets assets;
    // Even a sync marked as holding all tasks may hold none, and must then give two empty
    // containers.
    assets.set_taskassetssyncmode(pb::All);
    UnderwayTaskList underway;
    CompletedTaskMap completed;
    taskRecords::build(assets, &underway, &completed);
    EXPECT_TRUE(underway.empty());
    EXPECT_TRUE(completed.empty());
}

} // namespace
