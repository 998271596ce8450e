// The shared task-list cells and the underway operate and progress cells on
// their own, against the fake service, a real uploader and the message-box
// sink.
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

#include <Utils/MessageBoxSink.h>
#include <Utils/OperateButton.h>

#include <StyleController.h>

#include "Controller/Controller.h"
#include "Download/DataStub.h"
#include "Main/TestRoots.h"
#include "SessionTestKit.h"
#include "TaskListTestKit.h"
#include "Upload/Uploader.h"
#include "TaskLists/WgtVendrelGroupArrow.h"
#include "TaskLists/WgtVendrelRealConsume.h"
#include "PagesTestKit.h"
#include "TaskLists/WgtVendrelSyncDownload.h"
#include "TaskLists/WgtVendrelTaskSlave.h"
#include "TaskLists/WgtVendrelTaskSlaveMaster.h"
#include "ModalDriver/ModalDriver.h"
#include "TaskLists/WgtVendrelUnderwayOperate.h"
#include "TaskLists/WgtVendrelUnderwayProgress.h"

namespace {

using namespace std::chrono_literals;
using Kind = MessageBoxSink::Kind;
using namespace TaskListTest;
using Download::DataStub;

// Each test builds one cell, card, label or button, gives it a row through SetTask or SetData, and
// then reads its child widgets by object name or clicks them. Tests on this fixture also look at
// requests recorded by the fake service, boxes recorded by the sink, or signals of the controller
// and the download hub. The TaskListCellsAlone tests need none of that and run without the
// fixture. Cells are mostly reused from row to row, so a row must also undo what the one before it
// left. The controller, hub and uploader are shared instances, so settings, rates and connections
// made on them are put back where they could reach a later test.
class TaskListCells : public TaskListTest::Fixture {};

// The child must exist under this object name: findChild gives null for an unknown one, and the
// call on it would crash the test, not fail it.
template <class W>
QString Text(W& cell, const char* name)
{
    return cell.template findChild<QLabel*>(name)->text();
}

// Most cells here are never put on screen, so isVisible would be false for each child. isHidden
// reports only whether the child itself was hidden; a child inside a hidden wgtBackground can
// still count as shown.
template <class W>
bool Shown(W& cell, const char* name)
{
    return !cell.template findChild<QWidget*>(name)->isHidden();
}

// A separator has an empty text, so it appears as "" in the expected lists.
QStringList ActionTexts(const QMenu& menu)
{
    QStringList texts;
    for (const auto* action : menu.actions())
        texts << action->text();
    return texts;
}

TEST_F(TaskListCells, SyncDownloadShowsCountsStateButtonAndRate)
{
    // The rates are in the hub before any SetTask, because the cell has to find them there when it
    // gets its row. "slow" has no rate and "idle" has a zero one; both must leave the label
    // hidden.
    DataStub::Instance()->UpdateTaskMasterNetSpeed(DataStub::TaskMasterNetSpeed::New("fast", "1.20Mbps"));
    DataStub::Instance()->UpdateTaskMasterNetSpeed(DataStub::TaskMasterNetSpeed::New("idle", "0.00Kbps"));
    // A completed task counts as downloaded only when its counts match: 12/12 loses the button and
    // the rate although "fast" has one, while 11/12 is still downloading. The tags in the "gone"
    // text are escaped, so they show as characters next to the states that do use font markup.
    const struct {
        Record task;
        QString progress;
        QString status;
        bool button;
        QString speed; // empty: hidden
    } cases[] = {
        {Task("slow", kRendering, 3, 12), "3/12", "<font color='#1890FF'>下载中</font>", true, ""},
        {Task("fast", kRendering, 3, 12), "3/12", "<font color='#1890FF'>下载中</font>", true, "1.20Mbps"},
        {Task("idle", kRendering, 3, 12), "3/12", "<font color='#1890FF'>下载中</font>", true, ""},
        {Task("gone", kRendering, 1, 4, 3), "1/4", "&lt;b&gt;已取消&lt;/b&gt;", false, ""},
        {Task("fast", kCompleted, 12, 12), "12/12", "已下载", false, ""},
        {Task("fast", kCompleted, 11, 12), "11/12", "<font color='#1890FF'>下载中</font>", true, "1.20Mbps"},
        {Task("fast", kCompleted, 11, 12, 2), "11/12", "<font color='#FF0000'>已暂停</font>", true, "1.20Mbps"},
    };
    // One cell takes the rows in turn, so the button hidden for "gone" and for 12/12 has to come
    // back for 11/12.
    WgtVendrelSyncDownload cell;
    for (const auto& c : cases) {
        const std::string id = c.task->task_id();
        cell.SetTask(Model::TaskRender::NewTask(c.task));
        EXPECT_TRUE(Shown(cell, "wgtBackground")) << id;
        EXPECT_EQ(Text(cell, "labProgress"), c.progress) << id;
        EXPECT_EQ(Text(cell, "labStatus"), c.status) << id;
        EXPECT_TRUE(Shown(cell, "labStatus")) << id;
        EXPECT_EQ(Shown(cell, "btnOperate"), c.button) << id;
        EXPECT_EQ(Shown(cell, "labNetSpeed"), !c.speed.isEmpty()) << id;
        if (!c.speed.isEmpty()) {
            EXPECT_EQ(Text(cell, "labNetSpeed"), c.speed) << id;
        }
    }
    // A group row shows its summed counts and nothing that belongs to a single task.
    cell.SetTask(Group(5, 9));
    EXPECT_EQ(Text(cell, "labProgress"), "5/9");
    for (const char* part : {"labStatus", "btnOperate", "labNetSpeed"})
        EXPECT_FALSE(Shown(cell, part)) << part;
    cell.SetTask(nullptr);
    EXPECT_FALSE(Shown(cell, "wgtBackground"));
    // The hub outlives this test, so the two rates are taken out again.
    DataStub::Instance()->RemoveTaskMasterNetSpeed("fast");
    DataStub::Instance()->RemoveTaskMasterNetSpeed("idle");
}

TEST_F(TaskListCells, SyncDownloadRateFollowsItsTaskOnly)
{
    auto* hub = DataStub::Instance();
    const auto record = [](const char* id, const char* speed) { return DataStub::TaskMasterNetSpeed::New(id, speed); };
    hub->UpdateTaskMasterNetSpeed(record("mine", "1.00Mbps"));
    WgtVendrelSyncDownload cell;
    cell.SetTask(Model::TaskRender::NewTask(Task("mine", kRendering, 1, 2)));
    // Task ids are compared with case: the rate for "Mine" must not touch the row of "mine".
    emit hub->SglTaskMasterNetSpeed(record("Mine", "9.00Mbps"));
    EXPECT_EQ(Text(cell, "labNetSpeed"), "1.00Mbps");
    emit hub->SglTaskMasterNetSpeed(record("mine", "0.00Kbps"));
    EXPECT_FALSE(Shown(cell, "labNetSpeed"));
    // A new rate after a zero one changes the text but does not bring the label back. Only the
    // next SetTask decides again whether it is shown, as the last check below proves.
    emit hub->SglTaskMasterNetSpeed(record("mine", "2.00Mbps"));
    EXPECT_EQ(Text(cell, "labNetSpeed"), "2.00Mbps");
    EXPECT_FALSE(Shown(cell, "labNetSpeed"));
    cell.SetTask(Model::TaskRender::NewTask(Task("mine", kRendering, 1, 2)));
    EXPECT_TRUE(Shown(cell, "labNetSpeed"));
    hub->RemoveTaskMasterNetSpeed("mine");
}

TEST_F(TaskListCells, SyncDownloadMenuActsOnItsRowAfterTheCellIsGone)
{
    // The lambda is called on the spot to build the reply in place. Set keeps answering with it,
    // so both rounds below are served.
    fake.Set("PauseSyncDownload", [] {
        bs::PauseSyncDownloadResp reply;
        reply.mutable_basic()->set_ok(true);
        return reply;
    }());
    const struct {
        int syncStatus;
        QString first;
        bool pause;
    } cases[] = {{1, "暂停下载", true}, {2, "继续下载", false}};
    for (const auto& c : cases) {
        // Forgets the previous round's request, so that waiting for one call and reading call 0
        // mean this round.
        fake.ClearCalls();
        auto* cell = new WgtVendrelSyncDownload;
        // Without a row there is nothing to act on, and no menu is built.
        EXPECT_EQ(cell->BuildOperateMenu(), nullptr);
        cell->SetTask(Model::TaskRender::NewTask(Task("t-menu", kRendering, 1, 2, c.syncStatus)));
        std::unique_ptr<QMenu> menu(cell->BuildOperateMenu());
        ASSERT_TRUE(menu);
        // A parentless menu is owned by the caller. If it were a child of the cell, the delete
        // below would destroy it too.
        EXPECT_EQ(menu->parent(), nullptr);
        EXPECT_EQ(ActionTexts(*menu), QStringList({c.first, "", "修改下载路径"}));
        // The cell goes before the action is triggered, so the action must carry its own task id
        // and pause value and may not read them from the cell.
        delete cell;
        menu->actions().at(0)->trigger();
        // The request is sent asynchronously, so the call list may still be empty right after the
        // trigger.
        ASSERT_TRUE(fake.WaitForCalls("PauseSyncDownload", 1, 30s));
        const auto request = fake.Calls("PauseSyncDownload").at(0).As<bs::PauseSyncDownloadReq>();
        EXPECT_EQ(request.task_id(), "t-menu");
        EXPECT_EQ(request.pause(), c.pause);
        ASSERT_TRUE(BoxesGone());
    }
}

// Pixels of the charged colour in `area` of the cell's picture.
int Charged(float real, float original, const QRect& area)
{
    WgtVendrelRealConsume cell;
    cell.resize(120, 50);
    // The amounts are set directly, without a row, because only the painting is measured.
    cell.real = real;
    cell.original = original;
    const QImage image = cell.grab().toImage();
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=. The
    // badge at x 102 with width 18 ends at 119, the last column of the 120-pixel cell.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Counts green pixels with some room for smoothed glyph edges: (30, 181, 106) counts,
            // while a grey of (150, 150, 150) fails on red. The condition adds 1 or 0.
            count += c.green() > 120 && c.red() < 120 && c.blue() < 150;
        }
    return count;
}

