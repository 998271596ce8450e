// The underway page against the fake service and a real uploader: task
// lists arrive as Controller signals, row menus are caught as they run and
// their entries triggered.
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolTip>
#include <QToolButton>

#include <Utils/Pager.h>
#include <Utils/QueryLineEdit.h>
#include <Utils/Settings.h>

#include <StyleController.h>

#include "Controller/Controller.h"
#include "ModalDriver/ModalDriver.h"
#include "PagesTestKit.h"
#include "TaskListTestKit.h"
#include "TaskPagesTestKit.h"
#include "Upload/Uploader.h"
#include "TaskLists/WgtVendrelTaskSlave.h"
#include "TaskLists/WgtVendrelUnderway.h"
#include "TaskLists/WgtVendrelUnderwayProgress.h"

namespace {

using namespace std::chrono_literals;
using namespace TaskListTest;
using TaskPagesTest::MenuCatcher;
using Row = WgtVendrelUnderway::Row;
using Tasks = QList<Record>;

// Task statuses as plain numbers, cast when a record is made. The task menu offers to skip the
// test frame at 37, to confirm it at 38, and neither at 40.
constexpr int kTestFrame = 37;
constexpr int kTestFrameWait = 38;
constexpr int kPicture = 40;

// The upload id is what ties tasks together: records with the same one form a group when folded,
// and one that equals the id of a local upload takes that upload's place.
Record Render(const std::string& id, const std::string& upload, int status = kRendering, int appType = 0)
{
    auto record = Task(id, status);
    record->set_upload_task_id(upload);
    record->set_app_type(static_cast<pb::AppType>(appType));
    record->set_camera_name("Camera01");
    record->set_render_range("1-10");
    record->set_number_of_total(10);
    return record;
}

class UnderwayPage : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Filter and consume switch live in the singleton controller and would carry over from the
        // test before.
        Controller::Instance()->SetAppType(-1);
        Controller::Instance()->SetShowRealConsume(false);
        // The page reads the fold setting when it is built, so this must come first. Tests that
        // want to start folded write "1" and build a second page.
        Settings::Instance()->Set(Controller::ModuleKey(), "underway_fold", "0");
        page = std::make_unique<WgtVendrelUnderway>();
        page->resize(1200, 687);
    }

    void TearDown() override
    {
        page.reset();
        Fixture::TearDown();
    }

    // Replaces the whole list, as a refresh from the service does. The page has taken it in when
    // the call returns, so tests look at the rows right away.
    void List(const Tasks& tasks) { emit Controller::Instance()->SglUnderwayTaskChanged(tasks); }

    // The rows from top to bottom: an upload gives its own id, a group the upload id its members
    // share.
    QStringList Ids() const
    {
        QStringList ids;
        for (const Row& row : page->TaskTable()->Rows())
            ids << row->GetTaskId();
        return ids;
    }

    // Uploads and the members of an expanded group have no widget in the first column; groups and
    // tasks on their own have a check box there.
    bool HasBox(int row) const { return page->TaskTable()->cellWidget(row, 0) != nullptr; }
    // Valid just for rows with a box; see HasBox().
    void Check(int row) const { static_cast<QCheckBox*>(page->TaskTable()->cellWidget(row, 0))->setChecked(true); }
    QStringList Checked() const
    {
        QStringList ids;
        for (const Row& row : page->TaskTable()->CheckedRows())
            ids << row->GetTaskId();
        return ids;
    }
    QCheckBox* Fold() const { return page->findChild<QCheckBox*>("cbFold"); }
    Pager* PagerOf() const { return page->findChild<QWidget*>("wgtTaskTable")->findChild<Pager*>("wgtPager"); }
    // 0 is the empty page, 1 the list and 2 the frame page.
    int Stack() const { return page->findChild<QStackedWidget*>("stackedWidget")->currentIndex(); }
    // Gives null when the cell is empty or holds another kind of widget, so a test can tell the
    // two cases of a column apart.
    template <class Cell>
    Cell* CellAt(int row, int column) const
    {
        return dynamic_cast<Cell*>(page->TaskTable()->cellWidget(row, column));
    }

    // An upload of an empty folder that has failed already.
    std::shared_ptr<Model::TaskUpload> FailedUpload(const QString& name)
    {
        const auto folder = Upload(name);
        page->UploadNewTask(pb::APP_TYPE_MAX, folder->tmpDir, "");
        // The newest upload is always put in the first row, which is how the one just started is
        // found.
        const auto upload = page->Rows().first()->upload;
        // 7 is the status of a failed upload. EXPECT rather than ASSERT, since ASSERT cannot be
        // used in a function that returns a value.
        EXPECT_TRUE(VendrelTest::WaitFor([&upload] { return upload->Snapshot().status == 7; }));
        return upload;
    }

    std::unique_ptr<WgtVendrelUnderway> page;
};

