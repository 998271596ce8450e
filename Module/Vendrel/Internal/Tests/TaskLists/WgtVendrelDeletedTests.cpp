// The deleted page inside the running module: hidden check column, grouping
// and the double-click, the pager kept on its page, the operate cell's clone
// and copy, where the scene names stand in their cells, and a screenshot.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <Utils/OperateButton.h>
#include <Utils/Pager.h>
#include <Utils/Settings.h>
#include <Utils/ToolTip.h>

#include "Controller/Controller.h"
#include "TaskPagesTestKit.h"
#include "WgtVendrel.h"
#include "TaskLists/WgtVendrelDeleted.h"
#include "TaskLists/WgtVendrelDeletedOperate.h"
#include "WgtVendrelMain.h"

namespace {

using namespace std::chrono_literals;
using namespace TaskPagesTest;
using Kind = MessageBoxSink::Kind;
using Info = bs::SyncAssetResp_TaskAsset_TaskInfo;

// Shared fixture for the deleted page inside the running module. The accessors look their widgets
// up by object name on every call and keep no pointer, so renaming wgtDeleted, cbFold or wgtPager
// makes the lookup return null here.
class DeletedPage : public TaskPagesTest::TaskPagesTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the next lines already reach through Module()
        // to the page.
        TaskPagesTest::SetUp();
        // The fold choice is written to the settings, so each test starts by switching it off
        // rather than relying on what was stored before.
        Fold()->setChecked(false);
        // The expected page counts rest on ten tasks to a page: 45 tasks make five pages, 25 make
        // three.
        Pages()->SetPageSize(10);
        Pages()->GoTo(1);
    }

    WgtVendrelDeleted* Page() { return Module()->findChild<WgtVendrelDeleted*>("wgtDeleted"); }
    WgtVendrelDeleted::Table* Table() { return Page()->TaskTable(); }
    QCheckBox* Fold() { return Page()->findChild<QCheckBox*>("cbFold"); }
    Pager* Pages() { return Page()->findChild<Pager*>("wgtPager"); }
    // Feeds the list through the controller's signal, so a test can replace the page's tasks
    // without any server reply.
    static void Show(const Records& records) { emit Controller::Instance()->SglDeletedTaskChanged(records); }

    // Reads the rows from top to bottom as they now stand. A group row answers with its group
    // name, which is why "u" turns up among the task ids.
    QStringList Ids()
    {
        QStringList ids;
        for (int r = 0; r < Table()->rowCount(); ++r)
            ids << Table()->Row(r)->GetTaskId();
        return ids;
    }
};

// The list is const but its elements are pointers, so the status is set on the caller's own tasks
// and the returned list points to those same tasks.
Records Deleted(const Records& records)
{
    for (const auto& record : records)
        record->set_task_status(static_cast<pb::TaskMasterStatus>(kDeleted));
    return records;
}

TEST_F(DeletedPage, GroupsOnFoldAndTogglesOnDoubleClick)
{
    auto* stack = Page()->findChild<QStackedWidget*>("stackedWidget");
    Show({});
    EXPECT_EQ(stack->currentIndex(), 0);
    // E stands between the two tasks of group "u", so folding has to gather rows that are not
    // neighbours.
    Show(Deleted({Task("D1", "u"), Task("E"), Task("D2", "u")}));
    EXPECT_EQ(stack->currentIndex(), 1);
    EXPECT_TRUE(Table()->isColumnHidden(0));
    EXPECT_TRUE(Table()->isColumnHidden(1));
    EXPECT_EQ(Ids(), QStringList({"D1", "E", "D2"}));

    Fold()->setChecked(true);
    EXPECT_EQ(Settings::Instance()->Get("Vendrel", "deleted_fold"), "1");
    // The group takes the place of its first member, D1, and therefore comes before E.
    ASSERT_EQ(Ids(), QStringList({"u", "E"}));
    EXPECT_TRUE(Table()->isColumnHidden(0));
    EXPECT_FALSE(Table()->isColumnHidden(1));
    // E belongs to no group, so its row merges columns 1 and 2 while the group column is visible.
    EXPECT_EQ(Table()->columnSpan(1, 1), 2);
    auto* groupOperate = Table()->cellWidget(0, 10)->findChild<QWidget*>("wgtBackground");
    EXPECT_TRUE(groupOperate->isHidden());
    // Row 1 is the lone task E; a double-click there must leave the rows as they are.
    Page()->SlotTableDoubleClicked(1, 3);
    EXPECT_EQ(Ids(), QStringList({"u", "E"}));
    Page()->SlotTableDoubleClicked(0, 3);
    ASSERT_EQ(Ids(), QStringList({"u", "D1", "D2", "E"}));
    // An opened member row begins its span at column 2, one further right than a lone task's,
    // leaving column 1 separate.
    EXPECT_EQ(Table()->columnSpan(1, 2), 2);
    Page()->SlotTableDoubleClicked(0, 3);
    EXPECT_EQ(Ids(), QStringList({"u", "E"}));

    // Real consumption swaps columns 8 and 9.
    EXPECT_FALSE(Table()->isColumnHidden(8));
    EXPECT_TRUE(Table()->isColumnHidden(9));
    // The switch has to reach the table already on show; no new list is sent after it.
    Controller::Instance()->SetShowRealConsume(true);
    EXPECT_TRUE(Table()->isColumnHidden(8));
    EXPECT_FALSE(Table()->isColumnHidden(9));
}