TEST(TaskListCellsAlone, RealConsumeDrawsTheDiscountOnlyWhenOneApplies)
{
    // The two halves stop at x 99, left of the badge, so the badge's green cannot be counted as an
    // amount.
    const QRect badge(102, 15, 18, 18);
    const QRect upper(0, 0, 100, 25);
    const QRect lower(0, 25, 100, 25);
    // Discount: the struck original is not green, the charged amount below
    // and the badge are.
    EXPECT_EQ(Charged(8.5f, 10, upper), 0);
    EXPECT_GT(Charged(8.5f, 10, lower), 0);
    EXPECT_GT(Charged(8.5f, 10, badge), 0);
    // Plain: nothing in the badge's place, the amount green and centred.
    for (const float original : {10.0f, 0.0f, 5.0f}) {
        // An original equal to the charged 10, absent as 0, or below it at 5 is no discount.
        EXPECT_EQ(Charged(10, original, badge), 0) << original;
        EXPECT_GT(Charged(10, original, QRect(0, 0, 120, 50)), 0) << original;
    }
    // "-" is shorter than "10.000".
    EXPECT_GT(Charged(0, 0, QRect(0, 0, 120, 50)), 0);
    EXPECT_LT(Charged(0, 0, QRect(0, 0, 120, 50)), Charged(10, 0, QRect(0, 0, 120, 50)));
}

