// The completed page inside the running module, against the fake service:
// the order box, folding, search, app type and paging, the cells, batch
// delete, the frame page, the row menu and operate cell, and the notice of
// newly completed tasks.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>

#include <Utils/OperateButton.h>
#include <Utils/Pager.h>
#include <Utils/QueryLineEdit.h>
#include <Utils/Settings.h>

#include "Common/VendrelTiming.h"
#include "Controller/Controller.h"
#include "Main/TestRoots.h"
#include "TaskPagesTestKit.h"
#include "WgtVendrel.h"
#include "TaskLists/WgtVendrelCompleted.h"
#include "TaskLists/WgtVendrelCompletedRealConsume.h"
#include "WgtVendrelMain.h"
#include "WgtVendrelNotify.h"
#include "TaskLists/WgtVendrelTaskSlave.h"
#include "TaskLists/WgtVendrelTaskSlaveMaster.h"
#include "TaskLists/WgtVendrelUnderway.h"

namespace {

using namespace std::chrono_literals;
using namespace TaskPagesTest;
using Kind = MessageBoxSink::Kind;
using Info = bs::SyncAssetResp_TaskAsset_TaskInfo;

// Counted with the check-box column 0 and the arrow column 1 included.
constexpr int kOperateColumn = 11;

// Runs the tests on the completed page that belongs to the module, not on a page of their own. The
// accessors look their widgets up by object name on each call, so they hold no pointers between
// steps.
class CompletedPage : public TaskPagesTest::TaskPagesTest {
protected:
    void SetUp() override
    {
        // The module's page outlives each test, so folding, search text, page size and page number
        // are put back to known values. The base SetUp goes first because it brings up the module.
        TaskPagesTest::SetUp();
        Fold()->setChecked(false);
        Query()->clear();
        Pages()->SetPageSize(10);
        Pages()->GoTo(1);
    }

    WgtVendrelCompleted* Page() { return Module()->findChild<WgtVendrelCompleted*>("wgtCompleted"); }
    WgtVendrelCompleted::Table* Table() { return Page()->TaskTable(); }
    QCheckBox* Fold() { return Page()->findChild<QCheckBox*>("cbFold"); }
    // The page's own, not those of its frame page.
    QWidget* TaskView() { return Page()->findChild<QWidget*>("wgtTask"); }
    QueryLineEdit* Query() { return TaskView()->findChild<QueryLineEdit*>("leQuery"); }
    Pager* Pages() { return TaskView()->findChild<Pager*>("wgtPager"); }
    // As the tests below show, 0 is the empty page, 1 the task list and 2 the frame page of one
    // task.
    int Stack() { return Page()->findChild<QStackedWidget*>("stackedWidget")->currentIndex(); }

    // Feeds the list straight into the controller's signal, so a test controls its contents and
    // order without a sync.
    static void Show(const Records& records) { emit Controller::Instance()->SglCompletedTaskChanged(records); }

    // The module on its main page with this page shown.
    void ShowPage()
    {
        // Right-clicks and visualRect need a page that is laid out, so the tests that use
        // positions call this first.
        Module()->setCurrentIndex(1);
        Module()->findChild<WgtVendrelMain*>()->findChild<QStackedWidget*>("stackedWidget")->setCurrentIndex(1);
        QApplication::processEvents();
    }

    QStringList Ids()
    {
        QStringList ids;
        for (int r = 0; r < Table()->rowCount(); ++r)
            ids << Table()->Row(r)->GetTaskId();
        return ids;
    }

    QString Line(int row, int column) { return qobject_cast<QLineEdit*>(Table()->cellWidget(row, column))->text(); }
    // A row without a box has no widget in column 0 at all, not a hidden one.
    bool HasBox(int row) { return Table()->cellWidget(row, 0) != nullptr; }
    QCheckBox* Box(int row) { return qobject_cast<QCheckBox*>(Table()->cellWidget(row, 0)); }
    bool OperateShown(int row)
    {
        // isHidden tells whether the widget itself was hidden. isVisible would also be false
        // whenever the page is not on screen, as in the tests that skip ShowPage.
        return !Table()->cellWidget(row, kOperateColumn)->findChild<QWidget*>("wgtBackground")->isHidden();
    }

