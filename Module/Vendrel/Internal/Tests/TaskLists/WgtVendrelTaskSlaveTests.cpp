// The frame page against the fake service: what it asks for per tab and
// master, how it shows the replies, and its batch and overview buttons.
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

#include <Utils/Pager.h>
#include <Utils/QueryLineEdit.h>
#include <Utils/TabBar.h>

#include <Platform/Paths.h>

#include <atomic>

#include <StyleController.h>

#include "Controller/Controller.h"
#include "ModalDriver/ModalDriver.h"
#include "PagesTestKit.h"
#include "Support/NoOpener.h"
#include "TaskListTestKit.h"
#include "TaskLists/WgtVendrelTaskSlave.h"
#include "TaskLists/WgtVendrelTaskSlaveMaster.h"

namespace {

using namespace std::chrono_literals;
using namespace TaskListTest;
using Kind = MessageBoxSink::Kind;
using Reply = bs::FindTaskSlaveListResp;
using Request = bs::FindTaskSlaveListReq;

// One row of a made-up frame list. The status is a plain int, cast to the protocol's enum in
// Frames(), so that a test can write numbers such as 20 or 100.
struct Frame {
    std::string id;
    int status;
};

// Builds a reply that counts as successful. A negative total means "as many as there are frames";
// a test passes its own total to claim more than it lists, as with two frames out of 23.
Reply Frames(const std::vector<Frame>& frames, int pageNumber = 1, int pageSize = 10, int total = -1)
{
    Reply reply;
    reply.mutable_basic()->set_ok(true);
    for (const Frame& f : frames) {
        auto* entry = reply.add_task_list();
        entry->set_task_id(f.id);
        entry->set_task_status(static_cast<pb::TaskSlaveStatus>(f.status));
        // Read after add_task_list(), so the size already counts this entry and the numbering
        // starts at 1.
        entry->set_frame_number(static_cast<int>(reply.task_list_size()));
    }
    reply.mutable_page()->set_page_number(pageNumber);
    reply.mutable_page()->set_page_size(pageSize);
    reply.mutable_page()->set_total_number(total < 0 ? static_cast<int>(frames.size()) : total);
    return reply;
}

// Turns the ids of a request into a list that EXPECT_EQ can compare and print whole, order
// included.
QStringList Ids(const google::protobuf::RepeatedPtrField<std::string>& ids)
{
    QStringList texts;
    for (const std::string& id : ids)
        texts << QString::fromStdString(id);
    return texts;
}

// Records what QDesktopServices opens as a local file.
class FileCatcher : public QObject {
    Q_OBJECT

public:
    // The handler is registered for the whole process and finds its slot by the name "Open", so
    // that slot must keep its name and stay a slot. The destructor gives the scheme back before a
    // later catcher takes it.
    FileCatcher() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~FileCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
    QStringList files;

public slots:
    void Open(const QUrl& url) { files << url.toLocalFile(); }
};

class FramePage : public Fixture {
protected:
    // The controller is a singleton and keeps its filter and consume switch from one test to the
    // next. Both are put back before the page is built, so that it starts from known values; -1
    // lets all app types through.
    void SetUp() override
    {
        Fixture::SetUp();
        Controller::Instance()->SetAppType(-1);
        Controller::Instance()->SetShowRealConsume(false);
        page = std::make_unique<WgtVendrelTaskSlave>();
        page->resize(942, 660);
        // The answer for a test that sets none of its own: a successful reply with no frames.
        fake.Set("FindTaskSlaveList", Frames({}));
    }

    void TearDown() override
    {
        // The reverse of SetUp(): the page goes while the fixture it was built on is still up.
        page.reset();
        Fixture::TearDown();
    }

    // A master as the page receives it: a record wrapped by NewTask(). The app type matters to the
    // tests of the request and of the list filter, the other fields just fill the card.
    static Model::TaskRender::Type Master(const std::string& id, int appType = 0)
    {
        auto record = Task(id, kRendering);
        record->set_app_type(static_cast<pb::AppType>(appType));
        record->set_camera_name("Camera01");
        record->set_render_range("1-10");
        return Model::TaskRender::NewTask(record);
    }