TEST(TaskListCellsAlone, GroupArrowShowsTheFoldAndToggles)
{
    int toggled = 0;
    WgtVendrelGroupArrow cell([&toggled] { ++toggled; });
    auto* arrow = cell.findChild<QToolButton*>("btnArrow");
    // Icons are compared as images, since two QIcon objects made from the same file do not compare
    // by content.
    const auto icon = [](const char* name) { return QIcon(name).pixmap(20, 20).toImage(); };
    cell.SetTask(Model::TaskRender::NewTask(Task("single", kRendering)));
    EXPECT_TRUE(arrow->isHidden());
    cell.SetTask(nullptr);
    EXPECT_TRUE(arrow->isHidden());
    // Guards the comparisons below: if the resources failed to load, both images would be null and
    // equal, and a wrong arrow would go unnoticed.
    ASSERT_NE(icon(":/Image/Vendrel/Down.png"), icon(":/Image/Vendrel/Up.png"));
    const auto group = Group(0, 0);
    cell.SetTask(group);
    EXPECT_FALSE(arrow->isHidden());
    EXPECT_EQ(arrow->icon().pixmap(20, 20).toImage(), icon(":/Image/Vendrel/Down.png"));
    // The click flips the flag in the shared group and then the callback is counted. The arrow is
    // compared only after SetTask has read the flag again.
    arrow->click();
    EXPECT_TRUE(group->expanded);
    EXPECT_EQ(toggled, 1);
    cell.SetTask(group);
    EXPECT_EQ(arrow->icon().pixmap(20, 20).toImage(), icon(":/Image/Vendrel/Up.png"));
    arrow->click();
    EXPECT_FALSE(group->expanded);
    EXPECT_EQ(toggled, 2);
}

// A bare upload record in the wanted state. It is not pushed to the uploader, so nothing changes
// it while a cell shows it.
std::shared_ptr<Model::TaskUpload> UploadAt(int status, bool stopped = false)
{
    auto upload = std::make_shared<Model::TaskUpload>();
    upload->taskId = "up-1";
    upload->sceneName = "scene.max";
    upload->status = status;
    upload->stopped = stopped;
    return upload;
}

// The cells derive finished frames from these counts, as total minus queueing minus rendering. The
// id "r-1" is the one the confirm request is checked against.
Model::TaskUnderway::Type RenderRow(int status, int total, int queueing, int rendering)
{
    auto record = Task("r-1", status);
    record->set_number_of_total(total);
    record->set_number_of_queueing(queueing);
    record->set_number_of_rendering(rendering);
    return Model::TaskUnderway::New(Model::TaskRender::NewTask(record));
}