    void RightClick(QWidget* widget, const QPoint& pos)
    {
        // Sent directly and not posted, so the menu has been handled when this returns.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
        QApplication::sendEvent(widget, &event);
    }
};

// Three tasks of upload "u1" around two lone ones.
Records Submission()
{
    // Three such parts add up to 30 frames, 15 succeeded, 300 seconds of rendering and a
    // consumption of 3, the sums expected of the folded group.
    const auto part = [](Info& t) {
        t.set_number_of_total(10);
        t.set_number_of_succeed(5);
        t.set_number_of_failure(1);
        t.set_render_duration(100);
        t.mutable_consume()->set_virtual_(1);
    };
    return {Task("A1", "u1", part), Task("B"), Task("A2", "u1", part), Task("A3", "u1", part), Task("C")};
}

TEST_F(CompletedPage, FoldGroupsSumsSpansAndCarriesExpansionAndChecks)
{
    Show(Submission());
    EXPECT_EQ(Ids(), QStringList({"A1", "B", "A2", "A3", "C"}));
    Fold()->setChecked(true);
    EXPECT_EQ(Settings::Instance()->Get("Vendrel", "completed_fold"), "1");
    // The group stands where its first task stood. B, which lay between A1 and A2, comes after it.
    ASSERT_EQ(Ids(), QStringList({"u1", "B", "C"}));
    EXPECT_FALSE(Table()->isColumnHidden(1));
    EXPECT_EQ(Line(0, 3), "   共3个任务");
    // 3 tasks of 10 frames each. The duration below is 3 times 100 s, so 300 s or 5 minutes.
    EXPECT_EQ(Line(0, 4), "   共30帧");
    EXPECT_EQ(Line(1, 3), "   Cam");
    auto* stats = Table()->cellWidget(0, 5);
    EXPECT_EQ(stats->findChild<QLabel*>("labSucceed")->text(), "15");
    EXPECT_EQ(qobject_cast<QLabel*>(Table()->cellWidget(0, 8))->text(), "0时5分0秒");
    EXPECT_EQ(qobject_cast<QLabel*>(Table()->cellWidget(0, 9))->text(), "3.000");
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(HasBox(r)) << r;
    // A group needs the arrow column for its button. A lone task has no arrow, so its cell in
    // column 1 stretches over columns 1 and 2.
    EXPECT_EQ(Table()->columnSpan(0, 1), 1);
    EXPECT_EQ(Table()->columnSpan(1, 1), 2);
    // The operate cell belongs to single tasks, so it is hidden on the group row and shown on lone
    // tasks and on opened members.
    EXPECT_FALSE(OperateShown(0));
    EXPECT_TRUE(OperateShown(1));

    // Opened by a double-click: members below without boxes, their camera
    // cell over the scene column, the scene cell empty.
    Page()->SlotTableDoubleClicked(0);
    ASSERT_EQ(Ids(), QStringList({"u1", "A1", "A2", "A3", "B", "C"}));
    EXPECT_FALSE(HasBox(1));
    EXPECT_EQ(Table()->columnSpan(1, 2), 2);
    EXPECT_TRUE(qobject_cast<QTextEdit*>(Table()->cellWidget(1, 2))->toPlainText().isEmpty());
    EXPECT_TRUE(OperateShown(1));

    // A new list keeps the opened group and the checked row, by key.
    Box(4)->setChecked(true);
    EXPECT_FALSE(Page()->findChild<QToolButton*>("btnBatchDelete")->isHidden());
    Show(Submission());
    ASSERT_EQ(Ids(), QStringList({"u1", "A1", "A2", "A3", "B", "C"}));
    EXPECT_TRUE(Box(4)->isChecked());

    // The arrow closes it again.
    Table()->cellWidget(0, 1)->findChild<QToolButton*>("btnArrow")->click();
    ASSERT_EQ(Ids(), QStringList({"u1", "B", "C"}));
    EXPECT_TRUE(Box(1)->isChecked());

    // Every lone task: no arrow column.
    Show({Task("X"), Task("Y")});
    EXPECT_TRUE(Table()->isColumnHidden(1));
    EXPECT_EQ(Table()->columnSpan(0, 1), 2);

    // Fold off: plain rows, no arrow column, no spans, every row a box.
    Show(Submission());
    Page()->SlotTableDoubleClicked(0);
    Fold()->setChecked(false);
    EXPECT_EQ(Settings::Instance()->Get("Vendrel", "completed_fold"), "0");
    EXPECT_EQ(Ids(), QStringList({"A1", "B", "A2", "A3", "C"}));
    EXPECT_TRUE(Table()->isColumnHidden(1));
    for (int r = 0; r < 5; ++r) {
        EXPECT_TRUE(HasBox(r)) << r;
        EXPECT_EQ(Table()->columnSpan(r, 1), 1) << r;
        EXPECT_EQ(Table()->columnSpan(r, 2), 1) << r;
    }
}

TEST_F(CompletedPage, FoldOffGivesFormerMemberRowsTheirBoxesBack)
{
    // Three rows a page both ways: the table keeps its cells.
    Pages()->SetPageSize(3);
    Show(Submission());
    Fold()->setChecked(true);
    Page()->SlotTableDoubleClicked(0);
    ASSERT_EQ(Ids(), QStringList({"u1", "A1", "A2"}));
    ASSERT_FALSE(HasBox(1));
    Fold()->setChecked(false);
    ASSERT_EQ(Ids(), QStringList({"A1", "B", "A2"}));
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(HasBox(r)) << r;
    // Proves that a restored box is wired up again and not merely visible.
    Box(2)->setChecked(true);
    EXPECT_EQ(Table()->CheckedRows().size(), 1);
}

TEST_F(CompletedPage, BatchDeleteSendsEveryTaskOfACheckedGroup)
{
    Show(Submission());
    Fold()->setChecked(true);
    auto* button = Page()->findChild<QToolButton*>("btnBatchDelete");
    EXPECT_TRUE(button->isHidden());
    // Row 0 is the group of three and row 2 is C, which makes the 4 tasks the question names.
    Box(0)->setChecked(true);
    Box(2)->setChecked(true);
    EXPECT_FALSE(button->isHidden());
    // Declined first: the single call counted further down shows that this click sent nothing.
    sink->AnswerQuestion(false);
    button->click();
    EXPECT_EQ(sink->Shown(Kind::Question).last().text,
              "已删除的任务将会移动到(已删除)选项卡, 您确定需要删除共4个任务吗？");
    sink->AnswerQuestion(true);
    button->click();
    ASSERT_TRUE(fake.WaitForCalls("DeleteTask", 1, 30s));
    // The wait box stays up until the reply has been handled, so its end marks a point where the
    // counts no longer change.
    ASSERT_TRUE(BoxesGone());
    EXPECT_EQ(fake.CallCount("DeleteTask"), 1u);
    const auto request = fake.Calls("DeleteTask").at(0).As<bs::DeleteTaskReq>();
    QStringList ids;
    for (const auto& id : request.task_list())
        ids << QString::fromStdString(id);
    // The group is expanded into its tasks in list order, and the unchecked B is left out.
    EXPECT_EQ(ids, QStringList({"A1", "A2", "A3", "C"}));
}

TEST_F(CompletedPage, SearchAppTypeAndPaging)
{
    const auto withRemark = [](Info& t) { t.set_remark("note"); };
    const auto blender = [](Info& t) { t.set_app_type(pb::APP_TYPE_BLD); };
    // One group of two, one task found by its remark and one of another app type, so each filter
    // picks out a different row.
    Show({Task("scA-1", "u1"), Task("scA-2", "u1"), Task("x", "", withRemark), Task("b", "", blender)});
    const struct {
        bool fold;
        QString query;
        QStringList ids;
    } cases[] = {
        {false, "  scA-2 ", {"scA-2"}}, {false, "SCA", {}},           {false, " note", {"x"}}, {true, "scA-2", {}},
        {true, "scA-1", {"u1"}},        {true, "", {"u1", "x", "b"}},
    };
    for (const auto& c : cases) {
        Fold()->setChecked(c.fold);
        Query()->setText(c.query);
        EXPECT_EQ(Ids(), c.ids) << c.query.toStdString() << " fold " << c.fold;
        // A search without hits stays on the list page. The empty page is for a list that has no
        // tasks to begin with.
        EXPECT_EQ(Stack(), 1);
    }
    Query()->clear();
    Controller::Instance()->SetAppType(pb::APP_TYPE_BLD);
    EXPECT_EQ(Ids(), QStringList({"b"}));
    // -1 lifts the filter, otherwise the lists below would be filtered as well.
    Controller::Instance()->SetAppType(-1);

    Fold()->setChecked(false);
    // 25 tasks at 10 a page make pages of 10, 10 and 5, so the third starts at p20.
    Show(Tasks("p", 25));
    EXPECT_EQ(Pages()->GetData().pageCount, 3);
    EXPECT_EQ(Pages()->GetData().totalCount, 25);
    Pages()->GoTo(3);
    EXPECT_EQ(Ids(), QStringList({"p20", "p21", "p22", "p23", "p24"}));
    // Sent while page 3 is open. Eight tasks fill only one page, so the pager has to fall back to
    // page 1 or the table would be empty.
    Show(Tasks("q", 8));
    EXPECT_EQ(Pages()->GetData().currentPage, 1);
    EXPECT_EQ(Pages()->GetData().pageCount, 1);
    EXPECT_EQ(Table()->rowCount(), 8);
}

TEST_F(CompletedPage, CellTextsAndConsumptionColumns)
{
    const struct {
        int failed;
        QString text;
        Qt::TextFormat format;
    } failures[] = {{0, " 0", Qt::PlainText}, {4, "<font color='#FF0000'>&nbsp;4</font>", Qt::RichText}};
    WgtVendrelCompleted::WgtFrameStatistics stats;
    for (const auto& c : failures) {
        stats.SetData(Model::TaskRender::NewTask(Task("f", "", [&c](Info& t) { t.set_number_of_failure(c.failed); })));
        const auto labels = stats.findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 2);
        // The second label is the failure count; the first shows the succeeded frames.
        EXPECT_EQ(labels[1]->text(), c.text);
        EXPECT_EQ(labels[1]->textFormat(), c.format);
    }
    const struct {
        Fill fill;
        QString duration;
        QString consume;
    } amounts[] = {{[](Info& t) {
                        t.set_render_duration(3725);
                        t.mutable_consume()->set_virtual_(1.5f);
                    },
                    "1时2分5秒", "1.500"},
                   {[](Info&) {}, "-", "-"}};
    WgtVendrelCompleted::RenderDurationLabel duration;
    WgtVendrelCompleted::VirtualConsumeLabel consume;
    for (const auto& c : amounts) {
        const auto row = Model::TaskRender::NewTask(Task("t", "", c.fill));
        duration.SetData(row);
        consume.SetData(row);
        EXPECT_EQ(duration.text(), c.duration);
        EXPECT_EQ(consume.text(), c.consume);
    }

