// The four task lists: which task goes where, and their order.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Controller/Controller.h"
#include "SessionTestKit.h"

namespace {

using namespace VendrelTest;
using TaskList = QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>>;

// The tests feed scripted sync replies to a logged-in session and check which ids the controller
// then announces for each of the four task lists. SetUp logs in and connects one lambda per list
// signal, each storing its ids and its name in `last`. Sync builds a reply, queues it on the fake
// service, clears `last` and runs one pass, so the expectations see that pass alone. They read
// `last` as soon as Sync returns, which relies on the signals being emitted before SyncAsset
// returns.
struct TaskFields {
    std::string id;
    int status;
    int renderType;
    qint64 created;
    qint64 completed;
};

// An empty list here can mean that its signal came with no tasks or did not come at all; `order`
// tells the two apart.
struct Lists {
    QStringList underway, completed, deleted, cloud;
    QStringList order; // signal names in emission order
};

QStringList Ids(const TaskList& tasks)
{
    QStringList ids;
    for (const auto& task : tasks)
        ids << QString::fromStdString(task->task_id());
    return ids;
}

class TaskLists : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // Login runs before the signals are connected, so what it emits does not reach `last`.
        ASSERT_TRUE(Login().basic().ok());
        Controller* c = Controller::Instance();
        // `context` is the receiver of these connections: they end when it is destroyed with the
        // fixture, so the controller cannot call into a finished test.
        QObject::connect(c, &Controller::SglUnderwayTaskChanged, &context, [this](TaskList l) {
            last.underway = Ids(l);
            last.order << "underway";
        });
        QObject::connect(c, &Controller::SglCompletedTaskChanged, &context, [this](TaskList l) {
            last.completed = Ids(l);
            last.order << "completed";
        });
        QObject::connect(c, &Controller::SglDeletedTaskChanged, &context, [this](TaskList l) {
            last.deleted = Ids(l);
            last.order << "deleted";
        });
        QObject::connect(c, &Controller::SglCloudAnalysisTaskChanged, &context, [this](TaskList l) {
            last.cloud = Ids(l);
            last.order << "cloud";
        });
    }

    // One sync pass that brings these tasks and descriptions:
    // status 50 completed, 60 deleted, 70 completed and deleted.
    void Sync(const std::vector<TaskFields>& tasks)
    {
        auto reply = SyncReply(0);
        auto* asset = reply.mutable_task_asset();
        asset->set_is_dirty(true);
        for (const auto& fields : tasks) {
            // The repeated field is itself called add_task_list, and protobuf puts its own "add_"
            // in front.
            auto* task = asset->add_add_task_list();
            task->set_task_id(fields.id);
            task->set_task_status(static_cast<pb::TaskMasterStatus>(fields.status));
            task->set_render_type(static_cast<pb::RenderType>(fields.renderType));
            task->set_create_time(fields.created);
            task->set_completed_time(fields.completed);
        }
        // A status missing from this table, such as 20 or 100, reaches the controller without a
        // description.
        const std::vector<std::tuple<int, bool, bool>> descs = {{50, true, false}, {60, false, true}, {70, true, true}};
        for (const auto& [status, completed, deleted] : descs) {
            auto* desc = asset->add_task_status_desc();
            desc->set_status(static_cast<pb::TaskMasterStatus>(status));
            desc->set_is_completed(completed);
            desc->set_is_deleted(deleted);
        }
        fake.Push("SyncAsset", reply);
        // Cleared before the pass, so a signal that fails to come leaves an empty list and not the
        // result of the previous Sync.
        last = Lists();
        session->SyncAsset();
    }

    QObject context;
    Lists last;
};

TEST_F(TaskLists, EmptyMapEmitsFourEmptyListsInOrder)
{
    Sync({});
    EXPECT_EQ(last.order, QStringList({"underway", "completed", "deleted", "cloud"}));
    EXPECT_TRUE(last.underway.isEmpty());
    EXPECT_TRUE(last.cloud.isEmpty());
}