    // Waits until every frame-list request is answered.
    bool Answered() const
    {
        // Also true at once when nothing was asked, so it says nothing about whether a request
        // went out; tests that care look at the call count as well.
        return VendrelTest::WaitFor([this] { return page->PendingRequests() == 0; });
    }

    // Needs at least one recorded call, so callers wait for the answer first.
    Request LastRequest() const { return fake.Calls("FindTaskSlaveList").back().As<Request>(); }

    // Shows `master` with `reply` answering its frame list.
    void Open(const Model::TaskRender::Type& master, const Reply& reply)
    {
        // The reply has to be in place before SetCurrentTask(), which sends the request. A failed
        // ASSERT leaves this helper, not the test that called it.
        fake.Set("FindTaskSlaveList", reply);
        page->SetCurrentTask(master);
        ASSERT_TRUE(Answered());
    }

    // The ids in the order of the table's rows, so comparisons cover the sorting too.
    QStringList TableIds() const
    {
        QStringList ids;
        for (const auto& row : page->SlaveTable()->Rows())
            ids << QString::fromStdString(row->slave->task_id());
        return ids;
    }

    QStringList CheckedIds() const
    {
        QStringList ids;
        for (const auto& row : page->SlaveTable()->CheckedRows())
            ids << QString::fromStdString(row->slave->task_id());
        return ids;
    }

    // Raises the header's own signal, as a click on its check box would, instead of ticking the
    // rows one by one.
    void CheckAll() { page->SlaveTable()->Header()->SglChecked(true); }

    // The page under the module's style sheet, saved under build/screenshots.
    void Screenshot(const QString& name)
    {
        StyleController::Register(page.get(), ":/StyleSheet/Vendrel.qss");
        StyleController::Init();
        // The page must be shown before the picture is taken, and also for isVisible() below,
        // which is false for a child of a window that was never shown.
        page->show();
        const QImage shot = TestKit::Screenshot(page.get(), name);
        EXPECT_EQ(shot.size(), page->size());
        // The width may exceed the 942 that SetUp() asked for, since a layout can demand more; the
        // height has to stay as set.
        EXPECT_GE(shot.width(), 942);
        EXPECT_EQ(shot.height(), 660);
        // The return button's frame and the current master's card.
        PagesTest::ExpectTopColour(shot, page.get(), "btnReturn", PagesTest::Sheet::kBrand, 0);
        int current = 0;
        for (auto* card : page->findChildren<WgtVendrelTaskSlaveMaster*>()) {
            // The current card is told from the others by the left margin of its background, where
            // its coloured edge shows. Hidden cards and those without a margin are passed over.
            auto* frame = card->findChild<QWidget*>("wgtBackground");
            if (!card->isVisible() || frame->layout()->contentsMargins().left() == 0)
                continue;
            ++current;
            // One pixel in from the left edge lies inside that margin, where no child widget
            // covers the colour.
            EXPECT_EQ(TestKit::PixelOf(shot, page.get(), frame, {1, 40}).name().toStdString(), "#1eb56a");
        }
        // Catches a missing mark as well as a second one. A test that calls Screenshot() therefore
        // needs its current master among the listed ones.
        EXPECT_EQ(current, 1);
    }

    // These helpers find widgets by object name and use the result unchecked, so a name changed in
    // the page's form must be changed here too.
    TabBar* Tabs() const { return page->findChild<TabBar*>("tabBar"); }
    // 0 is the empty card, 1 the frame table and 2 the overview.
    int Stack() const { return page->findChild<QStackedWidget*>("stackedWidget")->currentIndex(); }
    QString Label(const char* name) const { return page->findChild<QLabel*>(name)->text(); }
    // isHidden() reports the widget's own state, so it works on a page that was never shown. It
    // does not notice a parent that is hidden.
    bool Hidden(const char* name) const { return page->findChild<QWidget*>(name)->isHidden(); }
    // click() does nothing on a disabled button, just like the mouse.
    void Click(const char* name) const { page->findChild<QToolButton*>(name)->click(); }
    Pager::Data SlavePager() const { return page->findChild<Pager*>("wgtSlavePager")->GetData(); }
    Pager::Data MasterPager() const { return page->findChild<Pager*>("wgtMasterPager")->GetData(); }