    // Remark and scene name are shown as text, never as markup.
    WgtVendrelCompleted::SceneNameLabel scene;
    scene.SetData(Model::TaskRender::NewTask(Task("t", "", [](Info& t) {
        t.set_remark("<b>r</b>");
        t.set_scene_name("a&<i>b</i>.max");
    })));
    EXPECT_EQ(scene.toPlainText(), "[<b>r</b>]\na&<i>b</i>.max");
    // The colour is part of the formatting and would be lost in plain text. Letter case is ignored
    // because Qt writes colour names in lower case.
    EXPECT_TRUE(scene.toHtml().contains("#1faf67", Qt::CaseInsensitive));
    scene.SetData(Model::TaskRender::NewTask(Task("t", "", [](Info& t) { t.set_scene_name("<b>s</b>"); })));
    // Without a remark the first line stays empty, brackets included, and the scene name keeps its
    // place on the second line.
    EXPECT_EQ(scene.toPlainText(), "\n<b>s</b>");

    WgtVendrelCompletedRealConsume real;
    real.SetData(Model::TaskRender::NewTask(Task("t", "", [](Info& t) {
        t.mutable_consume()->set_real(8.5f);
        t.mutable_consume()->set_original(10);
    })));
    EXPECT_FLOAT_EQ(real.real, 8.5f);
    EXPECT_FLOAT_EQ(real.original, 10);

