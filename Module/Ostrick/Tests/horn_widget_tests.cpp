// The announcement bar with its 1000/5000 ms waits shortened: rotation,
// the rhythm kept while hidden (by a clock the test sets), the reminder
// without messages, a new list going on at the counter, links.
#include <chrono>
#include <memory>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "Common/ostrick_timing.h"
#include "Widgets/horn_widget.h"
#include "main_page_test_kit.h"

namespace {

using OstrickTest::MainPageTest;
using Kind = MessageBoxSink::Kind;
using namespace std::chrono_literals;

class HornWidgetTest : public MainPageTest {
protected:
    HornWidgetTest() { bar.show(); }
    // The bar's clock stands still until the test moves it; its step is far
    // longer than a test runs, so no step of the bar's own timer comes
    // between: every change shown is the clock's.
    void useTestClock()
    {
        OstrickTiming timing = OstrickTiming::Get();
        timing.hornStep = 60s;
        timing.rotationClock = [now = clockNow] { return *now; };
        OstrickTiming::Set(timing);
    }
    void TearDown() override
    {
        OstrickTiming timing = OstrickTiming::Get();
        timing.rotationClock = {};
        OstrickTiming::Set(timing);
        MainPageTest::TearDown();
    }
    QTimer* timer() { return bar.findChild<QTimer*>("hornTimer"); }
    QString text() { return bar.findChild<QPushButton*>("btnHornMsg")->text(); }
    // Waits until the bar shows `expected`.
    bool shows(const QString& expected)
    {
        return QTest::qWaitFor([&] { return text() == expected; }, 30000);
    }
    void click() { bar.findChild<QPushButton*>("btnHornMsg")->click(); }

    std::shared_ptr<std::chrono::steady_clock::time_point> clockNow =
        std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::hours(1));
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
    const QString longText =
        QStringLiteral("本周末平台升级维护，期间渲染任务照常进行，但上传和下载可能会短暂中断，请提前安排");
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

// Hidden (another tab, the window in the tray), the bar wakes nothing, yet
// the rotation keeps its rhythm: shown again, it stands where it would have
// got to (whole steps of the time away, modulo the texts) and the next
// change comes on the old beat. A customer who switches tabs more often than
// a step still sees the messages change.
TEST_F(HornWidgetTest, HiddenTheRotationKeepsItsRhythm)
{
    useTestClock();
    bar.setHornMessages({"A", "B", "C"}, {{"A", ""}, {"B", ""}, {"C", ""}});
    ASSERT_TRUE(shows("A")); // the first step, on the bar's own timer
    ASSERT_NE(timer(), nullptr);
    const struct {
        std::chrono::milliseconds away;
        const char* shown;
        int nextIn; // ms until the next change, once shown again
    } absences[] = {
        {24s, "A", 36000},                     // less than a step: only the wait shrinks
        {24s, "A", 12000},  {24s, "B", 48000}, // short absences add up to a step
        {420s, "C", 48000},                    // seven steps: B + 7 is C
        {12s, "C", 36000},  {36s, "A", 60000}, // right on the beat
    };
    for (const auto& a : absences) {
        SCOPED_TRACE(std::to_string(a.away.count()) + " ms away");
        bar.hide();
        EXPECT_FALSE(timer()->isActive());
        *clockNow += a.away;
        bar.show();
        EXPECT_EQ(text(), a.shown);
        EXPECT_TRUE(timer()->isActive());
        EXPECT_EQ(timer()->interval(), a.nextIn);
    }
}

// Messages that arrive while the bar is hidden turn by the clock from their
// arrival: shown later, the bar stands where the rotation has got to.
TEST_F(HornWidgetTest, MessagesForAHiddenBarTurnFromTheirArrival)
{
    bar.hide();
    useTestClock();
    bar.setHornMessages({"A", "B", "C"}, {{"A", ""}, {"B", "https://b.test/"}, {"C", ""}});
    ASSERT_NE(timer(), nullptr);
    EXPECT_FALSE(timer()->isActive());
    // The first step (50 ms), then one and a half steps.
    *clockNow += 50ms + 90s;
    bar.show();
    EXPECT_EQ(text(), "B");
    EXPECT_EQ(bar.currentLink(), "https://b.test/");
    EXPECT_EQ(timer()->interval(), 30000);

    // Shown before the first step is due, it waits for the rest of it.
    HornWidget early;
    early.setHornMessages({"X"}, {{"X", ""}});
    *clockNow += 20ms;
    early.show();
    EXPECT_EQ(early.findChild<QPushButton*>("btnHornMsg")->text(), "兔年大吉！");
    EXPECT_EQ(early.findChild<QTimer*>("hornTimer")->interval(), 30);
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

// A web link that the desktop cannot open is said, not passed over.
TEST_F(HornWidgetTest, ALinkThatDoesNotOpenIsReported)
{
    bar.setHornMessages({"A"}, {{"A", "https://a.test/x"}});
    ASSERT_TRUE(shows("A"));
    for (bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "opens" : "fails");
        sink->Clear();
        answerLinks(opens);
        click();
        const auto errors = sink->Shown(Kind::Error);
        ASSERT_EQ(errors.size(), opens ? 0 : 1);
        if (!opens) {
            EXPECT_EQ(errors[0].title, "网页跳转失败");
        }
    }
    EXPECT_EQ(openedLinks.size(), 2);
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