TEST(TaskListCellsAlone, UnderwayProgressFollowsUploadStateAndTaskStatus)
{
    WgtVendrelUnderwayProgress cell;
    auto* stack = cell.findChild<QStackedWidget*>("stackedWidget");
    auto* bar = cell.findChild<QProgressBar*>("progressBar");
    auto uploading = UploadAt(5);
    // The percentage is shown as stored and not worked out from the sizes: 1 of 3 would give 33,
    // not 37.
    uploading->percent = 37;
    // A shift by 30 makes one G of 1024-based units, giving "1.00G/3.00G". The LL suffix matters,
    // as 3 << 30 does not fit a 32-bit int.
    uploading->doneSize = 1LL << 30;
    uploading->totalSize = 3LL << 30;
    uploading->speedText = "2.50MB/s";
    cell.SetData(Model::TaskUnderway::New(uploading));
    EXPECT_EQ(stack->currentIndex(), 1);
    EXPECT_EQ(bar->value(), 37);
    EXPECT_EQ(Text(cell, "labProgress"), "37%");
    EXPECT_EQ(Text(cell, "labFileProgress"), "1.00G/3.00G");
    EXPECT_EQ(Text(cell, "labNetSpeed"), "2.50MB/s");

    // States 2, 3 and 5 show the progress bar page and 7 has a page of its own; the others share
    // page 0.
    const struct {
        int status;
        int page;
    } uploads[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 0}, {5, 1}, {6, 0}, {7, 2}, {8, 0}};
    for (const auto& c : uploads) {
        cell.SetData(Model::TaskUnderway::New(UploadAt(c.status)));
        EXPECT_FALSE(stack->isHidden()) << c.status;
        EXPECT_EQ(stack->currentIndex(), c.page) << c.status;
    }
    // The same state 5 that showed the bar above hides the whole stack once the upload is stopped.
    cell.SetData(Model::TaskUnderway::New(UploadAt(5, true)));
    EXPECT_TRUE(stack->isHidden());

    // Fills the size and speed labels again, so the render rows below have something to clear.
    cell.SetData(Model::TaskUnderway::New(uploading));
    // The percentage is the share of frames neither queueing nor rendering: (100 - 20 - 10) / 100
    // gives 70, and (3 - 1 - 1) / 3 gives 33, rounded down. A total of 0 gives 0 and must not
    // divide. A percent of -1 marks rows on other pages, where the bar is not checked.
    const struct {
        int status, total, queueing, rendering;
        int page;
        int percent;
    } renders[] = {{kRendering, 100, 20, 10, 1, 70},
                   {kRendering, 3, 1, 1, 1, 33},
                   {kRendering, 0, 0, 0, 1, 0},
                   {38, 10, 0, 0, 3, -1},
                   {0, 10, 0, 0, 0, -1},
                   {91, 10, 0, 0, 0, -1},
                   {95, 10, 0, 0, 0, -1}};
    for (const auto& c : renders) {
        cell.SetData(RenderRow(c.status, c.total, c.queueing, c.rendering));
        EXPECT_FALSE(stack->isHidden()) << c.status;
        EXPECT_EQ(stack->currentIndex(), c.page) << c.status;
        if (c.percent < 0)
            continue;
        EXPECT_EQ(bar->value(), c.percent) << c.total;
        EXPECT_EQ(Text(cell, "labProgress"), QString("%1%").arg(c.percent));
        EXPECT_TRUE(Text(cell, "labFileProgress").isEmpty());
        EXPECT_TRUE(Text(cell, "labNetSpeed").isEmpty());
    }
    cell.SetData(Model::TaskUnderway::New(Group(0, 0)));
    EXPECT_TRUE(stack->isHidden());
}

TEST_F(TaskListCells, UnderwayProgressButtonsShowTheErrorAndConfirmTestFrames)
{
    fake.Set("ConfirmTestFrame", [] {
        bs::ConfirmTestFrameResp reply;
        reply.mutable_basic()->set_ok(true);
        return reply;
    }());
    WgtVendrelUnderwayProgress cell;
    // State 7 is the failed upload; its message becomes the text of the box under a fixed title.
    auto failed = UploadAt(7);
    failed->message = "网络错误";
    cell.SetData(Model::TaskUnderway::New(failed));
    cell.findChild<QToolButton*>("btnShowError")->click();
    const auto errors = sink.Shown(Kind::Error);
    // Asserted, not expected, because indexing an empty list below would crash.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].title, "上传失败");
    EXPECT_EQ(errors[0].text, "网络错误");

    // Status 38 is the one that waits for the test frames to be confirmed; the same cell now
    // switches from an upload row to a render row.
    cell.SetData(RenderRow(38, 10, 0, 0));
    cell.findChild<QToolButton*>("btnContinue")->click();
    ASSERT_TRUE(fake.WaitForCalls("ConfirmTestFrame", 1, 30s));
    EXPECT_EQ(fake.Calls("ConfirmTestFrame").at(0).As<bs::ConfirmTestFrameReq>().task_id(), "r-1");
    ASSERT_TRUE(BoxesGone());
}

TEST(TaskListCellsAlone, UnderwayOperateButtonsPerRowKind)
{
    // The order of these names is the order of the flags in `shown`.
    const char* names[] = {"btnStopUpload", "btnReUpload", "btnShowSlave", "btnCancelUpload", "btnMore"};
    // Upload states 0 and 5 can be stopped or cancelled, and 7 can be retried or cancelled. States
    // 6 and 8 offer no button, yet the background stays. A render row has only the frames and menu
    // buttons.
    const struct {
        Model::TaskUnderway::Type row;
        std::array<bool, 5> shown;
    } cases[] = {
        {Model::TaskUnderway::New(UploadAt(0)), {true, false, false, true, false}},
        {Model::TaskUnderway::New(UploadAt(5)), {true, false, false, true, false}},
        {Model::TaskUnderway::New(UploadAt(6)), {false, false, false, false, false}},
        {Model::TaskUnderway::New(UploadAt(7)), {false, true, false, true, false}},
        {Model::TaskUnderway::New(UploadAt(8)), {false, false, false, false, false}},
        {RenderRow(kRendering, 1, 0, 0), {false, false, true, false, true}},
    };
    // No callback for opening frames is passed, and this test does not click btnShowSlave.
    WgtVendrelUnderwayOperate cell(nullptr);
    for (const auto& c : cases) {
        cell.SetData(c.row);
        EXPECT_TRUE(Shown(cell, "wgtBackground"));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Shown(cell, names[i]), c.shown[i]) << names[i] << " " << c.row->GetTaskId().toStdString();
    }
    auto* stop = cell.findChild<OperateButton*>("btnStopUpload");
    // The state stays 3 in both rows; only the stopped flag turns the button's text from pause to
    // continue.
    cell.SetData(Model::TaskUnderway::New(UploadAt(3, true)));
    EXPECT_EQ(stop->Text(), "继续上传");
    cell.SetData(Model::TaskUnderway::New(UploadAt(3)));
    EXPECT_EQ(stop->Text(), "暂停上传");
    cell.SetData(Model::TaskUnderway::New(Group(0, 0)));
    EXPECT_FALSE(Shown(cell, "wgtBackground"));
}