    Show({Task("t")});
    EXPECT_FALSE(Table()->isColumnHidden(9));
    EXPECT_TRUE(Table()->isColumnHidden(10));
    Controller::Instance()->SetShowRealConsume(true);
    // The two consumption columns swap: one of them is shown at a time, and the flag decides
    // which.
    EXPECT_TRUE(Table()->isColumnHidden(9));
    EXPECT_FALSE(Table()->isColumnHidden(10));
}

TEST_F(CompletedPage, OrderBoxStoresItsChoiceAndStartsFromTheStoredValue)
{
    const struct {
        int stored;
        int index;
    } cases[] = {{10, 1}, {20, 0}, {0, 0}};
    for (const auto& c : cases) {
        Controller::Instance()->SetTaskOrderBy(c.stored);
        // Made after the value is set, so it records only what building the page emits, which has
        // to be nothing.
        QSignalSpy changed(Controller::Instance(), &Controller::SglTaskOrderByChanged);
        WgtVendrelCompleted page;
        auto* order = page.findChild<QComboBox*>("cbOrder");
        ASSERT_EQ(order->count(), 2);
        EXPECT_EQ(order->itemText(0), "按完成时间排序");
        EXPECT_EQ(order->itemData(0).toInt(), 20);
        EXPECT_EQ(order->itemText(1), "按提交时间排序");
        EXPECT_EQ(order->itemData(1).toInt(), 10);
        EXPECT_EQ(order->currentIndex(), c.index) << c.stored;
        EXPECT_TRUE(changed.isEmpty());
        EXPECT_EQ(Controller::Instance()->GetTaskOrderBy(), c.stored);
    }
    // The stored value is still 0 from the last case, so this page starts on entry 0. Choosing 1
    // and then 0 are then both real changes; Qt reports nothing when the same index is set again.
    WgtVendrelCompleted page;
    auto* order = page.findChild<QComboBox*>("cbOrder");
    order->setCurrentIndex(1);
    EXPECT_EQ(Settings::Instance()->Get("Vendrel", "TaskOrderBy"), "10");
    order->setCurrentIndex(0);
    EXPECT_EQ(Settings::Instance()->Get("Vendrel", "TaskOrderBy"), "20");
    EXPECT_EQ(Controller::Instance()->GetTaskOrderBy(), 20);
}

TEST_F(CompletedPage, DoubleClickOpensTheFramesAndAnEmptyListShowsTheEmptyPage)
{
    Show(Submission());
    EXPECT_EQ(Stack(), 1);
    auto* frames = Page()->findChild<WgtVendrelTaskSlave*>("wgtTaskSlave");
    ASSERT_NE(frames, nullptr);
    // Folding is off, so row 1 is the lone task B and a double-click opens its frames instead of a
    // group.
    Page()->SlotTableDoubleClicked(1);
    EXPECT_EQ(Stack(), 2);
    ASSERT_TRUE(frames->CurrentTask());
    EXPECT_EQ(frames->CurrentTask()->GetTaskId(), "B");
    // The frame page offers the whole list of five and not just the task that was opened.
    EXPECT_EQ(frames->Masters()->Rows().size(), 5);
    frames->SlotBtnReturn();
    EXPECT_EQ(Stack(), 1);

    // The list runs empty while a frame page is open. The empty page has to win, and when tasks
    // return the user lands on the list and not on the old frames.
    Page()->SlotTableDoubleClicked(0);
    EXPECT_EQ(Stack(), 2);
    Show({});
    EXPECT_EQ(Stack(), 0);
    EXPECT_EQ(Table()->rowCount(), 0);
    EXPECT_EQ(Page()->findChild<QLabel*>("labEmptyText")->text(), "当前任务卡没有相关任务......");
    Show(Submission());
    EXPECT_EQ(Stack(), 1);
    // Opening a task starts requests. They are waited for so that a late reply does not reach the
    // steps that follow.
    ASSERT_TRUE(VendrelTest::WaitFor([frames] { return frames->PendingRequests() == 0; }));

    // Signing out leaves the frame page: the next account starts on the list.
    Page()->SlotTableDoubleClicked(0);
    EXPECT_EQ(Stack(), 2);
    ASSERT_TRUE(VendrelTest::WaitFor([frames] { return frames->PendingRequests() == 0; }));
    emit Controller::Instance()->SglLogout();
    EXPECT_EQ(Stack(), 1);
}

