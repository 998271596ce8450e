// Tab bar, menu bar, search field, combo boxes and the path field: they
// signal only on a change and shrug off indexes out of range.
#include <gtest/gtest.h>

#include <QDir>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "Utils/ComboBox.h"
#include "Utils/MenuBar.h"
#include "Utils/MessageBoxSink.h"
#include "Utils/MultipleComboBox.h"
#include "Utils/PathSelectLineEdit.h"
#include "Utils/QueryLineEdit.h"
#include "Utils/Settings.h"
#include "Utils/TabBar.h"
#include "Support/TextFit.h"

namespace {
// The data (-1, 0, 1) runs one behind the indexes (0, 1, 2), so a test that confuses a tab's index
// with its data fails.
void AddThree(TabBar& bar)
{
    bar.Add("全部", "", 80, -1);
    bar.Add("3ds Max", "", 80, 0);
    bar.Add("Maya", "", 0, 1);
}
} // namespace

TEST(TabBarTest, FirstTabIsCurrentWithoutASignal)
{
    TabBar bar;
    EXPECT_EQ(bar.CurrentIndex(), -1);
    // Both spies attach before any tab exists, so a signal sent by the first Add would be counted
    // too.
    QSignalSpy changed(&bar, &TabBar::SglChanged);
    QSignalSpy data(&bar, &TabBar::SglDataChanged);
    AddThree(bar);
    EXPECT_EQ(bar.CurrentIndex(), 0);
    EXPECT_EQ(bar.CurData().toInt(), -1);
    auto* first = bar.findChild<QToolButton*>("btnTab0");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isChecked());
    bar.SlotSetCurrent(0); // already current: nothing to tell
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(data.size(), 0);
    // The bar is shown first because the text fit is measured on a window that has been exposed
    // and laid out.
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    TestKit::ExpectTextsFit(&bar, "tab bar");
}

TEST(TabBarTest, SetCurrentSignalsOnlyOnChange)
{
    TabBar bar;
    AddThree(bar);
    QSignalSpy changed(&bar, &TabBar::SglChanged);
    QSignalSpy data(&bar, &TabBar::SglDataChanged);

    // Tab 0 is current at the start, so three calls make two changes: 0 to 1, a repeat of 1 that
    // stays silent, then 1 to 2.
    bar.SlotSetCurrent(1);
    bar.SlotSetCurrent(1);
    bar.SlotSetCurrent(2);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0][0].toInt(), 1);
    EXPECT_EQ(changed[1][0].toInt(), 2);
    ASSERT_EQ(data.size(), 2);
    // The data signal carries the tab's data, not its index: the move to tab 1 reports 0 here,
    // where the index signal reported 1.
    EXPECT_EQ(data[0][0].value<QVariant>().toInt(), 0);
    EXPECT_EQ(bar.CurData().toInt(), 1);
}

TEST(TabBarTest, OutOfRangeIndexesAreHarmless)
{
    TabBar bar;
    AddThree(bar);
    bar.SlotSetCurrent(0);
    // With three tabs the last valid index is 2, so 3 checks the first one past the end, and -1
    // must not clear the selection.
    QSignalSpy changed(&bar, &TabBar::SglChanged);
    for (int index : {-1, -100, 3, 1000})
        bar.SlotSetCurrent(index);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(bar.CurrentIndex(), 0);

    // Without tabs even index 0 is out of range, and the data is an invalid QVariant rather than a
    // zero that could pass for real data.
    TabBar empty;
    empty.SlotSetCurrent(0);
    EXPECT_EQ(empty.CurrentIndex(), -1);
    EXPECT_FALSE(empty.CurData().isValid());
}

TEST(TabBarTest, ClickSelectsAndClearStartsOver)
{
    TabBar bar;
    AddThree(bar);
    bar.resize(400, 30);
    QSignalSpy changed(&bar, &TabBar::SglChanged);
    auto buttons = bar.findChildren<QToolButton*>();
    // Guards the access to buttons[2] below, which relies on the buttons being listed in the order
    // their tabs were added.
    ASSERT_EQ(buttons.size(), 3);
    buttons[2]->click();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(bar.CurrentIndex(), 2);

    bar.SetItemText(1, "光子任务列表");
    // Index 9 has no tab: the call must neither fail nor touch the text just set on tab 1.
    bar.SetItemText(9, "ignored");
    EXPECT_EQ(bar.ItemText(1), "光子任务列表");

    bar.Clear();
    EXPECT_EQ(bar.Count(), 0);
    EXPECT_EQ(bar.CurrentIndex(), -1);
    // After Clear the first Add selects its tab silently again. The count stays at 1 through
    // Clear, both Adds and the repeated index 0, and reaches 2 only with the move to tab 1.
    bar.Add("A", "", 100, "a");
    bar.Add("B", "", 100, "b");
    EXPECT_EQ(bar.CurrentIndex(), 0);
    EXPECT_EQ(bar.CurData().toString(), "a");
    bar.SlotSetCurrent(0);
    EXPECT_EQ(changed.size(), 1);
    bar.SlotSetCurrent(1);
    EXPECT_EQ(changed.size(), 2);
}