TEST_F(TaskListCells, UnderwayOperateRenderButtonsOpenFramesAndTheMenu)
{
    QList<Model::TaskRender::Type> opened;
    WgtVendrelUnderwayOperate cell([&opened](const Model::TaskRender::Type& task) { opened << task; });
    QList<Model::TaskRender::Type> menus;
    const auto connection = QObject::connect(Controller::Instance(), &Controller::SglUnderwayContextMenuRequest,
                                             [&menus](Model::TaskRender::Type task) { menus << task; });
    const auto row = RenderRow(kRendering, 1, 0, 0);
    cell.SetData(row);
    // The button's own signal is emitted, which stands for a click without needing a shown widget
    // or mouse events.
    emit cell.findChild<OperateButton*>("btnShowSlave")->SglClicked();
    // The frames button goes through the callback given to the cell, while the menu is requested
    // through a controller signal. Each list must end with one entry, so neither button may
    // trigger the other path.
    emit cell.findChild<OperateButton*>("btnMore")->SglClicked();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], row->render);
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0], row->render);
    // The lambda holds a reference to the local `menus`, and the controller lives on after the
    // test, so the connection has to end here.
    QObject::disconnect(connection);
}

TEST_F(TaskListCells, UnderwayOperateUploadActionsDriveTheUploader)
{
    auto* uploader = Uploader::Instance();
    const auto upload = Upload("operate");
    uploader->Push(upload);
    // This upload ends in state 7 against the fake service, which is the state that offers the
    // retry button. Each step below waits for it again, so it starts from a settled record.
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return upload->Snapshot().status == 7; }));
    WgtVendrelUnderwayOperate cell(nullptr);
    const auto row = Model::TaskUnderway::New(upload);
    cell.SetData(row);
    const auto click = [&cell](const char* name) { emit cell.findChild<OperateButton*>(name)->SglClicked(); };

    // Upload again: a new job for the same record, from state 0.
    const auto before = uploader->Jobs().value(upload->taskId);
    click("btnReUpload");
    // Checked right after the click: the record has left state 7, so the button must already be
    // gone before the new job fails in its turn.
    EXPECT_FALSE(Shown(cell, "btnReUpload"));
    EXPECT_NE(uploader->Jobs().value(upload->taskId), before);
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return upload->Snapshot().status == 7; }));

    // Continue a paused upload: cleared and queued again.
    {
        // The uploader shares this record, so the flag is changed under its lock. The braces
        // release the lock before the cell reads the record again.
        auto lock = upload->Lock();
        upload->stopped = true;
    }
    // The cell gets the row again so that it sees the paused state; the same button then continues
    // the upload.
    cell.SetData(row);
    const auto paused = uploader->Jobs().value(upload->taskId);
    click("btnStopUpload");
    EXPECT_FALSE(upload->Snapshot().stopped);
    EXPECT_NE(uploader->Jobs().value(upload->taskId), paused);
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return upload->Snapshot().status == 7; }));

    // Cancel: the job and the folder go, and the page hears of it.
    QSignalSpy updated(Controller::Instance(), &Controller::SglUploadTaskUpdated);
    // The spy is in place before the click, so the signal cannot be missed.
    cell.SetData(row);
    click("btnCancelUpload");
    // The job leaves the map within the click itself. Removing the folder and telling the page may
    // take longer, so those two are waited for.
    EXPECT_FALSE(uploader->Jobs().contains(upload->taskId));
    EXPECT_TRUE(VendrelTest::WaitFor([&] { return !QFileInfo::exists(upload->tmpDir) && !updated.isEmpty(); }));
}