// Joins title and text into one string per box, so a test can compare texts and their order in one
// expectation.
std::vector<std::string> Texts(const QList<MessageBoxSink::Box>& boxes)
{
    std::vector<std::string> texts;
    for (const auto& box : boxes)
        texts.push_back((box.title + "|" + box.text).toStdString());
    return texts;
}

// Pausing and remarks go out as one request for each of the three tasks, in list order. Deleting
// is the exception: one request that lists all three ids.
TEST_F(CompletedPage, GroupMenuEntriesSendOneRequestPerTask)
{
    Show(Submission());
    Fold()->setChecked(true);
    ShowPage();
    MenuCatcher catcher;
    // A real right-click checks the way from the mouse to the menu once. The later steps emit the
    // controller's signal for the same row instead.
    RightClick(Table()->viewport(), Table()->visualRect(Table()->model()->index(0, 3)).center());
    ASSERT_EQ(catcher.menus.size(), 1);
    // Empty strings are the separators, whose actions have no text.
    EXPECT_EQ(catcher.menus[0], QStringList({"暂停下载", "开始下载", "", "设置备注", "", "删除任务"}));

    const auto run = [&](const QString& pick) {
        // Set before the request, because the catcher looks for the entry while the menu is being
        // handled.
        catcher.pick = pick;
        emit Controller::Instance()->SglCompletedContextMenuRequest(Table()->Row(0));
    };
    for (const bool pause : {true, false}) {
        // Calls are read from index 0 below, so those of the previous round have to go first.
        fake.ClearCalls();
        run(pause ? "暂停下载" : "开始下载");
        ASSERT_TRUE(fake.WaitForCalls("PauseSyncDownload", 3, 30s));
        ASSERT_TRUE(BoxesGone());
        for (int i = 0; i < 3; ++i) {
            const auto request = fake.Calls("PauseSyncDownload").at(i).As<bs::PauseSyncDownloadReq>();
            EXPECT_EQ(request.task_id(), "A" + std::to_string(i + 1));
            EXPECT_EQ(request.pause(), pause);
        }
    }
    fake.ClearCalls();
    // No value means the input was cancelled. Three calls in total, all from the second run, show
    // that the cancelled one sent none.
    sink->AnswerInput(std::nullopt);
    run("设置备注");
    sink->AnswerInput(QString("加急"));
    run("设置备注");
    ASSERT_TRUE(fake.WaitForCalls("UpdateTaskRemark", 3, 30s));
    ASSERT_TRUE(BoxesGone());
    EXPECT_EQ(fake.CallCount("UpdateTaskRemark"), 3u);
    EXPECT_EQ(fake.Calls("UpdateTaskRemark").at(2).As<bs::UpdateTaskRemarkReq>().remark(), "加急");
    const auto input = sink->Shown(Kind::Input).last();
    EXPECT_EQ(input.title, "设置备注");
    EXPECT_EQ(input.text, "请输入备注");

    // Again declined and then accepted, so the one call counted below belongs to the second run.
    sink->AnswerQuestion(false);
    run("删除任务");
    sink->AnswerQuestion(true);
    run("删除任务");
    ASSERT_TRUE(fake.WaitForCalls("DeleteTask", 1, 30s));
    ASSERT_TRUE(BoxesGone());
    EXPECT_EQ(fake.CallCount("DeleteTask"), 1u);
    EXPECT_EQ(fake.Calls("DeleteTask").at(0).As<bs::DeleteTaskReq>().task_list_size(), 3);
    EXPECT_EQ(sink->Shown(Kind::Question).last().text,
              "已删除的任务将会移动到(已删除)选项卡, 您确定需要删除共3个任务吗？");
}

TEST_F(CompletedPage, TaskMenuEntriesFollowTheDownloadAndTheFailures)
{
    const QStringList head = {"T", "", "复制订单号", "查看子任务", "打开结果文件夹", ""};
    const QStringList tail = {"复制整包下载链接", "", "克隆任务", "", "设置备注", "", "删除任务"};
    // A task with failed frames gets two more entries, to copy the failed range and to submit it
    // again.
    const QStringList failedTail = {"复制整包下载链接", "", "复制失败帧范围", "重提失败帧", "克隆任务", "",
                                    "设置备注",         "", "删除任务"};
    const struct {
        int downloaded, total, status, failures;
        QStringList middle;
        QStringList end;
    } cases[] = {
        {3, 10, 2, 0, {"继续下载", "修改下载路径"}, tail},
        {3, 10, 1, 2, {"暂停下载", "修改下载路径"}, failedTail},
        {10, 10, 1, 0, {}, tail},
        {0, 0, 0, 0, {}, tail},
    };
    for (const auto& c : cases) {
        const auto row = Model::TaskRender::NewTask(Task("T", "", [&c](Info& t) {
            t.mutable_sync_download()->set_downloaded(c.downloaded);
            t.mutable_sync_download()->set_total(c.total);
            t.mutable_sync_download()->set_status(static_cast<pb::SyncDownloadStatus>(c.status));
            t.set_number_of_failure(c.failures);
        }));
        // The caller owns the menu that is returned, so it is held in a pointer that deletes it
        // after each case.
        std::unique_ptr<QMenu> menu(Page()->BuildContextMenu(row));
        ASSERT_TRUE(menu);
        EXPECT_EQ(ActionTexts(*menu), head + c.middle + c.end) << c.downloaded << "/" << c.total;
        for (QAction* action : menu->actions())
            EXPECT_TRUE(action->isEnabled());
    }
}