TEST_F(UnderwayPage, NewUploadsComeFirstAndLeaveWhenListedOrCancelled)
{
    EXPECT_EQ(Stack(), 0);
    List({Render("t-1", "u-x")});
    EXPECT_EQ(Stack(), 1);
    const auto older = FailedUpload("older");
    const auto newer = FailedUpload("newer");
    // The later upload stands above the earlier one, and both above what the service lists.
    EXPECT_EQ(Ids(), QStringList({newer->taskId, older->taskId, "t-1"}));
    EXPECT_TRUE(Uploader::Instance()->Jobs().contains(newer->taskId));
    EXPECT_FALSE(HasBox(0));
    EXPECT_TRUE(HasBox(2));

    // The service lists the upload's task: the row and its job go quietly.
    ASSERT_TRUE(BoxesGone());
    // Watches from here on, after the boxes are gone, so signals from the failed uploads
    // themselves are not counted.
    QSignalSpy updated(Controller::Instance(), &Controller::SglUploadTaskUpdated);
    // t-2 carries the newer upload's id, which is how the page knows the service has taken it
    // over. The older upload is not mentioned and stays.
    List({Render("t-2", newer->taskId.toStdString()), Render("t-1", "u-x")});
    EXPECT_EQ(Ids(), QStringList({older->taskId, "t-2", "t-1"}));
    // Fold off: the row an upload held before can be checked now.
    EXPECT_TRUE(HasBox(1));
    EXPECT_FALSE(Uploader::Instance()->Jobs().contains(newer->taskId));
    // An update the listing posted would run before this marker.
    ASSERT_TRUE(TestKit::RunPostedEvents());
    EXPECT_EQ(updated.count(), 0);

    // A cancelled upload leaves at the next refresh.
    Uploader::Instance()->Delete(older->taskId, true);
    // The row does not leave within the call to Delete() but with a refresh that follows, so it is
    // waited for.
    ASSERT_TRUE(VendrelTest::WaitFor([this] { return Ids() == QStringList({"t-2", "t-1"}); }));

    // Signing out leaves the frame page: the next account starts on the list.
    page->SlotShowSlave(page->Rows().first()->render);
    EXPECT_EQ(Stack(), 2);
    emit Controller::Instance()->SglLogout();
    // Back to the list and not to the empty page: signing out alone does not clear the rows.
    EXPECT_EQ(Stack(), 1);

    // An empty list shows the empty page, also over an open frame page.
    page->SlotShowSlave(page->Rows().first()->render);
    EXPECT_EQ(Stack(), 2);
    List({});
    EXPECT_EQ(Stack(), 0);
    EXPECT_EQ(page->findChild<QLabel*>("labEmptyText")->text(), "当前任务卡没有相关任务......");
}