TEST_F(TaskListCells, MasterCardShowsTheTaskAndSwitchesTheConsumeShown)
{
    // The setting lives in the shared controller, so the test fixes its starting value and puts it
    // back after switching.
    Controller::Instance()->SetShowRealConsume(false);
    WgtVendrelTaskSlaveMaster card;
    // The id also forms the scene name, so its tags check that the label shows them as characters
    // and does not render them as bold.
    auto task = Task("<b>m-1</b>", kRendering);
    task->set_camera_name("Camera01");
    task->set_render_range("1-100");
    // The trailing underscore comes from protobuf, because "virtual" is a C++ keyword. Amounts
    // have three decimals, so 12.3456 is shown as 12.346.
    task->mutable_consume()->set_virtual_(12.3456f);
    task->mutable_consume()->set_real(0);
    card.SetData(Model::TaskRender::NewTask(task));
    EXPECT_EQ(Text(card, "labSceneName"), "<b>m-1</b>.max");
    EXPECT_EQ(card.findChild<QLabel*>("labSceneName")->textFormat(), Qt::PlainText);
    EXPECT_EQ(Text(card, "labCameraName"), "(Camera01) 1-100");
    EXPECT_EQ(Text(card, "labStatus"), "渲染中");
    EXPECT_EQ(card.StatusColour(), "#28BAD9");
    EXPECT_EQ(Text(card, "labConsume"), "消费 12.346");
    // The card hears of the switch by itself, with no new SetData. The real amount is 0, which is
    // shown as "-".
    Controller::Instance()->SetShowRealConsume(true);
    EXPECT_EQ(Text(card, "labConsume"), "消费 -");
    Controller::Instance()->SetShowRealConsume(false);

    // A task without any consume also shows "-". Its status keeps its text although no colour is
    // taken for it, and the blue of the previous row must not remain.
    card.SetData(Model::TaskRender::NewTask(Task("bare", kOddColour)));
    EXPECT_EQ(Text(card, "labConsume"), "消费 -");
    EXPECT_EQ(Text(card, "labStatus"), "异常");
    EXPECT_TRUE(card.StatusColour().isEmpty());

    // A group has no camera or status of its own: the camera line gives the number of tasks and
    // frames, the consume comes from the group's sum, and the colour is empty.
    auto group = Group(0, 0);
    group->group->sceneName = "group.max";
    group->group->taskCount = 3;
    group->group->totalFrames = 250;
    group->group->virtualConsume = 2;
    card.SetData(group);
    EXPECT_EQ(Text(card, "labCameraName"), "(共3个任务) 共250帧");
    EXPECT_EQ(Text(card, "labConsume"), "消费 2.000");
    EXPECT_TRUE(card.StatusColour().isEmpty());

    auto* background = card.findChild<QWidget*>("wgtBackground");
    // Selection moves the content 4 pixels to the right, and deselecting has to take the margin
    // back.
    card.SetSelected(true);
    EXPECT_EQ(background->layout()->contentsMargins(), QMargins(4, 0, 0, 0));
    card.SetSelected(false);
    EXPECT_EQ(background->layout()->contentsMargins(), QMargins(0, 0, 0, 0));

    // Returns to a single task, since a group has no status colour for the badge check below.
    card.SetData(Model::TaskRender::NewTask(task));
    card.SetSelected(true);
    card.resize(301, 110);
    // Under the module's sheet, as on the frame page: the selected card's
    // frame shows the sheet's green on its left.
    StyleController::Register(&card, ":/StyleSheet/Vendrel.qss");
    StyleController::Init();
    card.show();
    const QImage shot = TestKit::Screenshot(&card, "vendrel_task_slave_master");
    EXPECT_EQ(shot.size(), QSize(301, 110));
    // x 1 lies inside the 4-pixel left margin that selection opens, so the content does not cover
    // the frame's colour there.
    PagesTest::ExpectColourAt(shot, &card, "wgtBackground", {1, 40}, QColor("#1EB56A"));
    const QImage badge = card.findChild<QLabel*>("labStatus")->grab().toImage();
    // Row 2 is close to the upper edge, above the text, so the pixel shows the badge's background
    // and not a glyph.
    EXPECT_EQ(badge.pixelColor(badge.width() / 2, 2), QColor("#28BAD9"));
}

TEST_F(TaskListCells, MasterCardMenuGoesToThePageOfItsStatus)
{
    QStringList requests;
    const auto underway =
        QObject::connect(Controller::Instance(), &Controller::SglUnderwayContextMenuRequest,
                         [&requests](Model::TaskRender::Type t) { requests << "underway " + t->GetTaskId(); });
    const auto completed =
        QObject::connect(Controller::Instance(), &Controller::SglCompletedContextMenuRequest,
                         [&requests](Model::TaskRender::Type t) { requests << "completed " + t->GetTaskId(); });
    WgtVendrelTaskSlaveMaster card;
    // Status 77 is no known one and falls to the underway page. The group row has no single task
    // to open a menu for, so four clicks give three requests.
    const Model::TaskRender::Type rows[] = {Model::TaskRender::NewTask(Task("done", kCompleted)),
                                            Model::TaskRender::NewTask(Task("busy", kRendering)),
                                            Model::TaskRender::NewTask(Task("unknown", 77)), Group(0, 0)};
    for (const auto& row : rows) {
        card.SetData(row);
        card.findChild<QToolButton*>("btnOperate")->click();
    }
    EXPECT_EQ(requests, QStringList({"completed done", "underway busy", "underway unknown"}));
    // Both lambdas write to the local `requests`, which ends with this test.
    QObject::disconnect(underway);
    QObject::disconnect(completed);
}

using Slave = bs::FindTaskSlaveListResp_TaskInfo;

// `fill` runs after the id is set and changes only what a case needs. The ids "s-1" for the frame
// and "m-1" for its task are the ones the request checks expect.
WgtVendrelTaskSlave::Row SlaveRow(const std::function<void(Slave&)>& fill)
{
    auto slave = std::make_shared<Slave>();
    slave->set_task_id("s-1");
    fill(*slave);
    return Model::TaskSlave::New(Model::TaskRender::NewTask(Task("m-1", kRendering)), slave);
}

