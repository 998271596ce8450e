// The announcement bar with its 1000/5000 ms waits shortened: rotation,
// the reminder without messages, a new list going on at the counter, links.
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "Common/ostrick_timing.h"
#include "Widgets/horn_widget.h"
#include "main_page_test_kit.h"

namespace {

using OstrickTest::MainPageTest;

class HornWidgetTest : public MainPageTest {
protected:
    HornWidgetTest() { bar.show(); }
    QString text() { return bar.findChild<QPushButton*>("btnHornMsg")->text(); }
    // Waits until the bar shows `expected`.
    bool shows(const QString& expected) { return QTest::qWaitFor([&] { return text() == expected; }, 30000); }
    void click() { bar.findChild<QPushButton*>("btnHornMsg")->click(); }

    HornWidget bar;
};

TEST_F(HornWidgetTest, RotatesThroughTheMessagesAndWrapsAround)
{
    EXPECT_EQ(text(), "兔年大吉！");
    bar.setHornMessages({"A", "B", "C"}, {{"A", "https://a.test/"}, {"B", ""}, {"C", "http://c.test/"}});
    EXPECT_EQ(text(), "兔年大吉！");
    for (const QString expected : {"A", "B", "C", "A"})
        ASSERT_TRUE(shows(expected)) << expected.toStdString();
    EXPECT_EQ(bar.findChild<QTimer*>("hornTimer")->interval(), 300);
}

// A notice longer than the bar is cut with "…" and whole in the tool tip; a
// short one shows whole, without tool tip; each fits the bar as shown.
TEST_F(HornWidgetTest, ALongNoticeIsCutWithItsWholeTextAsToolTip)
{
    const QString longText = QStringLiteral("本周末平台升级维护，期间渲染任务照常进行，但上传和下载可能会短暂中断，请提前安排");
    auto* button = bar.findChild<QPushButton*>("btnHornMsg");
    bar.show();
    bar.setHornMessages({longText, "A"}, {{longText, ""}, {"A", ""}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->toolTip() == longText; }, 30000));
    EXPECT_TRUE(text().endsWith(QChar(0x2026))) << text().toStdString();
    EXPECT_LE(bar.width(), 300);
    TestKit::ExpectTextsFit(&bar, "notice bar with a long notice");
    ASSERT_TRUE(shows("A"));
    EXPECT_TRUE(button->toolTip().isEmpty());
    TestKit::ExpectTextsFit(&bar, "notice bar with a short notice");
}

// The rotation stops while the bar is hidden (the window in the tray) and
// goes on from the message it stood at once the bar is shown again.
TEST_F(HornWidgetTest, RotatesOnlyWhileShown)
{
    bar.setHornMessages({"A", "B", "C"}, {{"A", ""}, {"B", ""}, {"C", ""}});
    auto* timer = bar.findChild<QTimer*>("hornTimer");
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(shows("A"));
    bar.hide();
    EXPECT_FALSE(timer->isActive());
    const QString stood = text();
    QCoreApplication::processEvents();
    EXPECT_EQ(text(), stood);
    bar.show();
    EXPECT_TRUE(timer->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return text() != stood; }, 30000));
}

// Messages that arrive while the bar is hidden wait for it to be shown.
TEST_F(HornWidgetTest, MessagesForAHiddenBarWaitUntilItIsShown)
{
    bar.hide();
    bar.setHornMessages({"A", "B"}, {{"A", ""}, {"B", ""}});
    auto* timer = bar.findChild<QTimer*>("hornTimer");
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
    bar.show();
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return text() == "A" || text() == "B"; }, 30000));
}

TEST_F(HornWidgetTest, AnEmptySetShowsTheReminderAndStartsNothing)
{
    bar.setHornMessages({}, {});
    EXPECT_EQ(text(), "请保证余额充足，欠费将停止渲染");
    EXPECT_EQ(bar.findChild<QTimer*>("hornTimer"), nullptr);
    click();
    EXPECT_TRUE(openedLinks.isEmpty());

    bar.setHornMessages({"A", "B"}, {{"A", "https://a.test/"}, {"B", "https://b.test/"}});
    ASSERT_TRUE(shows("A"));
    // An empty set while rotating shows the reminder; the old texts go on.
    bar.setHornMessages({}, {});
    EXPECT_EQ(text(), "请保证余额充足，欠费将停止渲染");
    ASSERT_TRUE(shows("B"));
}

TEST_F(HornWidgetTest, ANewListGoesOnAtTheCounterModuloItsLength)
{
    bar.setHornMessages({"1", "2", "3", "4", "5"}, {{"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}, {"5", ""}});
    ASSERT_TRUE(shows("5"));
    bar.setHornMessages({"X", "Y"}, {{"X", ""}, {"Y", ""}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return text() != "5"; }, 30000));
    EXPECT_EQ(text(), "Y");
}

TEST_F(HornWidgetTest, ClickOpensOnlyTheWebLinkOfTheMessageOnShow)
{
    bar.setHornMessages({"A", "B", "C"}, {{"A", "https://a.test/x"}, {"B", ""}, {"C", "file:///bin/sh"}});
    ASSERT_TRUE(shows("A"));
    click();
    ASSERT_TRUE(shows("B"));
    click();
    ASSERT_TRUE(shows("C"));
    click();
    ASSERT_EQ(openedLinks.size(), 1);
    EXPECT_EQ(openedLinks[0].toString(), "https://a.test/x");
    EXPECT_TRUE(logs->Contains("file:///bin/sh"));
}

TEST_F(HornWidgetTest, LinksWithoutTextsShowNothingInsteadOfFailing)
{
    bar.setHornMessages({}, {{"A", "https://a.test/"}});
    // The rotation runs on empty: two steps of it change nothing.
    auto* timer = bar.findChild<QTimer*>("hornTimer");
    ASSERT_NE(timer, nullptr);
    QSignalSpy steps(timer, &QTimer::timeout);
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps.count() >= 2; }, 30000));
    EXPECT_EQ(text(), "兔年大吉！");
    EXPECT_TRUE(bar.currentLink().isEmpty());
}

TEST_F(HornWidgetTest, TheSameTextTwiceShowsTwiceWithItsOneLink)
{
    bar.setHornMessages({"A", "B", "A"}, {{"A", "https://a.test/"}, {"B", "https://b.test/"}});
    for (const QString expected : {"A", "B", "A"}) {
        ASSERT_TRUE(shows(expected));
        EXPECT_EQ(bar.currentLink(), expected == "A" ? "https://a.test/" : "https://b.test/");
        if (expected == "B") {
            ASSERT_TRUE(QTest::qWaitFor([&] { return text() != "B"; }, 30000));
        }
    }
}

} // namespace