TEST_F(UnderwayPage, FoldsTasksOfOneSubmissionIntoGroups)
{
    const auto upload = FailedUpload("folded");
    // b-1 stands between the members of u-a, so grouping has to gather tasks that are not
    // neighbours.
    const Tasks tasks = {Render("a-1", "u-a"), Render("b-1", "u-b"), Render("a-2", "u-a"), Render("a-3", "u-a")};
    List(tasks);
    // Fold off: every row on its own, every render row can be checked.
    EXPECT_EQ(Ids(), QStringList({upload->taskId, "a-1", "b-1", "a-2", "a-3"}));
    EXPECT_TRUE(page->TaskTable()->isColumnHidden(WgtVendrelUnderway::ColumnArrow));
    EXPECT_EQ(page->TaskTable()->columnSpan(1, 1), 1);

    Fold()->setChecked(true);
    // The choice is stored as soon as the box changes, not when the page closes.
    EXPECT_EQ(Settings::Instance()->Get(Controller::ModuleKey(), "underway_fold"), "1");
    // The group takes the place of its first member. b-1 is alone in its submission and stays a
    // plain task row.
    EXPECT_EQ(Ids(), QStringList({upload->taskId, "u-a", "b-1"}));
    EXPECT_FALSE(page->TaskTable()->isColumnHidden(WgtVendrelUnderway::ColumnArrow));
    EXPECT_TRUE(HasBox(1));
    EXPECT_TRUE(HasBox(2));
    // b-1 has no arrow, so its scene name begins in the arrow column and covers two columns.
    EXPECT_EQ(page->TaskTable()->columnSpan(2, 1), 2);
    // A group shows the number of its tasks where a single task shows its camera, with the same
    // indent of three spaces.
    EXPECT_EQ(CellAt<QLineEdit>(1, 3)->text(), "   共3个任务");

    // Expanding by double-click, carried over a new list and the check mark
    // of the group with it.
    Check(1);
    page->SlotTableDoubleClicked(1);
    // The members follow their group directly, in the order of the list, and b-1 moves down behind
    // them.
    EXPECT_EQ(Ids(), QStringList({upload->taskId, "u-a", "a-1", "a-2", "a-3", "b-1"}));
    // Members cannot be checked one by one; the group's box speaks for all of them.
    EXPECT_FALSE(HasBox(2));
    EXPECT_EQ(page->TaskTable()->columnSpan(2, 2), 2);
    EXPECT_TRUE(CellAt<QTextEdit>(2, 2)->toPlainText().isEmpty());
    List(tasks);
    // The group is built anew from the list, yet it is open again: one upload, the group, its
    // three members and b-1 make six rows.
    EXPECT_EQ(Ids().size(), 6);
    EXPECT_EQ(Checked(), QStringList({"u-a"}));
    // The arrow cell folds it again.
    CellAt<QWidget>(1, 1)->findChild<QToolButton*>("btnArrow")->click();
    EXPECT_EQ(Ids(), QStringList({upload->taskId, "u-a", "b-1"}));

    // Single tasks only: no groups, the arrow column hidden, the scene over
    // the arrow's room.
    List({Render("a-1", "u-a"), Render("b-1", "u-b")});
    EXPECT_TRUE(page->TaskTable()->isColumnHidden(WgtVendrelUnderway::ColumnArrow));
    // Folding is still on, but with no group there is nothing to open. Row 1 is a-1, since the
    // failed upload still holds row 0.
    EXPECT_EQ(page->TaskTable()->columnSpan(1, 1), 2);
    // The upload has no box by rule, so it must be gone before the loop at the end expects a box
    // in all rows.
    Uploader::Instance()->Delete(upload->taskId, true);
    ASSERT_TRUE(VendrelTest::WaitFor([this] { return Ids().size() == 2; }));

    // Fold off again: a row that held a member keeps no box-less state.
    List(tasks);
    // Row 0 is the group now. Opening it puts a member without a box in row 1, the row that is
    // used again once folding is off.
    page->SlotTableDoubleClicked(0);
    EXPECT_FALSE(HasBox(1));
    Fold()->setChecked(false);
    EXPECT_EQ(Settings::Instance()->Get(Controller::ModuleKey(), "underway_fold"), "0");
    for (int i = 0; i < page->TaskTable()->rowCount(); ++i)
        EXPECT_TRUE(HasBox(i)) << i;
}