// Takes temporaries too, so a case can create its label in the call. The text is returned by value
// and outlives the label.
template <class L>
QString LabelText(L&& label, const std::function<void(Slave&)>& fill)
{
    label.SetData(SlaveRow(fill));
    return label.text();
}

TEST(TaskListCellsAlone, FrameLabelsShowTheFieldsOfTheirFrameJob)
{
    using W = WgtVendrelTaskSlave;
    // Built from a local date and time, so the expected "03-07 14:05:09" does not depend on the
    // time zone of the machine.
    const qint64 start = QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9)).toSecsSinceEpoch();
    // The label texts are already worked out while this table is filled; the loop only compares
    // them. Use time is split into hours, minutes and seconds: 3661 is 1, 1 and 1. Hours are not
    // folded into days, so 90000 gives 25. A negative duration, an unset time and an unset consume
    // give "-", but an unset rerender count gives "0".
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {LabelText(W::FrameNumberLabel(),
                   [](Slave& s) {
                       // Type 3 replaces the number with a word, so the frame number 7 set next
                       // must not be shown.
                       s.set_task_type(pb::TaskSlaveType(3));
                       s.set_frame_number(7);
                   }),
         "光子合并"},
        {LabelText(W::FrameNumberLabel(), [](Slave& s) { s.set_frame_number(7); }), "7"},
        {LabelText(W::StartTimeLabel(), [](Slave&) {}), "-"},
        {LabelText(W::StartTimeLabel(), [start](Slave& s) { s.set_start_time(start); }), "03-07 14:05:09"},
        {LabelText(W::CompletedTimeLabel(), [start](Slave& s) { s.set_completed_time(start); }), "03-07 14:05:09"},
        {LabelText(W::CompletedTimeLabel(), [](Slave&) {}), "-"},
        {LabelText(W::UseTimeLabel(), [](Slave& s) { s.set_use_seconds(3661); }), "1时1分1秒"},
        {LabelText(W::UseTimeLabel(), [](Slave& s) { s.set_use_seconds(59); }), "0时0分59秒"},
        {LabelText(W::UseTimeLabel(), [](Slave& s) { s.set_use_seconds(90000); }), "25时0分0秒"},
        {LabelText(W::UseTimeLabel(), [](Slave& s) { s.set_use_seconds(-3); }), "-"},
        {LabelText(W::RerenderTimeLabel(), [](Slave&) {}), "0"},
        {LabelText(W::VirtualConsumeLabel(), [](Slave&) {}), "-"},
        {LabelText(W::VirtualConsumeLabel(), [](Slave& s) { s.mutable_consume()->set_virtual_(0.1234f); }), "0.123"},
        {LabelText(W::RealConsumeLabel(), [](Slave& s) { s.mutable_consume()->set_real(2.5f); }), "2.500"},
        {LabelText(W::StatusLabel([](pb::TaskSlaveStatus s) { return s == 20 ? QString("渲染中") : QString(); }),
                   [](Slave& s) { s.set_task_status(pb::TaskSlaveStatus(20)); }),
         "渲染中"},
        {LabelText(W::StatusLabel([](pb::TaskSlaveStatus s) { return s == 20 ? QString("渲染中") : QString(); }),
                   [](Slave& s) { s.set_task_status(pb::TaskSlaveStatus(1)); }),
         ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
    W::RerenderTimeLabel label;
    // Mouse events pass through the label to the widget below it, so a click on the text still
    // reaches the row.
    EXPECT_TRUE(label.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(label.alignment(), Qt::AlignCenter);
}

TEST_F(TaskListCells, FrameDownloadAndPreviewRefuseOtherStates)
{
    // Status 20 is refused for download here but accepted for preview further down; status 100 is
    // refused for preview.
    const struct {
        int status;
        bool preview;
        QString title;
        QString text;
    } cases[] = {{90, false, "下载失败", "只有渲染成功的任务可以下载。"},
                 {20, false, "下载失败", "只有渲染成功的任务可以下载。"},
                 {1, true, "查看预览失败", "任务未在渲染中，请稍后查看。"},
                 {100, true, "查看预览失败", "任务未在渲染中，请稍后查看。"}};
    WgtVendrelTaskSlave::ButtonDownload download;
    WgtVendrelTaskSlave::ButtonPreview preview;
    for (const auto& c : cases) {
        // Each case expects exactly one error, so the boxes of the case before are dropped.
        sink.Clear();
        // The two buttons have different types, and a conditional expression needs a common one,
        // hence the casts to a base class here and for SetData.
        QToolButton& button = c.preview ? static_cast<QToolButton&>(preview) : download;
        static_cast<WgtVendrelTaskSlave::Table::Cell&>(c.preview ? static_cast<WgtVendrelTaskSlave::Button&>(preview)
                                                                 : download)
            .SetData(SlaveRow([&c](Slave& s) { s.set_task_status(pb::TaskSlaveStatus(c.status)); }));
        button.click();
        const auto errors = sink.Shown(Kind::Error);
        ASSERT_EQ(errors.size(), 1) << c.status;
        EXPECT_EQ(errors[0].title, c.title);
        EXPECT_EQ(errors[0].text, c.text);
    }
    // The refusals come from the status alone, before the service is asked.
    EXPECT_EQ(fake.CallCount("FindTaskPreview"), 0u);

    // A refused preview request names the service's reason.
    sink.Clear();
    bs::FindTaskPreviewResp refused;
    refused.mutable_basic()->set_ok(false);
    refused.mutable_basic()->set_msg("无预览");
    fake.Push("FindTaskPreview", refused);
    // Status 20 passes the button's own check, so this time the error must come from the service's
    // reply.
    preview.SetData(SlaveRow([](Slave& s) { s.set_task_status(pb::TaskSlaveStatus(20)); }));
    preview.click();
    ASSERT_TRUE(fake.WaitForCalls("FindTaskPreview", 1, 30s));
    // The preview is asked for by the frame's id, not by that of its task.
    EXPECT_EQ(fake.Calls("FindTaskPreview").at(0).As<bs::FindTaskPreviewReq>().task_id(), "s-1");
    ASSERT_TRUE(BoxesGone());
    const auto errors = sink.Shown(Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].title, "获取预览链接失败");
    EXPECT_EQ(errors[0].text, "无预览");
}