    std::unique_ptr<WgtVendrelTaskSlave> page;
};

TEST_F(FramePage, AsksPerTabForTheFramesOfTheCurrentMaster)
{
    const auto master = Master("m-1", 2);
    // App type 2 is neither the default of Master() nor the filter's -1, so a request that carries
    // it must have taken it from the master.
    Open(master, Frames({{"s-1", 20}}));
    // The first three tabs narrow the request by frame type, the fourth by status alone. Light
    // maps ask for two types at once, in this order.
    const struct {
        int tab; // -1: no tab current
        std::vector<int> types;
        std::vector<int> states;
    } cases[] = {
        {0, {pb::SLAVE_TYPE_TEST_FRAME}, {}},
        {1, {pb::SLAVE_TYPE_LIGHT_MAP, pb::SLAVE_TYPE_LIGHT_MAP_MERGE}, {}},
        {2, {pb::SLAVE_TYPE_PICTURE}, {}},
        {3, {}, {pb::TASK_SLAVE_STATUS_FAILURE}},
        {-1, {}, {}},
    };
    for (const auto& c : cases) {
        // Without a current tab neither filter applies, so the request asks for all frames of the
        // master.
        if (c.tab < 0)
            Tabs()->Clear();
        else
            Tabs()->SlotSetCurrent(c.tab);
        ASSERT_TRUE(Answered());
        // Requests in flight together may reach the service in any order:
        // ask once more alone.
        fake.ClearCalls();
        page->SlotUpdateSlaveView();
        ASSERT_TRUE(Answered());
        // An ASSERT, because LastRequest() needs a call to read and must not pick one of several.
        ASSERT_EQ(fake.CallCount("FindTaskSlaveList"), 1u) << c.tab;
        const Request request = LastRequest();
        EXPECT_EQ(request.master_id(), "m-1") << c.tab;
        EXPECT_EQ(request.app_type(), 2) << c.tab;
        EXPECT_EQ(request.page().page_number(), 1) << c.tab;
        // Compared with the pager rather than a fixed number: the page size comes from the last
        // reply, 10 here.
        EXPECT_EQ(request.page().page_size(), SlavePager().pageSize) << c.tab;
        EXPECT_EQ(std::vector<int>(request.task_type().begin(), request.task_type().end()), c.types) << c.tab;
        EXPECT_EQ(std::vector<int>(request.task_status().begin(), request.task_status().end()), c.states) << c.tab;
    }
}

TEST_F(FramePage, MakesNoRequestWithoutACurrentMaster)
{
    const auto master = Master("m-1");
    // Listing masters makes none of them current. The search, the app type and the tab below are
    // then changed in turn; with a current master such changes could ask for frames, here they
    // must not.
    page->SetTasks({master, Master("m-2")});
    page->findChild<QueryLineEdit*>("leQuery")->setText("m");
    Controller::Instance()->SetAppType(1);
    Controller::Instance()->SetAppType(-1);
    Tabs()->SlotSetCurrent(2);
    EXPECT_EQ(fake.CallCount("FindTaskSlaveList"), 0u);
    EXPECT_EQ(Stack(), 0);

    // Proves that the zero above is no accident: the same master, once made current, brings
    // exactly one request.
    Open(master, Frames({{"s-1", 20}}));
    EXPECT_EQ(fake.CallCount("FindTaskSlaveList"), 1u);
    QSignalSpy returned(page.get(), &WgtVendrelTaskSlave::SglReturn);
    Click("btnReturn");
    EXPECT_EQ(returned.count(), 1);
    EXPECT_EQ(page->CurrentTask(), nullptr);
    // The master that was open before is listed again. The page must not take it up by itself, so
    // the count stays at the one request from Open().
    page->SetTasks({master});
    Tabs()->SlotSetCurrent(0);
    EXPECT_EQ(fake.CallCount("FindTaskSlaveList"), 1u);
}

TEST_F(FramePage, ShowsTheReplyWithItsTabTextsPagesAndStates)
{
    // The reply claims page 5, though 23 frames at 10 a page make three pages. The second frame's
    // status, 100, gets no description.
    Reply reply = Frames({{"s-1", 20}, {"s-2", 100}}, 5, 10, 23);
    auto* status = reply.add_task_status_desc();
    status->set_status(pb::TASK_SLAVE_STATUS_RENDER);
    status->set_desc("渲染中");
    auto* type = reply.add_task_type_desc();
    type->set_type(pb::SLAVE_TYPE_TEST_FRAME);
    type->set_desc("预览帧");
    Open(Master("m-1"), reply);
    EXPECT_EQ(Stack(), 1);
    EXPECT_EQ(TableIds(), QStringList({"s-1", "s-2"}));
    const QStringList tabs = {Tabs()->ItemText(0), Tabs()->ItemText(1), Tabs()->ItemText(2), Tabs()->ItemText(3),
                              Tabs()->ItemText(4)};
    // The one description in the reply replaces the first word of the first tab, "预览帧" before
    // "任务列表"; the other tabs keep their own texts.
    EXPECT_EQ(tabs, QStringList({"预览帧任务列表", "光子任务列表", "大图任务列表", "失败帧列表", "任务概况"}));
    // A status the service described, and one it did not.
    auto* table = page->SlaveTable();
    EXPECT_EQ(static_cast<QLabel*>(table->cellWidget(0, 2))->text(), "渲染中");
    EXPECT_EQ(static_cast<QLabel*>(table->cellWidget(1, 2))->text(), "");
    // The fields are page, page count, total and page size. 23 by 10 rounds up to 3 pages, and the
    // claimed page 5 is brought back to 3.
    EXPECT_EQ(SlavePager(), (Pager::Data{3, 3, 23, 10}));
    // Columns 7 and 8 share one place: the virtual consume shows while the switch is off, the real
    // one while it is on.
    EXPECT_FALSE(table->isColumnHidden(7));
    EXPECT_TRUE(table->isColumnHidden(8));

    // A page size of 0 counts as 1; no entries show the empty card.
    Controller::Instance()->SetShowRealConsume(true);
    // Lets anything the switch sent be answered before the fake's reply is replaced.
    ASSERT_TRUE(Answered());
    Open(Master("m-1"), Frames({}, 2, 0, 0));
    EXPECT_EQ(Stack(), 0);
    // An empty list still has one page, and the claimed page 2 falls back to it.
    EXPECT_EQ(SlavePager(), (Pager::Data{1, 1, 0, 1}));
    EXPECT_EQ(Label("labEmptyText"), "当前任务卡没有相关任务......");
    Open(Master("m-1"), Frames({{"s-1", 20}}, 4, 0, 7));
    // Seven frames at one a page make seven pages, so the claimed page 4 is in range and stays.
    EXPECT_EQ(SlavePager(), (Pager::Data{4, 7, 7, 1}));
    EXPECT_TRUE(page->SlaveTable()->isColumnHidden(7));
    EXPECT_FALSE(page->SlaveTable()->isColumnHidden(8));

    // A failed reply changes nothing; a reply without type descriptions
    // gives the tabs their own words back.
    EXPECT_EQ(Tabs()->ItemText(0), "测试帧任务列表");
    Open(Master("m-1"), reply);
    // A reply is a failure until ok is set, so a message alone is enough to refuse.
    Reply refused;
    refused.mutable_basic()->set_msg("忙");
    Open(Master("m-1"), refused);
    EXPECT_EQ(TableIds(), QStringList({"s-1", "s-2"}));
    EXPECT_EQ(Tabs()->ItemText(0), "预览帧任务列表");
    Controller::Instance()->SetShowRealConsume(false);
}

TEST_F(FramePage, KeepsCheckMarksBySlaveId)
{
    const auto master = Master("m-1");
    Open(master, Frames({{"s-1", 20}, {"s-2", 20}, {"s-3", 20}}));
    static_cast<QCheckBox*>(page->SlaveTable()->cellWidget(1, 0))->setChecked(true);
    // s-1 is gone and s-3 has moved to the top; the mark has to come back on s-2 and nowhere else.
    Open(master, Frames({{"s-3", 20}, {"s-2", 20}}));
    EXPECT_EQ(CheckedIds(), QStringList({"s-2"}));
    // s-5 now sits in row 1, where the mark was. It must not inherit it from the row.
    Open(master, Frames({{"s-4", 20}, {"s-5", 20}}));
    EXPECT_TRUE(CheckedIds().isEmpty());
}

TEST_F(FramePage, IgnoresALateReplyForAnotherMaster)
{
    // The first master's lists are held until the test lets each go (slow-1,
    // slow-2); the second one's come at once.
    auto slowCalls = std::make_shared<std::atomic<int>>(0);
    fake.SetHandler("FindTaskSlaveList", [slowCalls](const FakeVendrel::CallRecord& call) {
        const std::string master = call.As<Request>().master_id();
        // The frame is named after the master that asked, so the table tells whose reply it shows.
        const auto reply = FakeGrpc::Reply::Of(Frames({{master + "-frame", 20}}));
        return master == "slow" ? reply.Held("slow-" + std::to_string(++*slowCalls)) : reply;
    });
    const auto slow = Master("slow");
    const auto quick = Master("quick");
    page->SetTasks({slow, quick});
    page->SetCurrentTask(slow);
    // Waits until the first request has reached the service and is held there. Switching earlier
    // could leave nothing to come late.
    ASSERT_TRUE(VendrelTest::WaitFor([this] { return fake.HeldCount("slow-1") == 1; }));
    page->SetCurrentTask(quick);
    ASSERT_TRUE(VendrelTest::WaitFor([this] { return TableIds() == QStringList({"quick-frame"}); }));
    fake.Release("slow-1");
    // The dropped request still counts as pending until its reply is in, so the checks below run
    // after the late reply had its chance.
    ASSERT_TRUE(Answered());
    EXPECT_EQ(fake.CallCount("FindTaskSlaveList"), 2u);
    EXPECT_EQ(TableIds(), QStringList({"quick-frame"}));
    // The row must belong to the new master too, since the batch buttons send a master id along
    // with the frames.
    EXPECT_EQ(page->SlaveTable()->Row(0)->master, quick);

    // Nor does a reply count once the page went back to its host.
    page->SetCurrentTask(slow);
    ASSERT_TRUE(VendrelTest::WaitFor([this] { return fake.HeldCount("slow-2") == 1; }));
    Click("btnReturn");
    fake.Release("slow-2");
    ASSERT_TRUE(Answered());
    // The table still has the rows from before: neither the choice of slow nor the way back
    // emptied it, and the late reply did not fill it.
    EXPECT_EQ(TableIds(), QStringList({"quick-frame"}));
}

TEST_F(FramePage, ListsTheMatchingMastersAndMarksTheCurrentOne)
{
    QList<Model::TaskRender::Type> masters;
    // Odd masters get app type 1 and even ones 0, which splits the twelve into two halves of six.
    for (int i = 0; i < 12; ++i)
        masters << Master("m-" + std::to_string(i), i % 2);
    page->SetTasks(masters);
    auto* query = page->findChild<QueryLineEdit*>("leQuery");
    query->setText("m-1");
    page->SetCurrentTask(masters[3]);
    ASSERT_TRUE(Answered());
    // m-3 does not match "m-1": the search was cleared.
    EXPECT_TRUE(query->text().isEmpty());
    const int size = MasterPager().pageSize;
    EXPECT_EQ(MasterPager().totalCount, 12);
    // How many cards fit on a page is the page's own affair. m-3 is the fourth, so its row is
    // current if at least four fit; otherwise no row is.
    EXPECT_EQ(page->Masters()->currentRow(), 3 < size ? 3 : -1);

    Controller::Instance()->SetAppType(1);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(MasterPager().totalCount, 6);
    EXPECT_EQ(page->Masters()->Rows().first(), masters[1]);
    // The filter leaves m-1, m-3, m-5 and so on, so the current master m-3 moves from row 3 to row
    // 1.
    EXPECT_EQ(page->Masters()->currentRow(), 1);
    query->setText("nothing");
    ASSERT_TRUE(Answered());
    EXPECT_EQ(MasterPager(), (Pager::Data{1, 1, 0, size}));
    // A search that hides the current master does not give it up; its frames stay open.
    EXPECT_EQ(page->CurrentTask(), masters[3]);
    Controller::Instance()->SetAppType(-1);

    // Picking another card makes it the current master.
    query->clear();
    ASSERT_TRUE(Answered());
    // Leaves just the requests caused by the pick, so LastRequest() cannot read an older one.
    fake.ClearCalls();
    page->Masters()->setCurrentRow(0);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(page->CurrentTask(), masters[0]);
    EXPECT_EQ(LastRequest().master_id(), "m-0");
}

TEST_F(FramePage, OverviewShowsTheMasterWithoutARequest)
{
    // The id holds markup on purpose. Task() also makes the scene name from it, so both labels
    // show whether a name from the service could turn into formatting.
    auto record = Task("<i>m-1</i>", kRendering);
    record->set_save_dir("D:\\results\\shots");
    record->set_number_of_total(30);
    record->set_number_of_succeed(27);
    record->set_number_of_failure(3);
    record->mutable_consume()->set_virtual_(2.5f);
    const auto master = Model::TaskRender::NewTask(record);
    page->SetTasks({master, Master("m-2")});
    Open(master, Frames({{"s-1", 20}}));
    fake.ClearCalls();
    Tabs()->SlotSetCurrent(WgtVendrelTaskSlave::TabOverview);
    // The overview is drawn from the master's record alone. Checked without waiting, because a
    // request would be recorded by the wait for others further down as well: the count is taken
    // again at the end.
    EXPECT_EQ(fake.CallCount("FindTaskSlaveList"), 0u);
    EXPECT_EQ(Stack(), 2);
    EXPECT_EQ(Label("labSceneName"), "<i>m-1</i>.max");
    EXPECT_EQ(page->findChild<QLabel*>("labSceneName")->textFormat(), Qt::PlainText);
    EXPECT_EQ(Label("labTaskId"), "<i>m-1</i>");
    EXPECT_EQ(Label("labOutputDir"), "D:\\results\\shots");
    // Consume has three decimals, so 2.5 becomes "2.500". The real consume was never set and shows
    // "-".
    EXPECT_EQ(Label("labVirtualConsume"), "2.500");
    EXPECT_EQ(Label("labRealConsume"), "-");
    EXPECT_EQ(Label("labTotalNumber"), "总帧数: 30");
    EXPECT_EQ(Label("labSucceedNumber"), "成功: 27");
    EXPECT_EQ(Label("labFailureNumber"), "失败: 3");
    EXPECT_FALSE(Hidden("btnCopyFailureFrame"));
    EXPECT_FALSE(Hidden("wgtVirtualConsume"));
    EXPECT_TRUE(Hidden("wgtRealConsume"));
    Controller::Instance()->SetShowRealConsume(true);
    EXPECT_TRUE(Hidden("wgtVirtualConsume"));
    EXPECT_FALSE(Hidden("wgtRealConsume"));
    Controller::Instance()->SetShowRealConsume(false);

    // The folder opens in its local form, as the download hub maps it.
    {
        // Kept in its own block so that the scheme is free again before the second catcher of this
        // test registers.
        FileCatcher catcher;
        Click("btnOpenResultDir");
        EXPECT_EQ(catcher.files, QStringList({Platform::Paths::FromWindows("D:/results/shots")}));
    }
    // Emptied first, so the text found afterwards can only come from the button.
    QGuiApplication::clipboard()->clear();
    Click("btnCopyTaskId");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "<i>m-1</i>");