TEST_F(UnderwayPage, FiltersPagesAndSwapsTheConsumeColumns)
{
    Tasks tasks;
    // The first five tasks get app type 1, the other twenty type 0.
    for (int i = 0; i < 25; ++i)
        tasks << Render("Task-" + std::to_string(i), "u-" + std::to_string(i), kRendering, i < 5 ? 1 : 0);
    List(tasks);
    // Page 1 of 3 with 25 tasks at 10 a page, which leaves five for the last page.
    EXPECT_EQ(PagerOf()->GetData(), (Pager::Data{1, 3, 25, 10}));
    PagerOf()->GoTo(3);
    EXPECT_EQ(Ids().size(), 5);
    // The page shown, the third, no longer exists with eight tasks, so the pager has to go back to
    // the first.
    List(tasks.mid(0, 8));
    EXPECT_EQ(PagerOf()->GetData(), (Pager::Data{1, 1, 8, 10}));
    EXPECT_EQ(Ids().size(), 8);

    // The frame page has a search box of the same name.
    auto* query = page->findChild<QWidget*>("wgtCondition")->findChild<QueryLineEdit*>("leQuery");
    // Blanks around the text are ignored. Just Task-0 to Task-7 are listed, so "Task-1" cannot
    // also match Task-10 and the like.
    query->setText("  Task-1 ");
    EXPECT_EQ(Ids(), QStringList({"Task-1"}));
    // The search tells capitals from small letters.
    query->setText("task-1");
    EXPECT_TRUE(Ids().isEmpty());
    // A search without a match leaves an empty table, not the empty page, which is for a list that
    // has no tasks at all.
    EXPECT_EQ(Stack(), 1);
    query->clear();
    Controller::Instance()->SetAppType(1);
    // All five tasks of type 1 are among the eight that are left.
    EXPECT_EQ(Ids().size(), 5);
    Controller::Instance()->SetAppType(-1);

    auto* table = page->TaskTable();
    EXPECT_FALSE(table->isColumnHidden(WgtVendrelUnderway::ColumnVirtualConsume));
    EXPECT_TRUE(table->isColumnHidden(WgtVendrelUnderway::ColumnRealConsume));
    Controller::Instance()->SetShowRealConsume(true);
    EXPECT_TRUE(table->isColumnHidden(WgtVendrelUnderway::ColumnVirtualConsume));
    EXPECT_FALSE(table->isColumnHidden(WgtVendrelUnderway::ColumnRealConsume));
    Controller::Instance()->SetShowRealConsume(false);
}

// A listing that brings the tasks already listed (another list changed, or
// the same records came again) filters and lays out nothing, however long the
// search text; a task that changes is filtered again under it.
TEST_F(UnderwayPage, AListingOfTheSameTasksFiltersNothingAgain)
{
    const Tasks tasks = {Render("t-1", "u-1"), Render("t-2", "u-2")};
    List(tasks);
    auto* query = page->findChild<QWidget*>("wgtCondition")->findChild<QueryLineEdit*>("leQuery");
    // Long enough to make needless filtering costly, and found in neither task, so the table is
    // empty while it stands.
    const QString text(10000, QChar('x'));
    query->setText(text);
    EXPECT_TRUE(Ids().isEmpty());

    // The table raises this signal when its rows are laid out, so the count shows whether a
    // listing touched the table.
    QSignalSpy laidOut(page->TaskTable()->SignalEmitter(), &TmplTableSignalEmitter::SglCheckStateChanged);
    const QList<Row> rows = page->Rows();
    List(tasks);
    // Fresh copies with equal contents: the page has to compare what the records say, since the
    // pointers differ.
    List({std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>(*tasks[0]),
          std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>(*tasks[1])});
    EXPECT_EQ(laidOut.count(), 0);
    // The rows are the very ones from before, not new ones with the same contents.
    EXPECT_EQ(page->Rows(), rows);

    // A copy again, because the old record is still needed unchanged: listing it afterwards must
    // make the match disappear.
    auto found = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>(*tasks[1]);
    found->set_scene_name(text.toStdString() + ".max");
    List({tasks[0], found});
    EXPECT_EQ(Ids(), QStringList({"t-2"}));
    List(tasks);
    EXPECT_TRUE(Ids().isEmpty());
    query->clear();
    EXPECT_EQ(Ids(), QStringList({"t-1", "t-2"}));
}

TEST_F(UnderwayPage, BatchConfirmSendsOnlyTasksWaitingForTestFrames)
{
    Settings::Instance()->Set(Controller::ModuleKey(), "underway_fold", "1");
    // Folding is read at construction, so the page from SetUp() is replaced by one that starts
    // folded. Widgets must be looked up after this line.
    page = std::make_unique<WgtVendrelUnderway>();
    auto* button = page->findChild<QToolButton*>("btnBatchConfirm");
    // Three rows result: the group u-g with two waiting members and one that is not, then w-1
    // waiting and r-1 not waiting.
    List({Render("g-1", "u-g", kTestFrameWait), Render("g-2", "u-g", kTestFrame), Render("g-3", "u-g", kTestFrameWait),
          Render("w-1", "u-w", kTestFrameWait), Render("r-1", "u-r", kTestFrame)});
    EXPECT_EQ(Ids(), QStringList({"u-g", "w-1", "r-1"}));
    EXPECT_TRUE(button->isHidden());
    // r-1 is not waiting. Its mark is enough to show the button, but the click has nothing to
    // send.
    Check(2);
    EXPECT_FALSE(button->isHidden());
    button->click();
    EXPECT_EQ(fake.CallCount("ConfirmTestFrame"), 0u);
    Check(0);
    Check(1);
    button->click();
    // Two members of the group and w-1 make three calls; g-2 is left out although its group is
    // checked.
    ASSERT_TRUE(fake.WaitForCalls("ConfirmTestFrame", 3, 30s));
    ASSERT_TRUE(BoxesGone());
    QStringList sent;
    for (const auto& call : fake.Calls("ConfirmTestFrame"))
        sent << QString::fromStdString(call.As<bs::ConfirmTestFrameReq>().task_id());
    EXPECT_EQ(sent, QStringList({"g-1", "g-3", "w-1"}));
}