TEST_F(DeletedPage, PagerStaysOnItsPageWhileItExists)
{
    Show(Deleted(Tasks("d", 45)));
    Pages()->GoTo(3);
    // The cases run in order, each starting from the page the one before left. From page 3, 25
    // tasks keep page 3; 15 leave two pages, so the pager falls back to 2; 45 keep it at 2 rather
    // than returning to 3; an empty list still counts as one page.
    const struct {
        int count;
        int page;
        int pages;
    } cases[] = {{25, 3, 3}, {15, 2, 2}, {45, 2, 5}, {0, 1, 1}};
    for (const auto& c : cases) {
        Show(Deleted(Tasks("d", c.count)));
        EXPECT_EQ(Pages()->GetData().currentPage, c.page) << c.count;
        EXPECT_EQ(Pages()->GetData().pageCount, c.pages) << c.count;
    }
    // Page 3 is the last page of 25 tasks. Growing to 45 must hold it there, not follow the new
    // last page.
    Show(Deleted(Tasks("d", 25)));
    Pages()->GoTo(3);
    Show(Deleted(Tasks("d", 45)));
    EXPECT_EQ(Pages()->GetData().currentPage, 3);
    EXPECT_EQ(Pages()->GetData().pageCount, 5);
}

TEST_F(DeletedPage, OperateCellClonesAndCopiesAndShowsItsButtonsAgain)
{
    WgtVendrelDeletedOperate cell;
    auto* buttons = cell.findChild<QWidget*>("wgtBackground");
    const auto group = Model::TaskRender::Group(
        {Model::TaskRender::NewTask(Task("G1", "g")), Model::TaskRender::NewTask(Task("G2", "g"))}, {});
    ASSERT_TRUE(group[0]->isGroup);
    // One cell gets first a group and then a task, so the buttons hidden for the group must be
    // brought back by the second SetData.
    cell.SetData(group[0]);
    EXPECT_TRUE(buttons->isHidden());
    cell.SetData(Model::TaskRender::NewTask(Task("task-9")));
    EXPECT_FALSE(buttons->isHidden());

    // Emptied first, so that text left from earlier cannot satisfy the check on the copied id.
    QGuiApplication::clipboard()->clear();
    emit cell.findChild<OperateButton*>("btnCopyOrder")->SglClicked();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "task-9");
    ASSERT_NE(ToolTip::Current(), nullptr);
    EXPECT_EQ(ToolTip::Current()->Text(), "已复制");

    bs::FindTaskCloneConfigResp refused;
    refused.mutable_basic()->set_ok(false);
    refused.mutable_basic()->set_msg("不可克隆");
    // The refusal has to be in place before the click that sends the request.
    fake.Set("FindTaskCloneConfig", refused);
    emit cell.findChild<OperateButton*>("btnClone")->SglClicked();
    ASSERT_TRUE(fake.WaitForCalls("FindTaskCloneConfig", 1, 30s));
    ASSERT_TRUE(BoxesGone());
    EXPECT_EQ(fake.Calls("FindTaskCloneConfig").at(0).As<bs::FindTaskCloneConfigReq>().task_id(), "task-9");
    const auto errors = sink->Shown(Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].title, "查询任务克隆参数失败");
}