    bs::FindFailedFrameRangeResp range;
    range.mutable_basic()->set_ok(true);
    range.set_frame_range("4,7-8");
    fake.Set("FindFailedFrameRange", range);
    Click("btnCopyFailureFrame");
    ASSERT_TRUE(fake.WaitForCalls("FindFailedFrameRange", 1, 30s));
    ASSERT_TRUE(BoxesGone());
    EXPECT_EQ(fake.Calls("FindFailedFrameRange").at(0).As<bs::FindFailedFrameRangeReq>().task_id(), "<i>m-1</i>");
    Screenshot("vendrel_task_slave_overview");

    // No failures: their count and button hide. A group has no record of its
    // own: "-" for what only a record holds, and its folder opens nothing.
    auto clean = Task("m-2", kRendering);
    page->SetCurrentTask(Model::TaskRender::NewTask(clean));
    EXPECT_TRUE(Hidden("labFailureNumber"));
    EXPECT_TRUE(Hidden("btnCopyFailureFrame"));
    EXPECT_EQ(Label("labVirtualConsume"), "-");
    auto group = Group(0, 0);
    group->group->id = "upload-1";
    group->group->sceneName = "group.max";
    group->group->totalFrames = 40;
    page->SetCurrentTask(group);
    EXPECT_EQ(Label("labTaskId"), "upload-1");
    EXPECT_EQ(Label("labRenderType"), "-");
    EXPECT_EQ(Label("labNodeType"), "-");
    EXPECT_EQ(Label("labOutputDir"), "-");
    EXPECT_EQ(Label("labTotalNumber"), "总帧数: 40");
    FileCatcher catcher;
    Click("btnOpenResultDir");
    EXPECT_TRUE(catcher.files.isEmpty());
    // Covers everything since ClearCalls(): changing the current master while the overview is open
    // sends no frame request either.
    EXPECT_EQ(fake.CallCount("FindTaskSlaveList"), 0u);
}