TEST_F(UnderwayPage, DoubleClicksOpenFramesAndRightClicksTheRowUnderThePointer)
{
    const auto upload = FailedUpload("clicks");
    List({Render("t-1", "u-1"), Render("t-2", "u-2")});
    // Row 0 is the upload. It has no frames to open, so the list stays.
    page->SlotTableDoubleClicked(0);
    EXPECT_EQ(Stack(), 1);
    page->SlotTableDoubleClicked(2);
    EXPECT_EQ(Stack(), 2);
    auto* frames = page->findChild<WgtVendrelTaskSlave*>("wgtTaskSlave");
    EXPECT_EQ(frames->CurrentTask()->GetTaskId(), "t-2");
    frames->findChild<QToolButton*>("btnReturn")->click();
    EXPECT_EQ(Stack(), 1);

    // The current row stays on row 1; the right-click goes to row 3's
    // operate cell, and below the rows or on an upload opens nothing.
    page->show();
    page->TaskTable()->setCurrentCell(0, 2);
    MenuCatcher catcher;
    // Sends the event straight to the widget that the pointer would be over. It is handled before
    // sendEvent() returns, so the menus can be counted at once.
    const auto rightClick = [](QWidget* target, const QPoint& at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QCoreApplication::sendEvent(target, &event);
    };
    rightClick(CellAt<QWidget>(2, WgtVendrelUnderway::ColumnOperate), QPoint(3, 3));
    ASSERT_EQ(catcher.menus.size(), 1);
    EXPECT_EQ(catcher.menus[0].first(), "t-2");
    auto* viewport = page->TaskTable()->viewport();
    // Two pixels above the lower edge of the viewport, far below the three rows.
    rightClick(viewport, QPoint(10, viewport->height() - 2));
    rightClick(CellAt<QWidget>(0, WgtVendrelUnderway::ColumnOperate), QPoint(3, 3));
    EXPECT_EQ(catcher.menus.size(), 1);
    // Right-clicks open the menu for the row under the pointer without making it the current one.
    EXPECT_EQ(page->TaskTable()->currentRow(), 0);
}

TEST_F(UnderwayPage, GroupMenuSendsOneRequestPerMember)
{
    const Tasks tasks = {Render("g-1", "u-g"), Render("g-2", "u-g"), Render("g-3", "u-g")};
    // Group() gives a list; three records with one upload id make a single group, which is its
    // first entry.
    auto group = Model::TaskRender::Group({Model::TaskRender::NewTask(tasks[0]), Model::TaskRender::NewTask(tasks[1]),
                                           Model::TaskRender::NewTask(tasks[2])},
                                          {})
                     .first();
    MenuCatcher catcher;
    const auto run = [&](const QString& pick) {
        catcher.pick = pick;
        // The menu runs inside this emit, and the catcher records it and triggers the entry named
        // by pick before the call returns.
        emit Controller::Instance()->SglUnderwayContextMenuRequest(group);
    };
    // No entry is picked, so this run just records what the menu offers. Empty texts in the list
    // are its separators.
    run("");
    ASSERT_EQ(catcher.menus.size(), 1);
    EXPECT_EQ(catcher.menus[0],
              QStringList({"暂停下载", "开始下载", "", "暂停渲染", "继续渲染", "", "设置备注", "", "取消任务"}));
    // Pausing and resuming use the same method, so these cases check that three calls go out, not
    // which way they switch.
    const struct {
        const char* entry;
        const char* method;
    } cases[] = {{"暂停下载", "PauseSyncDownload"},
                 {"开始下载", "PauseSyncDownload"},
                 {"暂停渲染", "PauseTask"},
                 {"继续渲染", "PauseTask"},
                 {"取消任务", "CancelTaskMaster"}};
    sink.AnswerQuestion(true);
    for (const auto& c : cases) {
        fake.ClearCalls();
        run(c.entry);
        ASSERT_TRUE(fake.WaitForCalls(c.method, 3, 30s)) << c.entry;
        // Waiting here keeps a late answer or box of one entry from reaching the next, which
        // starts with ClearCalls().
        ASSERT_TRUE(BoxesGone());
    }
}

