// The paged list with a small row type: pages of ten, the pager, the empty
// state and the checked rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QToolButton>

#include "TaskView/list_widget.h"
#include "TaskView/table_scroll_bar.h"
#include "task_view_test_kit.h"

namespace OstrickTest {
namespace {

struct Note {
    QString id;
    bool checked = false;
};

// A row that records what the list writes into it. Since setData raises fills on each call, a test
// can tell a row that was filled again from one left alone, even when the entry is the same.
class NoteRow : public QWidget {
public:
    explicit NoteRow(QWidget* parent)
        : QWidget(parent)
    {
        resize(300, 50);
    }
    void setData(const Note& note)
    {
        id = note.id;
        checked = note.checked;
        ++fills;
    }
    bool isChecked() const { return checked; }
    QString taskId() const { return id; }

    QString id;
    bool checked = false;
    int fills = 0;
};

using NoteList = ListWidget<NoteRow, Note>;

// Ids count from t0 over the whole set, so an id tells its page: with ten rows a page, t10 opens
// page two and t20 page three.
std::vector<Note> notes(int n, bool checked = false)
{
    std::vector<Note> all;
    for (int i = 0; i < n; ++i)
        all.push_back({QStringLiteral("t%1").arg(i), checked});
    return all;
}

class TaskListWidgetTest : public TaskViewTest {
protected:
    void SetUp() override
    {
        TaskViewTest::SetUp();
        // Without a parent widget, the unique_ptr is the list's only owner. Each test gets a new
        // list with no entries set.
        list = std::make_unique<NoteList>(nullptr);
        list->resize(400, 300);
        list->show();
    }
    QListWidget* view() { return list->findChild<QListWidget*>("listWidget"); }
    QString label(const char* name) { return list->findChild<QLabel*>(name)->text(); }
    QToolButton* button(const char* name) { return list->findChild<QToolButton*>(name); }
    // isVisible() is true only while the parents are shown too, which is why SetUp shows the list.
    bool pagerShown() { return list->findChild<QWidget*>("wgtPageSwitch")->isVisible(); }
    // The ids of the shown rows, in order.
    QStringList shown()
    {
        QStringList ids;
        // Item i of the view and rows().at(i) are read as the same row. Hidden rows are skipped
        // because they may still hold the entry of an earlier page or set.
        for (int i = 0; i < NoteList::kPageSize; ++i) {
            if (!view()->item(i)->isHidden())
                ids << list->rows().at(i)->id;
        }
        return ids;
    }

    std::unique_ptr<NoteList> list;
};

TEST_F(TaskListWidgetTest, TenRowsMadeOnceAndNoEntries)
{
    ASSERT_EQ(list->rows().size(), 10);
    EXPECT_EQ(view()->count(), 10);
    EXPECT_EQ(view()->item(0)->sizeHint(), QSize(300, 50));
    EXPECT_NE(qobject_cast<TableQScrollBar*>(view()->verticalScrollBar()), nullptr);
    EXPECT_EQ(view()->verticalScrollMode(), QAbstractItemView::ScrollPerItem);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(label("labCurPage"), "0");
    EXPECT_EQ(label("labMaxPage"), "0");
    EXPECT_FALSE(pagerShown());

    // Filling the list first checks the way back to the empty state, not just the state it starts
    // in.
    list->setData(notes(3));
    list->setData({});
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(list->totalPages(), 0);
    EXPECT_FALSE(pagerShown());
    // The empty state is painted on the list: its centre is no longer the
    // plain window colour.
    EXPECT_NE(pixelAt(list.get(), QPoint(200, 5)), pixelAt(list.get(), QPoint(2, 299)));
}

TEST_F(TaskListWidgetTest, TenAndElevenEntries)
{
    list->setData(notes(10));
    EXPECT_EQ(shown().size(), 10);
    EXPECT_EQ(label("labCurPage"), "1");
    EXPECT_EQ(label("labMaxPage"), "1");
    EXPECT_TRUE(pagerShown());

    // Eleven entries need a second page: t0 to t9 fill the first and t10 stands alone on the next.
    list->setData(notes(11));
    EXPECT_EQ(list->totalPages(), 2);
    button("btnPageNext")->click();
    EXPECT_EQ(list->currentPage(), 2);
    EXPECT_EQ(shown(), QStringList({"t10"}));
}

TEST_F(TaskListWidgetTest, AShrinkingSetFallsBackToItsLastPage)
{
    // 25 entries make three pages, the last with t20 to t24. Cutting the set to 15 leaves two, so
    // page three no longer exists and page two shows t10 to t14.
    list->setData(notes(25));
    button("btnPageFinally")->click();
    EXPECT_EQ(list->currentPage(), 3);
    EXPECT_EQ(shown().size(), 5);
    list->setData(notes(15));
    EXPECT_EQ(list->currentPage(), 2);
    EXPECT_EQ(list->totalPages(), 2);
    EXPECT_EQ(shown(), QStringList({"t10", "t11", "t12", "t13", "t14"}));
    for (int i = 5; i < 10; ++i)
        EXPECT_TRUE(view()->item(i)->isHidden()) << i;
}

TEST_F(TaskListWidgetTest, PagerButtonsThatMustDoNothing)
{
    list->setData(notes(8));
    // Read after setData, so the count already includes that fill; a click that filled the page
    // again would raise it.
    const int fills = list->rows().at(0)->fills;
    for (const char* name : {"btnPageFirst", "btnPageLast", "btnPageNext", "btnPageFinally"}) {
        button(name)->click();
        EXPECT_EQ(list->currentPage(), 1) << name;
    }
    EXPECT_EQ(list->rows().at(0)->fills, fills);

    // 30 entries fill three pages exactly, so next and last on page three must not reach an empty
    // fourth.
    list->setData(notes(30));
    button("btnPageFirst")->click();
    button("btnPageLast")->click();
    EXPECT_EQ(list->currentPage(), 1);
    button("btnPageFinally")->click();
    button("btnPageNext")->click();
    button("btnPageFinally")->click();
    EXPECT_EQ(list->currentPage(), 3);
    EXPECT_EQ(shown().first(), "t20");
}

TEST_F(TaskListWidgetTest, APageChangeScrollsToTheTop)
{
    list->setData(notes(30));
    expectPageMovesScrollToTop(list.get(), view(), [this] { return list->currentPage(); });
}

TEST_F(TaskListWidgetTest, CheckedIdsComeFromShownRowsOnly)
{
    list->setData(notes(10, true));
    EXPECT_EQ(list->checkedIds().size(), 10);
    // Rows 2 to 9 still hold checked entries from the first set but are hidden now. Counting them
    // would give nine ids instead of t1 alone.
    std::vector<Note> found = notes(2);
    found[1].checked = true;
    list->setData(found);
    EXPECT_TRUE(list->rows().at(5)->isChecked()); // a hidden row keeps its old entry
    EXPECT_EQ(list->checkedIds(), QStringList({"t1"}));
}

} // namespace
} // namespace OstrickTest