TEST_F(TaskListCells, FrameRerenderCancelAndCopyActOnTheirRow)
{
    bs::FindRerenderTaskConfigResp config;
    config.mutable_basic()->set_ok(true);
    // The current type is also the only one in the list, so the chooser can confirm it without a
    // choice being made.
    config.set_node_type(pb::NodeType(3));
    config.add_node_type_list()->set_node_type(pb::NodeType(3));
    fake.Set("FindRerenderTaskConfig", config);
    bs::RerenderTaskResp rerendered;
    rerendered.mutable_basic()->set_ok(true);
    fake.Set("RerenderTask", rerendered);
    bs::CancelTaskSlaveResp cancelled;
    cancelled.mutable_basic()->set_ok(true);
    fake.Set("CancelTaskSlave", cancelled);
    const auto queued = SlaveRow([](Slave& s) { s.set_task_status(pb::TaskSlaveStatus(1)); });

    // The task editor's chooser, cancelled (nothing sent, nothing shown),
    // then confirmed.
    WgtVendrelTaskSlave::ButtonRerender rerender;
    rerender.SetData(queued);
    // The cancelled round comes first: the count of 0 is then meaningful, and the single request
    // found afterwards must stem from the confirmed round.
    for (const char* button : {"btnCancel", "btnOk"}) {
        // A new driver for each round starts its count at 0. It is set up before the click, so it
        // is ready when the chooser opens.
        TestKit::ModalDriver driver;
        driver.OnShown("WgtNodeTypeSelector",
                       [button](QWidget* window) { window->findChild<QToolButton*>(button)->click(); });
        // The answer is given in advance, because the question comes up as a result of the click.
        sink.AnswerQuestion(true);
        rerender.click();
        // The chooser answers on the GUI thread: wait with events running.
        ASSERT_TRUE(VendrelTest::WaitFor([&driver] { return driver.Handled() == 1; }));
        ASSERT_TRUE(BoxesGone());
        if (QString(button) == "btnCancel") {
            EXPECT_EQ(fake.CallCount("RerenderTask"), 0u);
            EXPECT_TRUE(sink.Shown(Kind::Error).isEmpty());
        }
    }
    // The preselected current type is sent.
    ASSERT_TRUE(VendrelTest::WaitFor([this] { return fake.CallCount("RerenderTask") == 1; }));
    const auto request = fake.Calls("RerenderTask").at(0).As<bs::RerenderTaskReq>();
    EXPECT_EQ(request.master_id(), "m-1");
    // The ids go out as a list, even for a single frame; the size is asserted before entry 0 is
    // read.
    ASSERT_EQ(request.slave_id_list_size(), 1);
    EXPECT_EQ(request.slave_id_list(0), "s-1");
    EXPECT_EQ(request.node_type(), 3);

    WgtVendrelTaskSlave::ButtonCancel cancel;
    cancel.SetData(queued);
    sink.AnswerQuestion(true);
    cancel.click();
    ASSERT_TRUE(fake.WaitForCalls("CancelTaskSlave", 1, 30s));
    ASSERT_TRUE(BoxesGone());
    const auto cancelRequest = fake.Calls("CancelTaskSlave").at(0).As<bs::CancelTaskSlaveReq>();
    EXPECT_EQ(cancelRequest.master_id(), "m-1");
    EXPECT_EQ(cancelRequest.task_list(0), "s-1");
    // The sink may still hold questions from the rerender rounds, so the last one is taken. Its
    // text counts the one frame of this row.
    EXPECT_TRUE(sink.Shown(Kind::Question).last().text == "确定要取消共1个子任务吗？");

    WgtVendrelTaskSlave::ButtonCopyOrder copy;
    copy.SetData(queued);
    // The clipboard is emptied before each click, so the second round proves that the button works
    // again and does not pass on text left by the first.
    for (int i = 0; i < 2; ++i) {
        QGuiApplication::clipboard()->clear();
        copy.click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "s-1");
    }
}

} // namespace