TEST_F(UnderwayPage, TaskMenuFollowsTheTaskAsItWasWhenBuilt)
{
    // The texts depend on three fields of the record: the status decides the confirm entry, a
    // pause time the render entry, and a download status of 2 turns pausing the download into
    // resuming it.
    const struct {
        int status;
        bool paused;
        int download;
        QString confirm; // empty: no entry
        QString pause;
        QString sync;
    } cases[] = {
        {kTestFrame, false, 1, "跳过测试帧 全速渲染", "暂停渲染", "暂停下载"},
        {kTestFrameWait, true, 2, "确认测试帧", "继续渲染", "继续下载"},
        {kPicture, false, 0, "", "暂停渲染", "暂停下载"},
    };
    MenuCatcher catcher;
    const auto run = [&catcher](const Model::TaskRender::Type& task, const QString& pick) {
        catcher.pick = pick;
        emit Controller::Instance()->SglUnderwayContextMenuRequest(task);
    };
    for (const auto& c : cases) {
        auto record = Render("m-" + std::to_string(c.status), "u-1", c.status);
        record->set_pause_time(c.paused ? 100 : 0);
        // 0 means a record without any download part. The menu must then offer to pause, as it
        // does for a running download.
        if (c.download == 0)
            record->clear_sync_download();
        else
            record->mutable_sync_download()->set_status(static_cast<pb::SyncDownloadStatus>(c.download));
        const auto task = Model::TaskRender::NewTask(record);
        const QString id = QString::fromStdString(record->task_id());
        // The menu as it should be, line by line; "" is a separator and the first entry is the
        // task's id.
        QStringList expected = {id, "", "复制订单号", "查看子任务", "打开结果文件夹", ""};
        if (!c.confirm.isEmpty())
            expected << c.confirm;
        expected << "加机器" << c.pause << "" << c.sync << "修改下载路径"
                 << ""
                 << "设置备注"
                 << ""
                 << "克隆任务"
                 << "取消任务";
        QGuiApplication::clipboard()->clear();
        // Picking the id entry copies it, which the clipboard, emptied just before, shows below.
        run(task, id);
        ASSERT_FALSE(catcher.menus.isEmpty());
        EXPECT_EQ(catcher.menus.last(), expected) << c.status;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), id);

        // The record changes on the service while the menu is open: the
        // entries act on what they were built from.
        catcher.whileOpen = [&] { List({Render(record->task_id(), "u-1", kPicture)}); };
        fake.ClearCalls();
        run(task, c.pause);
        run(task, c.sync);
        ASSERT_TRUE(fake.WaitForCalls("PauseTask", 1, 30s));
        ASSERT_TRUE(fake.WaitForCalls("PauseSyncDownload", 1, 30s));
        ASSERT_TRUE(BoxesGone());
        // The request asks for the opposite of the state the menu was built from. For the paused
        // task that is false, although the record listed meanwhile is not paused.
        EXPECT_EQ(fake.Calls("PauseTask").at(0).As<bs::PauseTaskReq>().pause(), !c.paused);
        EXPECT_EQ(fake.Calls("PauseSyncDownload").at(0).As<bs::PauseSyncDownloadReq>().pause(), c.download != 2);
        if (!c.confirm.isEmpty()) {
            // Still sends the confirmation, although the task listed while the menu is open no
            // longer waits for one.
            run(task, c.confirm);
            ASSERT_TRUE(fake.WaitForCalls("ConfirmTestFrame", 1, 30s));
            ASSERT_TRUE(BoxesGone());
            EXPECT_EQ(fake.Calls("ConfirmTestFrame").at(0).As<bs::ConfirmTestFrameReq>().task_id(), record->task_id());
        }
    }
    // "查看子任务" opens the frame page at the task.
    catcher.whileOpen = {};
    List({Render("m-40", "u-1", kPicture)});
    run(page->Rows().first()->render, "查看子任务");
    EXPECT_EQ(Stack(), 2);
}