// With the check-box column hidden the scene column stands at the table's
// left border: its texts begin where its title does, after the title's
// blanks, and sit in the middle of their row, with and without a remark.
TEST_F(DeletedPage, SceneNamesStartUnderTheirTitleInTheMiddleOfTheirRow)
{
    constexpr int kScene = 2;
    Show(Deleted({Task("plain"), Task("remarked", "", [](Info& t) { t.set_remark("旧任务"); })}));
    Module()->setCurrentIndex(1);
    Module()->findChild<WgtVendrelMain*>()->findChild<QStackedWidget*>("stackedWidget")->setCurrentIndex(2);
    const QImage shot = TestKit::Screenshot(Page(), "vendrel_deleted_scenes");
    ASSERT_FALSE(shot.isNull());
    ASSERT_EQ(Table()->rowCount(), 2);

    QHeaderView* header = Table()->horizontalHeader();
    QString title;
    QFont titleFont;
    QRect titleRect;
    // The header is held as a plain QHeaderView, so its own methods are called by name. If this
    // call fails, the title stays empty and the check on words stops the test.
    QMetaObject::invokeMethod(header, "SectionTitle", Q_RETURN_ARG(QString, title), Q_ARG(int, kScene));
    QMetaObject::invokeMethod(header, "SectionTitleFont", Q_RETURN_ARG(QFont, titleFont), Q_ARG(int, kScene));
    QMetaObject::invokeMethod(header, "SectionTitleRect", Q_RETURN_ARG(QRect, titleRect), Q_ARG(int, kScene));
    const QString words = title.trimmed();
    ASSERT_FALSE(words.isEmpty());
    // Adds the width of the leading blanks to the title's left edge: with two blanks, indexOf
    // gives 2 and the width of those two is added. The result is in table coordinates, like the
    // cell positions below.
    const int titleLeft = header->viewport()->mapTo(Table(), titleRect.topLeft()).x() +
                          QFontMetrics(titleFont).horizontalAdvance(title.left(title.indexOf(words)));
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        auto* cell = qobject_cast<QTextEdit*>(Table()->cellWidget(row, kScene));
        ASSERT_NE(cell, nullptr);
        // Without a remark the name follows a blank line; with one, a line
        // break inside one block.
        QTextCursor first(row == 0 ? cell->document()->lastBlock() : cell->document()->firstBlock());
        QTextCursor last(cell->document());
        // End alone would leave the cursor behind the last character; going on to the line's start
        // makes its x the left edge of the text.
        last.movePosition(QTextCursor::End);
        last.movePosition(QTextCursor::StartOfLine);
        const QRect top = cell->cursorRect(first);
        const QRect bottom = cell->cursorRect(last);
        const QPoint start = cell->viewport()->mapTo(Table(), bottom.topLeft());
        EXPECT_NEAR(start.x(), titleLeft, 3);
        // visualRect answers in viewport coordinates, so it is shifted into the table's before the
        // two middles are compared.
        const QRect rowRect = Table()
                                  ->visualRect(Table()->model()->index(row, kScene))
                                  .translated(Table()->viewport()->mapTo(Table(), QPoint()));
        // Halfway between the top of the first measured line and the bottom of the last: 100 and
        // 140 would give 120.
        const int textMiddle = (cell->viewport()->mapTo(Table(), top.topLeft()).y() +
                                cell->viewport()->mapTo(Table(), bottom.bottomLeft()).y()) /
                               2;
        EXPECT_NEAR(textMiddle, rowRect.center().y(), 3);
    }
}

TEST_F(DeletedPage, Screenshot)
{
    const auto part = [](Info& t) {
        t.set_number_of_total(10);
        t.set_number_of_succeed(10);
        t.mutable_consume()->set_virtual_(3.25f);
        t.mutable_sync_download()->set_downloaded(10);
        t.mutable_sync_download()->set_total(10);
    };
    // Two tasks share group "g" and the third stands alone with a remark, so the folded picture
    // holds both a group row and a single row.
    Show(Deleted({Task("gone-1", "g", part), Task("gone-2", "g", part), Task("gone-3", "", [&part](Info& t) {
                      part(t);
                      t.set_remark("旧任务");
                  })}));
    Fold()->setChecked(true);
    Module()->setCurrentIndex(1);
    Module()->findChild<WgtVendrelMain*>()->findChild<QStackedWidget*>("stackedWidget")->setCurrentIndex(2);
    const QImage shot = TestKit::Screenshot(Page(), "vendrel_deleted");
    EXPECT_EQ(shot.size(), Page()->size());
    PagesTest::ExpectColourAt(shot, Page(), "wgtPager/wgtBackground", {4, 4}, PagesTest::Sheet::kBackground);
    // The search field's fill, from the base sheet.
    PagesTest::ExpectTopColour(shot, Page(), "leQuery", QColor("#E1ECEE"), 3);
    // Switched back because the fold choice is stored in the settings and would otherwise outlast
    // this test.
    Fold()->setChecked(false);
}

} // namespace