TEST(MenuBarTest, SetCurrentSignalsOnlyOnChangeAndUserPicksSignal)
{
    MenuBar menu;
    menu.Add("进行中", ":/x.png");
    menu.Add("已完成", ":/y.png");
    QSignalSpy changed(&menu, &MenuBar::SglChanged);
    // One signal is expected from four calls: the second repeats the current row, and 5 and -1 lie
    // outside the two rows.
    menu.SlotSetCurrent(0);
    menu.SlotSetCurrent(0);
    menu.SlotSetCurrent(5);
    menu.SlotSetCurrent(-1);
    ASSERT_EQ(changed.size(), 1);
    // The row changes on the list view itself, past SlotSetCurrent, so the menu has to follow its
    // view to signal index 1.
    menu.GetView()->setCurrentRow(1); // as a click does
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[1][0].toInt(), 1);
    EXPECT_EQ(menu.CurrentIndex(), 1);
    EXPECT_EQ(menu.GetView()->count(), 2);
}

TEST(QueryLineEditTest, SignalsOnlyWhenTheTextChanges)
{
    QueryLineEdit edit;
    QSignalSpy spy(&edit, &QueryLineEdit::SglTextChanged);
    edit.setText("abc");
    edit.setText("abc");
    // The key is typed at the end, where setText leaves the cursor. Signals come for "abc" and
    // "abcd", not for the repeated setText.
    QTest::keyClick(&edit, Qt::Key_D);
    EXPECT_EQ(spy.size(), 2);
    EXPECT_EQ(edit.text(), "abcd");
    EXPECT_NE(edit.findChild<QWidget*>("labIcon"), nullptr);
}

TEST(MultipleComboBoxTest, CheckedIdsAndShownText)
{
    MultipleComboBox box;
    box.emptyText = "未选择";
    auto entry = [](int id, const char* text, bool checked) {
        return std::make_shared<MultipleComboBox::Data>(MultipleComboBox::Data{id, text, checked});
    };
    box.SetData({entry(0, "camA", false), entry(1, "camB", true), entry(2, "camC", true)});
    EXPECT_EQ(box.GetCheckedIds(), QList<int>({1, 2}));
    EXPECT_EQ(box.DisplayText(), "camB, camC");

    QSignalSpy spy(&box, &MultipleComboBox::SglCheckedChanged);
    // Each uncheck signals once. When the last one goes, the shown text falls back from the joined
    // names to emptyText.
    box.SetChecked(1, false);
    box.SetChecked(2, false);
    EXPECT_EQ(spy.size(), 2);
    EXPECT_TRUE(box.GetCheckedIds().isEmpty());
    EXPECT_EQ(box.DisplayText(), "未选择");

    box.SetData({});
    EXPECT_TRUE(box.GetCheckedIds().isEmpty());
}

TEST(ComboBoxTest, UsedAsAPlainComboBox)
{
    ComboBox box;
    box.addItem("a", 1);
    box.addItem("b", 2);
    box.setCurrentIndex(1);
    EXPECT_EQ(box.currentData().toInt(), 2);
}

TEST(PathSelectLineEditTest, FolderModePicksAFolderAndRemembersIt)
{
    // The sink answers in place of a real picker and records each request, so it has to exist
    // before the field opens one.
    MessageBoxSink sink;
    QTemporaryDir dir;
    PathSelectLineEdit edit;
    edit.selectType = 1;
    edit.nameFilter = "";
    // Queued before the click, since the picker is asked for during the click and the text is
    // checked right after it.
    sink.AnswerPicker({dir.path()});
    edit.findChild<QToolButton*>("btnSelect")->click();
    EXPECT_EQ(edit.text(), QDir::toNativeSeparators(dir.path()));
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].kind, MessageBoxSink::Kind::Folder);
    // Compared as QDir, so a difference in separators between the stored path and the temporary
    // folder's does not matter.
    EXPECT_EQ(QDir(Settings::Instance()->GetLastUsedPath()), QDir(dir.path()));
}

TEST(PathSelectLineEditTest, FileModePassesTheFilterAndCancelKeepsTheText)
{
    MessageBoxSink sink;
    PathSelectLineEdit edit;
    edit.selectType = 0;
    edit.nameFilter = "*.vrmap *.vrlmap";
    edit.setText("/old/path.vrmap");
    edit.SlotSelect(); // no answer: cancelled
    EXPECT_EQ(edit.text(), "/old/path.vrmap");
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].kind, MessageBoxSink::Kind::OpenFile);
    // For a picker request the record's button field holds the filter, which must contain both
    // patterns together as they were set.
    EXPECT_TRUE(sink.Shown()[0].button.contains("*.vrmap *.vrlmap"));
}