TEST_F(CompletedPage, TaskMenuEntriesReachTheService)
{
    const QString results = TestKit::TestRoot() + "/results";
    // Paused at 3 of 10 with two failed frames, the state in which both the resume entry and the
    // entries for failed frames are in the menu.
    const auto record = Task("T-0001", "", [&results](Info& t) {
        t.mutable_sync_download()->set_downloaded(3);
        t.mutable_sync_download()->set_total(10);
        t.mutable_sync_download()->set_status(pb::SYNC_DOWNLOAD_STATUS_PAUSED);
        t.set_number_of_failure(2);
        t.set_oss_service(pb::OSS_SERVICE_AL_ZJK);
        t.set_save_dir(results.toStdString());
    });
    const auto row = Model::TaskRender::NewTask(record);
    Show({record});
    // Builds a fresh menu for each choice and triggers the first entry with that text. A missing
    // entry is reported as a failure, since nothing would happen and a later check might pass by
    // chance.
    const auto choose = [this, &row](const QString& text) {
        std::unique_ptr<QMenu> menu(Page()->BuildContextMenu(row));
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action->trigger();
        ADD_FAILURE() << text.toStdString();
    };

    for (const QString& entry : {QString("T-0001"), QString("复制订单号")}) {
        // Both entries copy the same id, so without clearing, the second would pass on what the
        // first left behind.
        QGuiApplication::clipboard()->clear();
        choose(entry);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "T-0001");
    }

    // Chooses `entry` and waits for the `count`th call of `method`.
    const auto reach = [&](const QString& entry, const char* method, size_t count) {
        choose(entry);
        EXPECT_TRUE(fake.WaitForCalls(method, count, 30s)) << method;
        EXPECT_TRUE(BoxesGone());
        EXPECT_EQ(fake.CallCount(method), count) << method;
        const auto calls = fake.Calls(method);
        if (calls.empty())
            throw std::runtime_error(std::string("no call of ") + method);
        return calls.back();
    };
    EXPECT_FALSE(reach("继续下载", "PauseSyncDownload", 1).As<bs::PauseSyncDownloadReq>().pause());

    // An empty answer is a cancelled picker. The count of exactly one call after the second choice
    // shows that the first sent nothing.
    sink->AnswerPicker({});
    choose("修改下载路径");
    sink->AnswerPicker({results});
    EXPECT_EQ(reach("修改下载路径", "UpdateResultSaveDir", 1).As<bs::UpdateResultSaveDirReq>().save_dir(),
              results.toStdString());

    bs::FindTaskMasterResultResp link;
    link.mutable_basic()->set_ok(true);
    link.set_url("https://results.example/T-0001.zip");
    // Queued before the entry is chosen, so that the call it makes finds this reply.
    fake.Push("FindTaskMasterResult", link);
    EXPECT_EQ(reach("复制整包下载链接", "FindTaskMasterResult", 1).As<bs::FindTaskMasterResultReq>().oss_service(),
              pb::OSS_SERVICE_AL_ZJK);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://results.example/T-0001.zip");

    bs::FindFailedFrameRangeResp range;
    range.mutable_basic()->set_ok(true);
    range.set_frame_range("3-5");
    fake.Push("FindFailedFrameRange", range);
    reach("复制失败帧范围", "FindFailedFrameRange", 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "3-5");
    // No failed range: the editor is not opened.
    range.clear_frame_range();
    fake.Push("FindFailedFrameRange", range);
    reach("重提失败帧", "FindFailedFrameRange", 2);

    bs::FindTaskCloneConfigResp refused;
    refused.mutable_basic()->set_ok(false);
    refused.mutable_basic()->set_msg("不可克隆");
    fake.Set("FindTaskCloneConfig", refused);
    EXPECT_EQ(reach("克隆任务", "FindTaskCloneConfig", 1).As<bs::FindTaskCloneConfigReq>().task_id(), "T-0001");

    // An empty text that was confirmed is sent and clears the remark. A cancelled input, as in the
    // group test, sends nothing.
    sink->AnswerInput(QString());
    EXPECT_EQ(reach("设置备注", "UpdateTaskRemark", 1).As<bs::UpdateTaskRemarkReq>().remark(), "");
    sink->AnswerQuestion(true);
    EXPECT_EQ(reach("删除任务", "DeleteTask", 1).As<bs::DeleteTaskReq>().task_list(0), "T-0001");

    // The order follows the entries chosen above. Successful copies are announced through the same
    // kind of box as real errors.
    EXPECT_EQ(Texts(sink->Shown(Kind::Error)),
              std::vector<std::string>({"获取整包下载链接|任务结果下载链接复制成功，请在两小时内访问。",
                                        "复制失败帧范围|已复制到剪切板: 3-5", "错误|该任务没有失败帧",
                                        "查询任务克隆参数失败|不可克隆"}));

    // The result folder opens in the desktop shell.
    PagesTest::LinkCatcher files({"file"});
    // The folder is named after the camera with the task id in brackets, below the task's save
    // directory.
    const QString folder = results + "/Cam(T-0001)";
    QDir().mkpath(folder);
    choose("打开结果文件夹");
    ASSERT_EQ(files.urls.size(), 1);
    EXPECT_EQ(files.urls[0], QUrl::fromLocalFile(folder));

    choose("查看子任务");
    EXPECT_EQ(Stack(), 2);
}

