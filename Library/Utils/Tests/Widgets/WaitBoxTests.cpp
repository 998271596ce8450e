// The wait boxes: the hand-off to the GUI thread, the box's lifetime, the
// context guard and work that throws.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <expected>
#include <optional>
#include <stdexcept>

#include "Utils/MessageBox.h"
#include "Utils/MessageBoxSink.h"
#include "WaitFor.h"

namespace {
// Counts the MessageBox objects found anywhere below `parent`, shown or hidden. A box that is
// closed but still waiting for its deferred delete counts too, so 0 means the boxes are destroyed,
// not merely out of sight.
int WaitBoxes(QWidget& parent)
{
    return parent.findChildren<MessageBox*>().size();
}
} // namespace

TEST(WaitBoxTest, RunsWorkOffTheGuiThreadAndHandsTheResultBackOnIt)
{
    QWidget parent;
    QThread* gui = QThread::currentThread();
    // Atomic because the worker thread writes it; the plain variables below are written by done,
    // which is expected on this thread.
    std::atomic<QThread*> workThread{nullptr};
    QThread* doneThread = nullptr;
    int doneCalls = 0;
    int received = 0;
    bool boxUpDuringDone = false;

    MessageBox::ShowWait<int>(
        &parent,
        [&] {
            workThread = QThread::currentThread();
            return 42;
        },
        [&](int* value) {
            doneThread = QThread::currentThread();
            received = *value;
            boxUpDuringDone = WaitBoxes(parent) == 1;
            ++doneCalls;
        });
    // Returns at once: done never runs inside the call.
    EXPECT_EQ(doneCalls, 0);
    EXPECT_EQ(WaitBoxes(parent), 1);

    // Both conditions are needed: the box is still there while done runs, so doneCalls reaches 1
    // before the count falls to 0.
    ASSERT_TRUE(WaitFor([&] { return doneCalls == 1 && WaitBoxes(parent) == 0; }));
    EXPECT_NE(workThread.load(), gui);
    EXPECT_EQ(doneThread, gui);
    EXPECT_EQ(received, 42);
    EXPECT_TRUE(boxUpDuringDone);
    // Lets anything still queued run first, so that a second delivery would show up as doneCalls
    // == 2.
    ASSERT_TRUE(RunPostedEvents());
    EXPECT_EQ(doneCalls, 1);
}

TEST(WaitBoxTest, WorkThatThrowsGivesDoneADefaultValue)
{
    QWidget parent;
    bool called = false;
    // Starts as a text that is not the default value, so a done that never wrote it cannot pass
    // the comparison at the end.
    std::string received = "unset";
    MessageBox::ShowWait<std::string>(
        &parent, []() -> std::string { throw std::runtime_error("boom"); },
        [&](std::string* value) {
            // A failed ASSERT leaves only this lambda: `called` then stays false and the wait
            // below cannot succeed.
            ASSERT_NE(value, nullptr);
            received = *value;
            called = true;
        });
    ASSERT_TRUE(WaitFor([&] { return called && WaitBoxes(parent) == 0; }));
    EXPECT_EQ(received, "");
}

TEST(WaitBoxTest, WorkThatThrowsGivesAnExpectedItsErrorNeverASuccess)
{
    QWidget parent;
    // The optionals tell "not delivered yet" from "delivered with an error". A default-constructed
    // std::expected<int, QString> holds the value 0, a success, so handing done a plain default
    // would hide the exception.
    std::optional<std::expected<int, QString>> number;
    std::optional<std::expected<void, QString>> plain;
    MessageBox::ShowWait<std::expected<int, QString>>(
        &parent, []() -> std::expected<int, QString> { throw std::runtime_error("disk gone"); },
        [&](std::expected<int, QString>* value) { number = *value; });
    // Throws an int, which has no what() to quote, so the check on this error asks only for some
    // text, while the one above looks for "disk gone".
    MessageBox::ShowWait<std::expected<void, QString>>(
        &parent, []() -> std::expected<void, QString> { throw 7; },
        [&](std::expected<void, QString>* value) { plain = *value; });
    // `number && plain` tests that both optionals are filled, not that the results are successes.
    ASSERT_TRUE(WaitFor([&] { return number && plain && WaitBoxes(parent) == 0; }));
    ASSERT_FALSE(number->has_value());
    EXPECT_TRUE(number->error().contains("disk gone")) << number->error().toStdString();
    ASSERT_FALSE(plain->has_value());
    EXPECT_FALSE(plain->error().isEmpty());
}

TEST(WaitBoxTest, EscapeAndCloseRequestsLeaveTheWaitBoxUp)
{
    QWidget parent;
    parent.resize(300, 200);
    parent.show();
    // Keeps the work running, so nothing but the requests below could take the box down before it
    // is set.
    std::atomic<bool> release{false};
    bool done = false;
    MessageBox::ShowWait<int>(
        &parent,
        [&] {
            while (!release)
                QThread::msleep(1); // paces the poll of the test's release
            return 1;
        },
        [&](int*) { done = true; });
    ASSERT_EQ(WaitBoxes(parent), 1);
    MessageBox* box = parent.findChild<MessageBox*>();
    ASSERT_TRUE(box->isVisible());

    // Three ways to dismiss a dialog are tried in turn: the key, close(), which returns false when
    // the widget refuses, and a direct reject(), which on a plain QDialog would hide it.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->close());
    EXPECT_TRUE(box->isVisible());
    box->reject();
    EXPECT_TRUE(box->isVisible());
    ASSERT_TRUE(RunPostedEvents()); // a close posted by the requests would have run
    EXPECT_EQ(WaitBoxes(parent), 1);
    EXPECT_FALSE(done);

    release = true;
    ASSERT_TRUE(WaitFor([&] { return done && WaitBoxes(parent) == 0; }));
}