TEST_F(TaskLists, SplitByStatusAndRenderType)
{
    // Status 20 has no description and counts as underway. Status 70 is both completed and
    // deleted, and deleted wins. Render type 10000 goes to the cloud list whatever the description
    // says, even with status 60; only cloud status 110 appears in no list.
    Sync({
        {"u-nodesc", 20, 0, 1, 0},
        {"c", 50, 0, 2, 0},
        {"d", 60, 0, 3, 0},
        {"cd", 70, 0, 4, 0},
        {"cloud-run", 20, 10000, 5, 0},
        {"cloud-done", 100, 10000, 6, 0},
        {"cloud-deleted", 110, 10000, 7, 0},
        {"cloud-statusdeleted", 60, 10000, 8, 0},
    });
    EXPECT_EQ(last.underway, QStringList({"u-nodesc"}));
    EXPECT_EQ(last.completed, QStringList({"c"}));
    EXPECT_EQ(last.deleted, QStringList({"cd", "d"}));
    EXPECT_EQ(last.cloud, QStringList({"cloud-statusdeleted", "cloud-done", "cloud-run"}));
}

TEST_F(TaskLists, NewestFirstAndGreaterIdOnTies)
{
    // "z" has the greatest ASCII id but comes last, because creation time 50 is compared before
    // the id. Among the four ties at 100, "ab" is above "a", its own prefix.
    Sync({{"a", 1, 0, 100, 0}, {"b", 1, 0, 100, 0}, {"é", 1, 0, 100, 0}, {"z", 1, 0, 50, 0}, {"ab", 1, 0, 100, 0}});
    // Ids compare as unsigned bytes: the UTF-8 of "é" (C3 A9) is above every ASCII letter.
    EXPECT_EQ(last.underway, QStringList({"é", "b", "ab", "a", "z"}));
}

TEST_F(TaskLists, CompletedOrderFollowsTheController)
{
    // x: created late, completed early; y: the other way round.
    Sync({{"x", 50, 0, 200, 10}, {"y", 50, 0, 100, 20}});
    // Orders 0 and 20 sort by completion time, newest first: y (20) before x (10). Order 10 sorts
    // by creation time: x (200) before y (100).
    EXPECT_EQ(Controller::Instance()->GetTaskOrderBy(), 0);
    EXPECT_EQ(last.completed, QStringList({"y", "x"}));

    // SetTaskOrderBy emits the lists by itself, without a sync pass, so `last` has to be cleared
    // by hand here.
    last = Lists();
    Controller::Instance()->SetTaskOrderBy(10);
    EXPECT_EQ(last.order, QStringList({"underway", "completed", "deleted", "cloud"}));
    EXPECT_EQ(last.completed, QStringList({"x", "y"}));

    last = Lists();
    Controller::Instance()->SetTaskOrderBy(20);
    EXPECT_EQ(last.completed, QStringList({"y", "x"}));
}

TEST_F(TaskLists, TaskMovesFromUnderwayToCompleted)
{
    Sync({{"t", 20, 0, 1, 0}, {"s", 20, 0, 2, 0}});
    EXPECT_EQ(last.underway, QStringList({"s", "t"}));
    // The second reply names only "t", yet "s" stays underway: a reply is merged into the known
    // tasks and does not replace them.
    Sync({{"t", 50, 0, 1, 5}});
    EXPECT_EQ(last.underway, QStringList({"s"}));
    EXPECT_EQ(last.completed, QStringList({"t"}));
}

TEST_F(TaskLists, LaterDuplicateInOneReplyWins)
{
    Sync({{"t", 20, 0, 1, 0}, {"t", 50, 0, 1, 0}});
    EXPECT_TRUE(last.underway.isEmpty());
    EXPECT_EQ(last.completed, QStringList({"t"}));
}

TEST_F(TaskLists, LoginEmptiesTheTaskMap)
{
    Sync({{"t", 20, 0, 1, 0}});
    // Since replies are merged, "t" would still be listed after the empty sync if the second login
    // had kept the map.
    ASSERT_TRUE(Login().basic().ok());
    Sync({});
    EXPECT_TRUE(last.underway.isEmpty());
}

} // namespace