TEST_F(CompletedPage, OperateCellAndRightClicksOpenTheMenuOfTheirRow)
{
    Show({Task("R0"), Task("R1"), Task("R2")});
    ShowPage();
    // Row 0 is made current so that it differs from the row clicked next. The menu must belong to
    // row 2, under the pointer, and leave the current row where it was.
    Table()->setCurrentCell(0, 3);
    MenuCatcher catcher;
    QWidget* operate = Table()->cellWidget(2, kOperateColumn);
    RightClick(operate, operate->rect().center());
    ASSERT_EQ(catcher.menus.size(), 1);
    EXPECT_EQ(catcher.menus[0].first(), "R2");
    EXPECT_EQ(Table()->currentRow(), 0);

    // Below the rows: no menu.
    RightClick(Table()->viewport(), QPoint(50, Table()->viewport()->height() - 5));
    EXPECT_EQ(catcher.menus.size(), 1);

    // "更多操作" opens the menu a right-click on the row opens.
    RightClick(Table()->viewport(), Table()->visualRect(Table()->model()->index(1, 3)).center());
    emit Table()->cellWidget(1, kOperateColumn)->findChild<OperateButton*>("btnMore")->SglClicked();
    // One menu from the operate cell, one from the right-click and one from the button. The last
    // two have to be equal entry by entry.
    ASSERT_EQ(catcher.menus.size(), 3);
    EXPECT_EQ(catcher.menus[1].first(), "R1");
    EXPECT_EQ(catcher.menus[2], catcher.menus[1]);

    // "克隆任务" from the cell and from the menu: the same request.
    bs::FindTaskCloneConfigResp refused;
    refused.mutable_basic()->set_ok(false);
    refused.mutable_basic()->set_msg("不可克隆");
    // The service refuses the clone, so both ways end in an error box that can be compared.
    fake.Set("FindTaskCloneConfig", refused);
    emit Table()->cellWidget(1, kOperateColumn)->findChild<OperateButton*>("btnClone")->SglClicked();
    ASSERT_TRUE(fake.WaitForCalls("FindTaskCloneConfig", 1, 30s));
    ASSERT_TRUE(BoxesGone());
    catcher.pick = "克隆任务";
    emit Controller::Instance()->SglCompletedContextMenuRequest(Table()->Row(1));
    // The count runs on from the button's call, so the menu's request is the second.
    ASSERT_TRUE(fake.WaitForCalls("FindTaskCloneConfig", 2, 30s));
    ASSERT_TRUE(BoxesGone());
    const auto calls = fake.Calls("FindTaskCloneConfig");
    EXPECT_EQ(calls.at(0).As<bs::FindTaskCloneConfigReq>().task_id(), "R1");
    EXPECT_EQ(calls.at(1).As<bs::FindTaskCloneConfigReq>().task_id(), "R1");
    const auto errors = sink->Shown(Kind::Error);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(Texts(errors)[0], Texts(errors)[1]);
}

TEST_F(CompletedPage, TaskCardOfACompletedTaskOpensThisMenuAlsoInTheUnderwayPage)
{
    MenuCatcher catcher;
    // A card with no page around it: its button reaches the completed page's menu through the
    // controller alone.
    WgtVendrelTaskSlaveMaster card;
    card.SetData(Model::TaskRender::NewTask(Task("card-1")));
    card.findChild<QToolButton*>("btnOperate")->click();
    ASSERT_EQ(catcher.menus.size(), 1);
    EXPECT_EQ(catcher.menus[0].first(), "card-1");

    // A task that completed while the underway page's frame page shows it.
    auto* underway = Module()->findChild<WgtVendrelUnderway*>("wgtUnderway");
    ASSERT_NE(underway, nullptr);
    // Listed as underway although its status is already completed; the card has to choose its menu
    // by the status and not by the page it is on.
    const Records list = {Task("card-2")};
    emit Controller::Instance()->SglUnderwayTaskChanged(list);
    underway->SlotShowSlave(Model::TaskRender::NewTask(list[0]));
    auto* frames = underway->findChild<WgtVendrelTaskSlave*>("wgtTaskSlave");
    const auto cards = frames->Masters()->ItemWidgets();
    ASSERT_EQ(cards.size(), 1);
    cards[0]->findChild<QToolButton*>("btnOperate")->click();
    ASSERT_EQ(catcher.menus.size(), 2);
    EXPECT_EQ(catcher.menus[1].first(), "card-2");
    // The underway page outlives this test as well and is left empty.
    emit Controller::Instance()->SglUnderwayTaskChanged({});
    ASSERT_TRUE(VendrelTest::WaitFor([frames] { return frames->PendingRequests() == 0; }));
}

