// Pager arithmetic and clamping, the check-all header and the hovered row.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "Utils/Pager.h"
#include "Utils/TableWidget.h"
#include "Utils/TmplTableHeader.h"
#include "Utils/TmplTableSignalEmitter.h"
#include "Support/TextFit.h"

// What goes into SetData and what GetData must give back, in the order current page, page count,
// total, page size.
struct ClampCase {
    Pager::Data in;
    Pager::Data out;
};

class PagerClampTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(PagerClampTest, SetDataClampsWithoutSignalling)
{
    Pager pager;
    QSignalSpy spy(&pager, &Pager::SglChanged);
    pager.SetData(GetParam().in);
    EXPECT_EQ(pager.GetData(), GetParam().out);
    EXPECT_EQ(spy.size(), 0);
}

// Page 9 of 5 becomes 5, and page 0 becomes 1. Page count and page size are raised to at least 1
// and the total to at least 0, so {2, -3, -1, -20} ends as {1, 1, 0, 1}: the count becomes 1, and
// page 2 is then held to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PagerClampTest,
    ::testing::Values(ClampCase{{1, 1, 0, 10}, {1, 1, 0, 10}}, ClampCase{{3, 5, 45, 10}, {3, 5, 45, 10}},
                      ClampCase{{9, 5, 45, 10}, {5, 5, 45, 10}}, ClampCase{{0, 5, 45, 10}, {1, 5, 45, 10}},
                      ClampCase{{-4, 0, 0, 0}, {1, 1, 0, 1}}, ClampCase{{2, -3, -1, -20}, {1, 1, 0, 1}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Six moves, three signals: page 1 to 2, 2 to 3 and 3 to 1. The disabled button, Next on the last
// page and GoTo(99), which is held to page 3, change nothing and stay silent.
TEST(PagerTest, MovesSignalOnlyOnChangeAndStayInRange)
{
    Pager pager;
    pager.SetData({1, 3, 25, 10});
    QSignalSpy spy(&pager, &Pager::SglChanged);
    auto click = [&](const char* name) { pager.findChild<QToolButton*>(name)->click(); };

    click("btnLast"); // previous on page 1: disabled, nothing
    EXPECT_EQ(spy.size(), 0);
    click("btnNext");
    EXPECT_EQ(pager.GetData().currentPage, 2);
    click("btnFinally");
    EXPECT_EQ(pager.GetData().currentPage, 3);
    click("btnNext"); // already last
    pager.GoTo(99);
    EXPECT_EQ(pager.GetData().currentPage, 3);
    click("btnFirst");
    EXPECT_EQ(pager.GetData().currentPage, 1);
    EXPECT_EQ(spy.size(), 3);
}

TEST(PagerTest, JumpBoxAndPageSize)
{
    Pager pager;
    pager.SetData({1, 10, 95, 10});
    pager.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pager));
    TestKit::ExpectTextsFit(&pager, "pager");
    QSignalSpy spy(&pager, &Pager::SglChanged);
    auto* edit = pager.findChild<QLineEdit*>("leJumpPage");
    ASSERT_NE(edit, nullptr);
    edit->setText("7");
    pager.findChild<QToolButton*>("btnJumpPage")->click();
    EXPECT_EQ(pager.GetData().currentPage, 7);

    // 95 rows at 20 a page are 4.75, so 5 pages, and the pager returns from page 7 to page 1.
    pager.SetPageSize(20);
    EXPECT_EQ(pager.GetData(), (Pager::Data{1, 5, 95, 20}));
    // The size is already 20, so this gives no signal. The three counted at the end are the jump,
    // the change to 20 and the change to 1.
    pager.SetPageSize(20);
    pager.SetPageSize(0); // becomes 1
    EXPECT_EQ(pager.GetData().pageSize, 1);
    EXPECT_EQ(pager.GetData().pageCount, 95);
    EXPECT_EQ(spy.size(), 3);
}

// isVisibleTo asks how the parts would appear within the pager, so the pager itself is never
// shown.
TEST(PagerTest, SimpleFormKeepsOnlyThePageButtons)
{
    Pager pager;
    pager.ShowSimple();
    for (const char* hidden : {"labJumpText", "leJumpPage", "btnJumpPage", "cbPageSize", "labTotal"})
        EXPECT_FALSE(pager.findChild<QWidget*>(hidden)->isVisibleTo(&pager)) << hidden;
    for (const char* shown : {"btnFirst", "btnLast", "btnNext", "btnFinally", "wgtBackground"})
        EXPECT_TRUE(pager.findChild<QWidget*>(shown)->isVisibleTo(&pager)) << shown;
}

TEST(TmplTableHeaderTest, CheckAllBoxTogglesAndSignalsOnlyForTheUser)
{
    TableWidget table;
    auto* header = new TmplTableHeader(&table);
    table.setHorizontalHeader(header);
    header->SetData({std::make_shared<TmplTableHeaderItem>("相机", nullptr, 100, 14, 4),
                     std::make_shared<TmplTableHeaderItem>("状态", nullptr, 0, 14, 1)});
    table.setColumnCount(3);
    table.resize(400, 200);
    table.show();
    QSignalSpy spy(header, &TmplTableHeader::SglChecked);

    // Checking from code changes the state silently, so the spy counts nothing but clicks. It also
    // sets the start for them: the first click unchecks and sends false, the second checks and
    // sends true.
    header->SetChecked(true);
    EXPECT_TRUE(header->IsChecked());
    EXPECT_EQ(spy.size(), 0);

    // Taken after the table is shown and sized, since the clicks need the box where it is really
    // laid out. The clicks go to the header's viewport, so the point is in its coordinates.
    const QPoint box = header->CheckBoxRect().center();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_FALSE(spy[0][0].toBool());
    EXPECT_FALSE(header->IsChecked());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_TRUE(spy[1][0].toBool());

    // A click on another section is no check-all.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    EXPECT_EQ(spy.size(), 2);
}

// With rows 30 high, y 5 and 10 lie in row 0, 45 in row 1 and 180 below the last row, which ends
// at 90. The second move within row 0 gives no signal.
TEST(TableWidgetTest, EnteredRowSignalsOnChangeAndOnLeave)
{
    TableWidget table;
    table.setRowCount(3);
    table.setColumnCount(1);
    for (int row = 0; row < 3; ++row)
        table.setRowHeight(row, 30);
    table.resize(200, 200);
    table.show();
    QSignalSpy spy(&table, &TableWidget::SglEnteredRowChanged);
    auto move = [&](int y) {
        // Sent straight to the viewport and handled at once, so the test does not depend on where
        // the real pointer is.
        QMouseEvent event(QEvent::MouseMove, QPoint(20, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table.viewport(), &event);
    };
    move(5);
    move(10);
    move(45);
    move(180); // below the rows
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&table, &leave);
    QList<int> rows;
    for (const auto& args : spy)
        rows << args[0].toInt();
    // -1 means no row. It comes once although both the spot below the rows and the leave event
    // stand for it, because a signal needs a change.
    EXPECT_EQ(rows, QList<int>({0, 1, -1}));
}

TEST(TmplTableSignalEmitterTest, CarriesTheCheckStateSignal)
{
    TmplTableSignalEmitter emitter;
    QSignalSpy spy(&emitter, &TmplTableSignalEmitter::SglCheckStateChanged);
    // Qt signals are public, so the test can send it from outside and check that a listener gets
    // it.
    emit emitter.SglCheckStateChanged();
    EXPECT_EQ(spy.size(), 1);
}