TEST_F(FramePage, AResultFolderTheDesktopCannotOpenIsNamedInABox)
{
    auto record = Task("m-1", kRendering);
    record->set_save_dir("D:\\results\\shots");
    const auto master = Model::TaskRender::NewTask(record);
    page->SetTasks({master});
    Open(master, Frames({}));
    Tabs()->SlotSetCurrent(WgtVendrelTaskSlave::TabOverview);
    // From here to the end of the test the desktop refuses to open anything.
    TestKit::NoOpener noOpener;
    Click("btnOpenResultDir");
    // Read straight after the click: the failure is reported before the click returns.
    const auto errors = sink.Shown(Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].title, "打开文件夹失败");
    // The box names the folder in the local form that was tried, not the Windows path from the
    // record.
    EXPECT_TRUE(errors[0].text.contains(Platform::Paths::FromWindows("D:/results/shots")))
        << errors[0].text.toStdString();
}

TEST_F(FramePage, BatchButtonsChooseRowsByStatus)
{
    const auto master = Master("m-1");
    // The current master stands between two others, so the picture in Screenshot() has cards it
    // must not mark.
    page->SetTasks({Master("m-0"), master, Master("m-2")});
    // One frame for each outcome of the rules below: 100 can be downloaded or rendered again, 90
    // can be rendered again, 20 and 1 can be cancelled.
    Open(master, Frames({{"ok", 100}, {"bad", 90}, {"busy", 20}, {"queued", 1}}));
    Screenshot("vendrel_task_slave_table");

    // Nothing checked: nothing happens.
    for (const char* button : {"btnBatchDownload", "btnBatchRerender", "btnBatchCancel"})
        Click(button);
    EXPECT_TRUE(sink.Shown(Kind::Question).isEmpty());
    CheckAll();
    // The buttons below rely on all four rows being checked; each must pick its own rows out of
    // the same four marks.
    ASSERT_EQ(CheckedIds().size(), 4);

    bs::CancelTaskSlaveResp cancelled;
    cancelled.mutable_basic()->set_ok(true);
    fake.Set("CancelTaskSlave", cancelled);
    // Set before the click, since the question is asked and answered while the click is still
    // being handled.
    sink.AnswerQuestion(true);
    Click("btnBatchCancel");
    ASSERT_TRUE(fake.WaitForCalls("CancelTaskSlave", 1, 30s));
    ASSERT_TRUE(BoxesGone());
    const auto cancel = fake.Calls("CancelTaskSlave").at(0).As<bs::CancelTaskSlaveReq>();
    EXPECT_EQ(cancel.master_id(), "m-1");
    // Just the unfinished frames are cancelled, in table order; "ok" and "bad" are left out
    // although they are checked.
    EXPECT_EQ(Ids(cancel.task_list()), QStringList({"busy", "queued"}));

    bs::FindRerenderTaskConfigResp config;
    config.mutable_basic()->set_ok(true);
    config.set_node_type(static_cast<pb::NodeType>(2));
    for (int type : {2, 5})
        config.add_node_type_list()->set_node_type(static_cast<pb::NodeType>(type));
    fake.Set("FindRerenderTaskConfig", config);
    bs::RerenderTaskResp rerendered;
    rerendered.mutable_basic()->set_ok(true);
    fake.Set("RerenderTask", rerendered);
    // The node-type chooser offers the current type checked; type 5 is taken.
    int offered = -1;
    TestKit::ModalDriver driver;
    // Must be in place before the click: the chooser is modal, and this runs while it is open.
    driver.OnShown("WgtNodeTypeSelector", [&offered](QWidget* window) {
        for (QRadioButton* button : window->findChildren<QRadioButton*>()) {
            // Read before type 5 is checked below, because radio buttons of one group exclude each
            // other and the mark on type 2 would be gone.
            if (button->isChecked())
                offered = button->property("NodeType").toInt();
            if (button->property("NodeType").toInt() == 5)
                button->setChecked(true);
        }
        window->findChild<QToolButton*>("btnOk")->click();
    });
    sink.AnswerQuestion(true);
    Click("btnBatchRerender");
    // The click leads through the configuration request, the chooser and the question before this
    // call is sent, so the call is waited for rather than expected at once.
    ASSERT_TRUE(VendrelTest::WaitFor([this] { return fake.CallCount("RerenderTask") == 1; }));
    ASSERT_TRUE(BoxesGone());
    EXPECT_EQ(offered, 2);
    const auto rerender = fake.Calls("RerenderTask").at(0).As<bs::RerenderTaskReq>();
    EXPECT_EQ(rerender.master_id(), "m-1");
    EXPECT_EQ(rerender.node_type(), 5);
    EXPECT_EQ(Ids(rerender.slave_id_list()), QStringList({"ok", "bad"}));

    bs::FindTaskSlaveResultResp refused;
    // A refusal ends the download at the list of results, and its message has to reach the user in
    // an error box.
    refused.mutable_basic()->set_msg("无结果");
    fake.Set("FindTaskSlaveResult", refused);
    Click("btnBatchDownload");
    ASSERT_TRUE(fake.WaitForCalls("FindTaskSlaveResult", 1, 30s));
    ASSERT_TRUE(BoxesGone());
    const auto download = fake.Calls("FindTaskSlaveResult").at(0).As<bs::FindTaskSlaveResultReq>();
    EXPECT_EQ(Ids(download.task_ids()), QStringList({"ok"}));
    EXPECT_EQ(sink.Shown(Kind::Error).last().text, "无结果");
}

} // namespace

#include "WgtVendrelTaskSlaveTests.moc"
