// The frame page opened at a task ("查看子任务") shows the first frame tab
// that has frames, against a fake service that keeps each task's frames.
#include <QStackedWidget>

#include <Utils/TabBar.h>

#include <map>
#include <vector>

#include "Controller/Controller.h"
#include "TaskListTestKit.h"
#include "TaskLists/WgtVendrelTaskSlave.h"

namespace {

using namespace std::chrono_literals;
using namespace TaskListTest;
using Reply = bs::FindTaskSlaveListResp;
using Request = bs::FindTaskSlaveListReq;

struct Frame {
    std::string id;
    int type;
    int status;
};

class FramePageOpening : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Controller::Instance()->SetAppType(-1);
        page = std::make_unique<WgtVendrelTaskSlave>();
        page->resize(942, 660);
        // The service answers with the frames of the asked master, of the
        // asked types and states.
        fake.SetHandler("FindTaskSlaveList", [this](const FakeVendrel::CallRecord& call) {
            const Request request = call.As<Request>();
            Reply reply;
            reply.mutable_basic()->set_ok(true);
            for (const Frame& frame : frames[request.master_id()]) {
                const auto& types = request.task_type();
                const auto& states = request.task_status();
                if (!types.empty() && std::find(types.begin(), types.end(), frame.type) == types.end())
                    continue;
                if (!states.empty() && std::find(states.begin(), states.end(), frame.status) == states.end())
                    continue;
                auto* entry = reply.add_task_list();
                entry->set_task_id(frame.id);
                entry->set_task_type(static_cast<pb::TaskSlaveType>(frame.type));
                entry->set_task_status(static_cast<pb::TaskSlaveStatus>(frame.status));
            }
            reply.mutable_page()->set_page_number(1);
            reply.mutable_page()->set_page_size(10);
            reply.mutable_page()->set_total_number(reply.task_list_size());
            return FakeGrpc::Reply::Of(reply, 0ms);
        });
    }

    void TearDown() override
    {
        page.reset();
        Fixture::TearDown();
    }

    // Opens the page at `master` and waits until its frames are shown.
    void Open(const Model::TaskRender::Type& master)
    {
        page->SetCurrentTask(master);
        ASSERT_TRUE(VendrelTest::WaitFor([this] { return page->PendingRequests() == 0; }));
    }

    QStringList TableIds() const
    {
        QStringList ids;
        for (const auto& row : page->SlaveTable()->Rows())
            ids << QString::fromStdString(row->slave->task_id());
        return ids;
    }

    int Tab() const { return page->findChild<TabBar*>("tabBar")->CurrentIndex(); }
    int Stack() const { return page->findChild<QStackedWidget*>("stackedWidget")->currentIndex(); }

    std::map<std::string, std::vector<Frame>> frames;
    std::unique_ptr<WgtVendrelTaskSlave> page;
};

TEST_F(FramePageOpening, OpensOnTheFirstTabThatHasFrames)
{
    constexpr int kSucceed = pb::TASK_SLAVE_STATUS_SUCCESS;
    constexpr int kFailed = pb::TASK_SLAVE_STATUS_FAILURE;
    frames["pictures"] = {{"p-1", pb::SLAVE_TYPE_PICTURE, kSucceed}, {"p-2", pb::SLAVE_TYPE_PICTURE, kFailed}};
    frames["tests"] = {{"t-1", pb::SLAVE_TYPE_TEST_FRAME, kSucceed}, {"t-2", pb::SLAVE_TYPE_PICTURE, kSucceed}};
    frames["merge"] = {{"m-1", pb::SLAVE_TYPE_LIGHT_MAP_MERGE, kSucceed}, {"m-2", pb::SLAVE_TYPE_PICTURE, kSucceed}};
    frames["package"] = {{"k-1", pb::SLAVE_TYPE_PACKAGE_RESULT, kFailed}};
    frames["none"] = {};
    QList<Model::TaskRender::Type> masters;
    for (const char* id : {"pictures", "tests", "merge", "package", "none"})
        masters << Model::TaskRender::NewTask(Task(id, kRendering));
    page->SetTasks(masters);

    const struct {
        int master;
        int tab;
        int stack;
        QStringList ids;
    } cases[] = {
        {0, WgtVendrelTaskSlave::TabPicture, 1, {"p-1", "p-2"}},
        // Left on the picture tab, the next task still opens on its first.
        {1, WgtVendrelTaskSlave::TabTestFrame, 1, {"t-1"}},
        {2, WgtVendrelTaskSlave::TabLightMap, 1, {"m-1"}},
        {3, WgtVendrelTaskSlave::TabFailure, 1, {"k-1"}},
        // No frames at all: the first tab with its empty card.
        {4, WgtVendrelTaskSlave::TabTestFrame, 0, {}},
    };
    for (const auto& c : cases) {
        const std::string name = masters[c.master]->GetTaskId().toStdString();
        Open(masters[c.master]);
        EXPECT_EQ(Tab(), c.tab) << name;
        EXPECT_EQ(Stack(), c.stack) << name;
        if (c.stack == 1) {
            EXPECT_EQ(TableIds(), c.ids) << name;
        }
    }

    // The overview stays the overview, without a frame request.
    page->findChild<TabBar*>("tabBar")->SlotSetCurrent(WgtVendrelTaskSlave::TabOverview);
    fake.ClearCalls();
    Open(masters[0]);
    EXPECT_EQ(Tab(), WgtVendrelTaskSlave::TabOverview);
    EXPECT_EQ(Stack(), 2);
    EXPECT_EQ(fake.CallCount("FindTaskSlaveList"), 0u);

    // A tab the customer picks is kept, also when it has no frames.
    page->findChild<TabBar*>("tabBar")->SlotSetCurrent(WgtVendrelTaskSlave::TabLightMap);
    ASSERT_TRUE(VendrelTest::WaitFor([this] { return page->PendingRequests() == 0; }));
    EXPECT_EQ(Tab(), WgtVendrelTaskSlave::TabLightMap);
    EXPECT_EQ(Stack(), 0);
}

} // namespace