TEST_F(UnderwayPage, DeletingThePageWhileItsMenuRunsEndsTheMenu)
{
    List({Render("t-1", "u-1")});
    page->show();
    const auto task = page->Rows().first()->render;
    // Becomes null when the menu is destroyed, which is what the last check relies on.
    QPointer<QWidget> shown;
    TestKit::ModalDriver driver;
    driver.OnShown("QMenu", [&](QWidget* window) {
        shown = window;
        // Destroys the page from inside the menu's own event loop. The code after the menu must
        // then not touch the page any more.
        page.reset();
    });
    emit Controller::Instance()->SglUnderwayContextMenuRequest(task);
    // Reaching this line already shows that the menu's loop ended; the count shows that the menu
    // had really opened.
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_FALSE(page);
    EXPECT_TRUE(shown.isNull());
}

TEST_F(UnderwayPage, ShowsUploadsInTheirStatesAndAnExpandedGroup)
{
    Settings::Instance()->Set(Controller::ModuleKey(), "underway_fold", "1");
    page = std::make_unique<WgtVendrelUnderway>();
    page->resize(1400, 520);
    // All three uploads begin as failed ones: their work is over, so nothing overwrites the fields
    // set below. Those are changed under the upload's lock.
    const auto failed = FailedUpload("failed");
    {
        auto lock = failed->Lock();
        failed->sceneName = "failed.max";
    }
    const auto paused = FailedUpload("paused");
    {
        auto lock = paused->Lock();
        paused->sceneName = "paused.max";
        // Status 5 is an upload on its way; with stopped set it counts as paused.
        paused->status = 5;
        paused->stopped = true;
    }
    const auto running = FailedUpload("running");
    {
        auto lock = running->Lock();
        running->sceneName = "running.max";
        running->status = 5;
        // The share shown is this field and is not worked out from the sizes, which would give a
        // sixth: half a gigabyte of three.
        running->percent = 42;
        // The LL matters: 3 shifted by 30 is 3221225472, more than a 32-bit int can hold.
        running->totalSize = 3LL << 30;
        running->doneSize = 1LL << 29;
        running->speedText = "3.20MB/s";
    }
    auto pausedTask = Render("p-1", "u-p");
    pausedTask->set_pause_time(100);
    pausedTask->set_remark("<b>加急</b>");
    List({Render("g-1", "u-g"), Render("g-2", "u-g", kTestFrameWait), pausedTask});
    // Three uploads fill rows 0 to 2, so row 3 is the group.
    page->SlotTableDoubleClicked(3);
    // The uploads were changed behind the page's back. The signal tells it to show them again, and
    // the events are run so that the update is done before the checks.
    emit Controller::Instance()->SglUploadTaskUpdated();
    QCoreApplication::processEvents();
    ASSERT_EQ(Ids(), QStringList({running->taskId, paused->taskId, failed->taskId, "u-g", "g-1", "g-2", "p-1"}));

    auto* pausedStatus = CellAt<WgtVendrelUnderway::StatusWidget>(1, 11);
    EXPECT_EQ(pausedStatus->Text(), "已暂停");
    EXPECT_EQ(pausedStatus->Color(), QColor("#FDDB60"));
    // The banner is for paused tasks of the service, as in row 6; a paused upload says so in its
    // text alone.
    EXPECT_FALSE(pausedStatus->BannerShown());
    EXPECT_EQ(CellAt<WgtVendrelUnderway::StatusWidget>(2, 11)->Text(), "上传失败");
    EXPECT_TRUE(CellAt<WgtVendrelUnderway::StatusWidget>(6, 11)->BannerShown());
    // The remark and the scene name stay text.
    EXPECT_EQ(CellAt<QTextEdit>(6, 2)->toPlainText(), "[<b>加急</b>]\np-1.max");
    // An upload has no value for this column and shows a red dash made with markup; a task shows a
    // number.
    EXPECT_EQ(CellAt<QLabel>(2, 10)->text(), "<font color='#FF0000'>-</font>");
    EXPECT_EQ(CellAt<QLabel>(6, 10)->text(), "0");

    StyleController::Register(page.get(), ":/StyleSheet/Vendrel.qss");
    StyleController::Init();
    page->show();
    const QImage shot = TestKit::Screenshot(page.get(), "vendrel_underway");
    EXPECT_EQ(shot.size(), page->size());
    // The share beside each bar ("42%" of the upload, "100%" of the group's
    // tasks) is whole: as wide and as high as its text, clear of its bar,
    // inside its cell.
    int shares = 0;
    for (auto* cell : page->findChildren<WgtVendrelUnderwayProgress*>()) {
        auto* share = cell->findChild<QLabel*>("labProgress");
        if (!share->isVisible())
            continue;
        ++shares;
        auto* bar = cell->findChild<QWidget*>("progressBar");
        // Both rectangles are brought into the coordinates of the cell, as label and bar may have
        // different parents.
        const QRect text = QRect(share->mapTo(cell, QPoint()), share->size());
        const QRect drawn = QRect(bar->mapTo(cell, QPoint()), bar->size());
        const QString what = share->text();
        EXPECT_GE(share->width(), share->fontMetrics().horizontalAdvance(what)) << what.toStdString();
        EXPECT_GE(share->height(), share->fontMetrics().height()) << what.toStdString();
        // right() is the last column inside the bar, so being greater means the two do not
        // overlap.
        EXPECT_GT(text.left(), drawn.right()) << what.toStdString();
        EXPECT_TRUE(cell->rect().contains(text)) << what.toStdString();
    }
    // Also makes sure that the loop has checked something and did not pass over all the cells as
    // hidden.
    EXPECT_EQ(shares, 3);
    // The buttons in the rows: confirm the test frames, show the error.
    PagesTest::ExpectTopColour(shot, page.get(), "btnContinue", PagesTest::Sheet::kBrand);
    PagesTest::ExpectTopColour(shot, page.get(), "btnShowError", QColor("#f24245"));
}