// Adds the notices to the page tests: it switches them on in the settings and shortens their slide
// to 50 ms, so the tests do not sit through the animation.
class CompletedNotice : public CompletedPage {
protected:
    void SetUp() override
    {
        CompletedPage::SetUp();
        // Changes one value in a copy of the current timing, so the others keep what they were.
        VendrelTiming timing = VendrelTiming::Get();
        timing.notifySlide = std::chrono::milliseconds(50);
        VendrelTiming::Set(timing);
        Settings::Instance()->Set("Vendrel", "Notify", "true");
    }

    // The texts of the notices up now, which are closed.
    static QStringList TakeNotices()
    {
        // Notices are windows of their own and not children of the page, so they are looked for
        // among all widgets of the application. Closing each one means the next call returns only
        // what has appeared since.
        QStringList texts;
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* notify = qobject_cast<WgtVendrelNotify*>(widget);
            if (!notify || !notify->isVisible())
                continue;
            EXPECT_TRUE(notify->findChild<QLabel*>("labTitle")->text().startsWith("任务完成"));
            texts << notify->findChild<QLabel*>("labContent")->text();
            notify->close();
        }
        QApplication::processEvents();
        return texts;
    }
};

TEST_F(CompletedNotice, NewTasksOfTheSameUserAreAnnouncedOnce)
{
    // The first list of a newly signed-in user is only the starting point for comparison, so 20
    // completed tasks are not announced.
    Records list = Tasks("n", 20);
    Show(list);
    EXPECT_EQ(TakeNotices(), QStringList());
    EXPECT_EQ(Table()->rowCount(), 10);

    const auto fresh = [](const std::string& id, int succeeded, int failed) {
        return Task(id, "", [&](Info& t) {
            t.set_camera_name("Cam" + id);
            t.set_number_of_succeed(succeeded);
            t.set_number_of_failure(failed);
        });
    };
    Records later = list;
    later.prepend(fresh("new-2", 8, 0));
    // Insert position 3 puts new-1 among the old tasks, so finding it takes a comparison of ids
    // and not a look at the top of the list.
    later.insert(3, fresh("new-1", 4, 1));
    Show(later);
    // Both new tasks share one notice, in list order, with a blank line between them.
    EXPECT_EQ(TakeNotices(), QStringList({"场景：new-2.max\n相机：Camnew-2\n成功：8\n失败：0\n\n"
                                          "场景：new-1.max\n相机：Camnew-1\n成功：4\n失败：1"}));

    // Re-sorted: the same ids, nothing new.
    std::reverse(later.begin(), later.end());
    Show(later);
    EXPECT_EQ(TakeNotices(), QStringList());

    // A task that leaves and comes back is new again.
    Records without = later;
    // After the reversal the last record is new-2, once at the front. Removing it announces
    // nothing.
    without.removeLast();
    Show(without);
    EXPECT_EQ(TakeNotices(), QStringList());
    Show(later);
    // The comparison is with the list just before, not with every task ever seen, so new-2 counts
    // as new again.
    EXPECT_EQ(TakeNotices().size(), 1);

    // Another user: the first list announces nothing.
    SignIn(FreshUser());
    Records other = Tasks("o", 3);
    Show(other);
    EXPECT_EQ(TakeNotices(), QStringList());
}

TEST_F(CompletedPage, Screenshot)
{
    // Every figure is filled in, so the picture shows failures, duration, consumption and a
    // download at 40 of 100.
    const auto part = [](Info& t) {
        t.set_number_of_total(100);
        t.set_number_of_succeed(98);
        t.set_number_of_failure(2);
        t.set_render_duration(3725);
        t.mutable_consume()->set_virtual_(12.5f);
        t.mutable_sync_download()->set_downloaded(40);
        t.mutable_sync_download()->set_total(100);
        t.mutable_sync_download()->set_status(pb::SYNC_DOWNLOAD_STATUS_UNDERWAY);
    };
    Records list = {Task("sub-1", "up", part), Task("sub-2", "up", part), Task("lone", "", [&part](Info& t) {
                        part(t);
                        t.set_remark("客户备注");
                    })};
    Show(list);
    Fold()->setChecked(true);
    // Opens the group, so the picture has a group row, its members and a lone task with a remark
    // together.
    Page()->SlotTableDoubleClicked(0);
    ShowPage();
    const QImage shot = TestKit::Screenshot(Page(), "vendrel_completed");
    EXPECT_EQ(shot.size(), Page()->size());
    // The order box's frame and the pager's panel come from the sheet.
    PagesTest::ExpectTopColour(shot, Page(), "cbOrder", QColor("#E0E0E0"), 0);
    PagesTest::ExpectColourAt(shot, Page(), "wgtPager/wgtBackground", {4, 4}, PagesTest::Sheet::kBackground);
    // Switches folding off again, which also writes the stored setting back to "0".
    Fold()->setChecked(false);
}

} // namespace
