// Waiting calls: done runs later on the GUI thread, throws become failures,
// and the wait box always goes away.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>

#include <Utils/MessageBox.h>
#include <Utils/MessageBoxSink.h>

#include <expected>
#include <stdexcept>

#include "../SessionTestKit.h"
#include "Controller/Controller.h"

namespace {

using VendrelTest::WaitFor;

// The controller is a singleton that outlives the test while the widget dies with the fixture, so
// TearDown takes the widget away from it again. The wait boxes are children of this widget, which
// is how Boxes() finds them.
class RunWithWait : public ::testing::Test {
protected:
    void SetUp() override { Controller::Instance()->SetWidget(&widget); }
    void TearDown() override { Controller::Instance()->SetWidget(nullptr); }

    // A box released with deleteLater stays a child until its DeferredDelete event is handled.
    // Sending those events first makes the count cover live boxes.
    int Boxes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return widget.findChildren<MessageBox*>().size();
    }

    QWidget widget;
    MessageBoxSink sink;
};

TEST_F(RunWithWait, DoneRunsLaterOnTheGuiThreadAndTheBoxGoes)
{
    bool called = false;
    Qt::HANDLE doneThread = nullptr;
    Controller::Instance()->RunWithWait<int>([]() { return 42; },
                                             [&](int* value) {
                                                 called = *value == 42;
                                                 doneThread = QThread::currentThreadId();
                                                 // The box is still up while done runs; it goes after
                                                 // done has returned.
                                                 EXPECT_EQ(Boxes(), 1);
                                             });
    // Even if the work has already finished on its thread, done has to wait for the event loop,
    // which turns for the first time in WaitFor.
    EXPECT_FALSE(called);
    EXPECT_EQ(sink.Shown(MessageBoxSink::Kind::Wait).size(), 1);
    ASSERT_TRUE(WaitFor([&]() { return called && Boxes() == 0; }));
    EXPECT_EQ(doneThread, QThread::currentThreadId());
}

// Each result type carries a failure in its own form: a reply whose basic is not ok, an unexpected
// value, or a list with one refused reply.
TEST_F(RunWithWait, ThrowingWorkHandsDoneAFailure)
{
    std::optional<bs::PauseTaskResp> reply;
    Controller::Instance()->RunWithWait<bs::PauseTaskResp>(
        []() -> bs::PauseTaskResp { throw std::runtime_error("boom"); }, [&](bs::PauseTaskResp* r) { reply = *r; });
    ASSERT_TRUE(WaitFor([&]() { return reply.has_value() && Boxes() == 0; }));
    EXPECT_FALSE(reply->basic().ok());
    EXPECT_EQ(reply->basic().msg(), "操作失败: boom");

    std::optional<std::expected<void, std::string>> outcome;
    // An int is no std::exception, so this takes the path without a what() text; hence the check
    // is for the error state and not for its wording.
    Controller::Instance()->RunWithWait<std::expected<void, std::string>>(
        []() -> std::expected<void, std::string> { throw 7; },
        [&](std::expected<void, std::string>* r) { outcome = *r; });
    ASSERT_TRUE(WaitFor([&]() { return outcome.has_value() && Boxes() == 0; }));
    EXPECT_FALSE(outcome->has_value());

    std::optional<QList<bs::ConfirmTestFrameResp>> list;
    Controller::Instance()->RunWithWait<QList<bs::ConfirmTestFrameResp>>(
        []() -> QList<bs::ConfirmTestFrameResp> { throw std::runtime_error("x"); },
        [&](QList<bs::ConfirmTestFrameResp>* r) { list = *r; });
    ASSERT_TRUE(WaitFor([&]() { return list.has_value() && Boxes() == 0; }));
    // The failure arrives as one refused entry, not as an empty list, so code that loops over the
    // replies meets it.
    ASSERT_EQ(list->size(), 1);
    EXPECT_FALSE(list->first().basic().ok());
}

TEST_F(RunWithWait, ThrowingDoneStillReleasesTheBox)
{
    bool reached = false;
    Controller::Instance()->RunWithWait<int>([]() { return 1; },
                                             [&](int*) {
                                                 // Set before the throw, so the wait below can tell
                                                 // that done was entered and not skipped.
                                                 reached = true;
                                                 throw std::runtime_error("done failed");
                                             });
    ASSERT_TRUE(WaitFor([&]() { return reached && Boxes() == 0; }));
}

TEST_F(RunWithWait, DoneOfAGoneContextIsSkippedAndTheBoxGoes)
{
    // The work blocks on release until the context has been deleted, so done can't become due
    // while the context is still alive. The flag is atomic because the worker thread polls it.
    auto* context = new QObject();
    std::atomic<bool> release{false};
    bool called = false;
    Controller::Instance()->RunWithWait<int>(
        context,
        [&]() {
            while (!release)
                QThread::msleep(1); // paces the poll of the release
            return 1;
        },
        [&](int*) { called = true; });
    delete context;
    release = true;
    ASSERT_TRUE(WaitFor([&]() { return Boxes() == 0; }));
    // One more turn of the event loop gives a done that is still queued its chance to run before
    // the flag is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST_F(RunWithWait, NestedCallShowsASecondBoxWhileTheFirstIsUp)
{
    bool innerDone = false;
    Controller::Instance()->RunWithWait<int>([]() { return 1; },
                                             [&](int*) {
                                                 Controller::Instance()->RunWithWait<int>(
                                                     []() { return 2; }, [&](int*) { innerDone = true; });
                                                 // The outer box stays until the outer done returns,
                                                 // so the inner call adds a second one.
                                                 EXPECT_EQ(Boxes(), 2);
                                             });
    ASSERT_TRUE(WaitFor([&]() { return innerDone && Boxes() == 0; }));
    // The sink counts the boxes ever shown, while Boxes() counts those still alive.
    EXPECT_EQ(sink.Shown(MessageBoxSink::Kind::Wait).size(), 2);
}

} // namespace