// A scene name longer than its column shows one line cut with "…"; the
// whole name is the tool tip the table shows over the cell, which lets the
// mouse through to its row.
TEST_F(UnderwayPage, ALongSceneNameIsCutWithItsWholeNameInTheToolTip)
{
    const QString name = QStringLiteral("一个很长很长的场景文件名_最终版_第三次修改_灯光调整.max");
    auto longer = Render("t-1", "u-x");
    longer->set_scene_name(name.toStdString());
    List({longer, Render("t-2", "u-y")});
    page->show();
    auto* cut = CellAt<SceneNameText>(0, 2);
    ASSERT_NE(cut, nullptr);
    // The text is cut once the column has its width, after the page is shown, so the sign U+2026
    // at its end is waited for.
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return cut->toPlainText().endsWith(QChar(0x2026)); }))
        << cut->toPlainText().toStdString();
    EXPECT_EQ(cut->toolTip(), name);
    // The first line is kept for the remark and is empty here. A name that fits gets no tool tip.
    EXPECT_EQ(CellAt<SceneNameText>(1, 2)->toPlainText(), "\nt-2.max");
    EXPECT_TRUE(CellAt<SceneNameText>(1, 2)->toolTip().isEmpty());

    QWidget* viewport = page->TaskTable()->viewport();
    // The middle of the cell in the viewport's coordinates. The event goes to the viewport,
    // because that is where it arrives when the cell lets the mouse through.
    const QPoint at = cut->geometry().center();
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &help);
    EXPECT_EQ(QToolTip::text(), name);
}

TEST_F(UnderwayPage, ALongCameraNameIsCutWithItsWholeNameInTheToolTip)
{
    const QString name = QStringLiteral("VRayPhysicalCamera_Living_Room_Final_02");
    auto longer = Render("t-1", "u-x");
    longer->set_camera_name(name.toStdString());
    List({longer, Render("t-2", "u-y")});
    page->show();
    auto* cut = CellAt<WgtVendrelUnderway::CameraNameLabel>(0, 3);
    ASSERT_NE(cut, nullptr);
    // As with the scene name, the cut depends on the width the column has after the page is shown.
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return cut->text().endsWith(QChar(0x2026)); })) << cut->text().toStdString();
    // The indent survives the cut and counts towards the width checked next, while the tool tip
    // has the name without it.
    EXPECT_TRUE(cut->text().startsWith("   VRay"));
    EXPECT_LE(cut->fontMetrics().horizontalAdvance(cut->text()), cut->width());
    EXPECT_EQ(cut->toolTip(), name);
    EXPECT_EQ(CellAt<WgtVendrelUnderway::CameraNameLabel>(1, 3)->text(), "   Camera01");
    EXPECT_TRUE(CellAt<WgtVendrelUnderway::CameraNameLabel>(1, 3)->toolTip().isEmpty());
}

} // namespace