// The counterpart of the test above: a box built with false as its second argument must keep
// QDialog's usual Escape handling.
TEST(WaitBoxTest, AMessageBoxStillClosesOnEscape)
{
    QWidget parent;
    MessageBox box(&parent, false);
    box.show();
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Rejected);
}

TEST(WaitBoxTest, DoneIsSkippedOnceTheContextIsGone)
{
    QWidget parent;
    auto* context = new QObject;
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    bool called = false;
    MessageBox::ShowWait<int>(
        &parent, context,
        [&] {
            while (!release)
                QThread::msleep(1); // paces the poll of the test's release
            finished = true;
            return 1;
        },
        [&](int*) { called = true; });
    // Deleted while `release` still holds the work, so the context is gone before there is a
    // result to deliver.
    delete context;
    release = true;
    // The box goes in the same step that would call done, after it.
    ASSERT_TRUE(WaitFor([&] { return finished && WaitBoxes(parent) == 0; }));
    EXPECT_FALSE(called);
}

// The other half of the context guard: with a living context the result 7 must reach done.
TEST(WaitBoxTest, DoneRunsWhileTheContextLives)
{
    QWidget parent;
    QObject context;
    bool called = false;
    MessageBox::ShowWait<int>(
        &parent, &context, [] { return 7; }, [&](int* v) { called = *v == 7; });
    ASSERT_TRUE(WaitFor([&] { return called; }));
}

TEST(WaitBoxTest, LaterCallFinishingFirstIsDeliveredFirstEachWithItsOwnBox)
{
    QWidget parent;
    // Fixes the order without timing: the first work spins until the second call's done sets this.
    // If the jobs ran one after another, or results were delivered in call order, neither would
    // finish and the wait below would fail.
    std::atomic<bool> releaseFirst{false};
    QStringList order;
    MessageBox::ShowWait<int>(
        &parent,
        [&] {
            while (!releaseFirst)
                QThread::msleep(1); // paces the poll of the second call's release
            return 1;
        },
        [&](int*) { order << "first"; });
    MessageBox::ShowWait<int>(
        &parent, [] { return 2; },
        [&](int*) {
            order << "second";
            releaseFirst = true;
        });
    EXPECT_EQ(WaitBoxes(parent), 2);
    ASSERT_TRUE(WaitFor([&] { return order.size() == 2 && WaitBoxes(parent) == 0; }));
    EXPECT_EQ(order, QStringList({"second", "first"}));
}

TEST(WaitBoxTest, BlockingFormKeepsTheEventLoopTurningForJobsThatPostBack)
{
    QWidget parent;
    QObject guiObject;
    QThread* gui = QThread::currentThread();
    // Plain pointers are enough here, unlike in the first test: this form of ShowWait returns only
    // after the work has ended, and they are read after that.
    QThread* workThread = nullptr;
    QThread* postedThread = nullptr;
    MessageBox::ShowWait(&parent, [&] {
        workThread = QThread::currentThread();
        // Would dead-lock if the GUI thread merely waited.
        QMetaObject::invokeMethod(
            &guiObject, [&] { postedThread = QThread::currentThread(); }, Qt::BlockingQueuedConnection);
    });
    EXPECT_NE(workThread, gui);
    EXPECT_EQ(postedThread, gui);
    ASSERT_TRUE(RunPostedEvents()); // the box's deferred delete
    EXPECT_EQ(WaitBoxes(parent), 0);
}

TEST(WaitBoxTest, BlockingFormSurvivesWorkThatThrowsAndIsRecordedBySink)
{
    MessageBoxSink sink;
    QWidget parent;
    MessageBox::ShowWait(&parent, [] { throw std::runtime_error("boom"); });
    MessageBox::ShowWait<int>(
        &parent, [] { return 1; }, [](int*) {});
    // One entry for each form: the blocking call counts although its work threw, and the call with
    // a done callback adds the second.
    EXPECT_EQ(sink.Shown(MessageBoxSink::Kind::Wait).size(), 2);
    ASSERT_TRUE(WaitFor([&] { return WaitBoxes(parent) == 0; }));
}

TEST(WaitBoxTest, WaitBoxBlocksItsWindowAndShowsNoMessageParts)
{
    QWidget parent;
    MessageBox box(&parent, true);
    box.HideMessageBox();
    EXPECT_EQ(box.windowModality(), Qt::WindowModal);
    // The box is never shown here, so isVisible() would be false for every part; isVisibleTo(&box)
    // tells whether the part would appear if the box were shown.
    EXPECT_FALSE(box.findChild<QWidget*>("wgtTitle")->isVisibleTo(&box));
    EXPECT_FALSE(box.findChild<QWidget*>("wgtBottom")->isVisibleTo(&box));
    EXPECT_TRUE(box.findChild<QWidget*>("wgtWait")->isVisibleTo(&box));
}

TEST(WaitBoxTest, TheBoxIsHiddenBeforeDoneShowsItsResult)
{
    QWidget parent;
    parent.show();
    bool called = false;
    // Starts as true, the failing value, so the check cannot pass unless done has run and found
    // each box hidden. The box still exists at that point, as the first test shows; it is only out
    // of sight.
    bool waitVisibleDuringDone = true;
    MessageBox::ShowWait<int>(
        &parent, [] { return 1; },
        [&](int*) {
            waitVisibleDuringDone = false;
            for (MessageBox* box : parent.findChildren<MessageBox*>())
                waitVisibleDuringDone = waitVisibleDuringDone || box->isVisible();
            called = true;
        });
    ASSERT_TRUE(WaitFor([&] { return called; }));
    EXPECT_FALSE(waitVisibleDuringDone) << "a result box would sit over a box still saying 请稍候";
}
