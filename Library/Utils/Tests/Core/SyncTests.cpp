/*
 * Checks the tools that worker threads share: a tree of cancellable contexts, speed texts,
 * calculators that turn byte counts into reports, and a loop of wakeable passes. Work is done on
 * threads without an event loop, while timer-driven reports need the GUI thread to process events.
 * For that reason the tests wait with TestKit::WaitFor on a condition instead of sleeping for a
 * fixed time. Values written by callbacks are atomic, guarded by a mutex, or read after the thread
 * that writes them has been joined.
 */
#include "Utils/Sync/Context.h"
#include "Utils/Sync/GlobalSpeedCalculator.h"
#include "Utils/Sync/PassLoop.h"
#include "Utils/Sync/Speed.h"
#include "Utils/Sync/SpeedCalculator.h"

#include "Support/Wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(UtilsSyncContext, CancelReachesEveryDescendantButNotTheParent)
{
    auto root = Sync::Context::New();
    auto child = Sync::Context::New(root);
    auto grandChild = Sync::Context::New(child);
    auto sibling = Sync::Context::New(root);

    // Cancelling goes down the tree from the node it is called on: the grandchild follows, the
    // root and the sibling do not.
    child->Cancel();
    EXPECT_FALSE(root->IsCancelled());
    EXPECT_TRUE(child->IsCancelled());
    EXPECT_TRUE(grandChild->IsCancelled());
    EXPECT_FALSE(sibling->IsCancelled());

    root->Cancel();
    EXPECT_TRUE(sibling->IsCancelled());
    // A child made under a cancelled parent starts cancelled.
    EXPECT_TRUE(Sync::Context::New(root)->IsCancelled());
}

TEST(UtilsSyncContext, WaitReturnsWhenEveryAddMetItsDone)
{
    auto context = Sync::Context::New(nullptr);
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    // Counted up before the threads start. If each worker added itself, Wait could find zero and
    // return before any had begun.
    context->Add(4);
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([&] {
            std::this_thread::sleep_for(20ms); // simulates work, so Wait has to block
            // Incremented before Done, so the count is complete when Wait returns.
            ++finished;
            context->Done();
        });
    }
    context->Wait();
    EXPECT_EQ(finished.load(), 4);
    for (auto& w : workers)
        w.join();
    // With nothing outstanding even a zero timeout succeeds; with one Add open the same call times
    // out and gives false.
    EXPECT_TRUE(context->WaitFor(0ms));
    context->Add(1);
    EXPECT_FALSE(context->WaitFor(10ms));
    context->Done();
}

TEST(UtilsSyncContext, CancelFromAnotherThreadWakesSleepersAndRunsHandlersOnce)
{
    auto root = Sync::Context::New();
    auto child = Sync::Context::New(root);
    std::atomic<int> calls{0};
    child->AddCancelHandler([&] { ++calls; });
    // Adds 100 so that one number tells the cases apart: 1 means the kept handler ran once and the
    // removed one not at all, even though the root is cancelled twice.
    const auto removed = child->AddCancelHandler([&] { calls += 100; });
    child->RemoveCancelHandler(removed);

    std::thread canceller([&] {
        // Most often lets the sleeper get to sleep first; a cancel before it
        // must also wake it, so either order passes.
        std::this_thread::sleep_for(30ms);
        root->Cancel();
        root->Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    // True means the sleep was cut short by a cancel, here one made on the parent. The 5 s bound
    // below lies well under the full 10 s.
    EXPECT_TRUE(child->SleepUnlessCancelled(10s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // The sleeper may wake while the canceller is still running handlers, so the count is read
    // after the join.
    canceller.join();
    EXPECT_EQ(calls.load(), 1);

    // A handler added after the cancel runs at once.
    child->AddCancelHandler([&] { ++calls; });
    EXPECT_EQ(calls.load(), 2);
}

TEST(UtilsSyncSpeed, Formats)
{
    struct Case {
        double rate;
        const char* text;
    };
    // Rates come in bytes per second and are shown in bits, in steps of 1000: 125 * 8 = 1000 gives
    // 1.00Kbps, 250e6 * 8 = 2e9 gives 2.00Gbps. Zero is shown in Kbps, too.
    for (const Case& c :
         {Case{0, "0.00Kbps"}, Case{125, "1.00Kbps"}, Case{125000, "1.00Mbps"}, Case{250e6, "2.00Gbps"}}) {
        EXPECT_EQ(Sync::Speed::FormatRate(c.rate), c.text);
    }
    EXPECT_EQ(Sync::Speed::FormatSize(512), "512B");
    // Sizes go in steps of 1024, unlike rates: 1536 / 1024 = 1.50.
    EXPECT_EQ(Sync::Speed::FormatSize(1536), "1.50KB");
    EXPECT_EQ(Sync::Speed::FormatProgress(1024 * 1024, 2 * 1024 * 1024), "1.00MB/2.00MB");
    EXPECT_EQ(Sync::Speed::Percent(5, 10), 50);
    // More than the total is held at 100, and a total of zero gives 0 instead of a division by
    // zero.
    EXPECT_EQ(Sync::Speed::Percent(20, 10), 100);
    EXPECT_EQ(Sync::Speed::Percent(5, 0), 0);
}

TEST(UtilsSyncSpeed, TypeTravelsThroughQueuedSignals)
{
    // A queued connection copies its arguments by registered type name, so the alias and the
    // spelled-out type are both looked up.
    EXPECT_NE(QMetaType::type("Sync::Speed::Type"), QMetaType::UnknownType);
    EXPECT_NE(QMetaType::type("std::shared_ptr<Sync::Speed>"), QMetaType::UnknownType);
}

TEST(UtilsSyncSpeedCalculator, ReportsOnAddFromAThreadWithoutEventLoop)
{
    std::vector<Sync::Speed> reports;
    std::mutex mutex;
    std::thread worker([&] {
        // Reports at most about every 20 ms against a total of 1000 bytes. The main thread sits in
        // join() meanwhile, so no GUI timer can help out.
        Sync::SpeedCalculator calculator(20ms, 1000, [&](const Sync::Speed::Type& s) {
            std::lock_guard lock(mutex);
            reports.push_back(*s);
        });
        for (int i = 0; i < 10; ++i) {
            calculator.Add(100);
            std::this_thread::sleep_for(10ms); // paces the adds across report periods
        }
        // Sends what was added since the last report; without it the tail could be missing from
        // the sum.
        calculator.Flush();
    });
    worker.join();
    std::lock_guard lock(mutex);
    ASSERT_GE(reports.size(), 2u);
    // The increments add up to the 10 * 100 bytes, so no byte is reported twice or lost between
    // reports.
    std::int64_t sum = 0;
    for (const auto& r : reports)
        sum += r.increment;
    EXPECT_EQ(sum, 1000);
    EXPECT_EQ(reports.back().transferredSize, 1000);
    EXPECT_EQ(reports.back().percent, 100);
    EXPECT_NE(reports.front().speedText, "0.00Kbps");
}

TEST(UtilsSyncSpeedCalculator, IdleRateFallsToZeroThroughTheGuiTimerAndStopsAfterDestruction)
{
    std::atomic<int> calls{0};
    std::string last;
    std::mutex mutex;
    auto calculator = std::make_unique<Sync::SpeedCalculator>(30ms, 0, [&](const Sync::Speed::Type& s) {
        std::lock_guard lock(mutex);
        ++calls;
        last = s->speedText;
    });
    // Bytes come from a thread that is gone at once. The later fall to zero therefore needs the
    // timer on the GUI thread.
    std::thread([&] { calculator->Add(5000); }).join();
    EXPECT_TRUE(TestKit::WaitFor([&] {
        std::lock_guard lock(mutex);
        // `last` starts out empty, so this holds only after a real report.
        return last == "0.00Kbps";
    }));
    calculator.reset();
    const int after = calls.load();
    // The condition can't hold, so this lets 100 ms pass, more than three report periods, in which
    // the count must stand still.
    TestKit::WaitFor([] { return false; }, 100ms);
    EXPECT_EQ(calls.load(), after);
}

// The GUI timer runs only while a rate is left to report: it stops once the
// idle rate has gone out (a host in the tray after its transfers is not woken
// ten times a second), and new bytes start it again, whether the calculator
// lives on or a new one comes.
TEST(UtilsSyncSpeedCalculator, GuiTimerStopsWhenIdleAndRunsAgainOnNewBytes)
{
    std::string last;
    std::mutex mutex;
    auto lastText = [&] {
        std::lock_guard lock(mutex);
        return last;
    };
    auto calculator = std::make_unique<Sync::SpeedCalculator>(30ms, 0, [&](const Sync::Speed::Type& s) {
        std::lock_guard lock(mutex);
        last = s->speedText;
    });
    // Nothing to report yet (a calculator of an earlier test may still be
    // finishing its last tick).
    EXPECT_TRUE(TestKit::WaitFor([] { return !Sync::SpeedCalculator::TimerRunning(); }));

    std::thread([&] { calculator->Add(5000); }).join();
    // The timer runs on another thread than the Add, so its start is waited for rather than
    // expected at once.
    ASSERT_TRUE(TestKit::WaitFor([] { return Sync::SpeedCalculator::TimerRunning(); }));
    ASSERT_TRUE(TestKit::WaitFor([&] { return lastText() == "0.00Kbps"; }));
    EXPECT_TRUE(TestKit::WaitFor([] { return !Sync::SpeedCalculator::TimerRunning(); }));

    std::thread([&] { calculator->Add(5000); }).join();
    ASSERT_TRUE(TestKit::WaitFor([] { return Sync::SpeedCalculator::TimerRunning(); }));
    // The text still reads "0.00Kbps" from the first round. Waiting for another rate first keeps
    // the next line from passing on that old text.
    ASSERT_TRUE(TestKit::WaitFor([&] { return lastText() != "0.00Kbps"; }));
    ASSERT_TRUE(TestKit::WaitFor([&] { return lastText() == "0.00Kbps"; }));
    EXPECT_TRUE(TestKit::WaitFor([] { return !Sync::SpeedCalculator::TimerRunning(); }));

    // A calculator destroyed with bytes unreported leaves the timer nothing to do.
    std::thread([&] { calculator->Add(5000); }).join();
    ASSERT_TRUE(TestKit::WaitFor([] { return Sync::SpeedCalculator::TimerRunning(); }));
    calculator.reset();
    EXPECT_TRUE(TestKit::WaitFor([] { return !Sync::SpeedCalculator::TimerRunning(); }));
}

TEST(UtilsSyncGlobalSpeedCalculator, StartsAtZeroAndEmitsRatesOnTheGuiThread)
{
    auto* global = Sync::GlobalSpeedCalculator::Instance();
    EXPECT_EQ(global, Sync::GlobalSpeedCalculator::Instance());
    // Holds as long as nothing earlier in the test process has added bytes to this singleton.
    EXPECT_EQ(global->UploadText(), "0.00Kbps");
    EXPECT_EQ(global->DownloadText(), "0.00Kbps");
    auto timing = Sync::GlobalSpeedCalculator::Timing::Get();
    timing.reportInterval = 50ms;
    Sync::GlobalSpeedCalculator::Timing::Set(timing);

    QStringList downloads;
    // Ties the lambda's connection to this scope. Declared after `downloads`, it is destroyed
    // first, so no signal can reach a list that is gone.
    QObject receiver;
    QObject::connect(global, &Sync::GlobalSpeedCalculator::SglDownloadNetSpeed, &receiver, [&](const QString& text) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        downloads << text;
    });
    QSignalSpy uploads(global, &Sync::GlobalSpeedCalculator::SglUploadNetSpeed);
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([global] {
            global->AddDownloadedSize(100000);
            global->AddUploadedSize(1);
        });
    for (auto& w : workers)
        w.join();
    ASSERT_TRUE(TestKit::WaitFor([&] { return downloads.size() >= 2; }));
    EXPECT_TRUE(std::any_of(downloads.begin(), downloads.end(), [](const QString& t) { return t != "0.00Kbps"; }));
    // Once the 3 * 100000 bytes have been counted, the rate must come back to zero by itself.
    EXPECT_TRUE(TestKit::WaitFor([&] { return downloads.last() == "0.00Kbps"; }));
    EXPECT_GE(uploads.count(), 2);
}

// The loop's passes: a wake-up cuts the long wait short, and a stop cancels
// the call in flight, ends the loop and lets no further call start.
TEST(SyncPassLoop, WakeCutsTheWaitShortAndStopCancelsTheRunningCall)
{
    Sync::PassLoop loop;
    std::atomic<int> passes{0};
    std::atomic<bool> inCall{false};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> stoppedDuringCall{false};
    loop.Rearm();
    EXPECT_TRUE(loop.Started());
    loop.Launch("TestLoop", [&] {
        // Wait gives true for a wake-up and false after a stop, which ends the loop. With an
        // hour's wait, passes come from Wake alone.
        while (loop.Wait(1h)) {
            if (++passes < 2)
                continue;
            // The function handed over is what Stop calls to break off the running call. BeginCall
            // gives false once the loop is stopped.
            ASSERT_TRUE(loop.BeginCall([&] { cancelled = true; }));
            // Set after BeginCall, so the Stop below is sure to meet a registered call.
            inCall = true;
            while (!cancelled)
                std::this_thread::yield();
            // True when a stop arrived between BeginCall and here.
            stoppedDuringCall = loop.EndCall();
        }
    });
    // The thread may not have reached Wait yet, so a wake-up that comes early has to be
    // remembered.
    loop.Wake();
    // The first pass is awaited before the second Wake; two in quick succession could be served by
    // one pass, and the call would not start.
    ASSERT_TRUE(TestKit::WaitFor([&] { return passes == 1; }));
    loop.Wake();
    ASSERT_TRUE(TestKit::WaitFor([&] { return inCall.load(); }));
    loop.Stop();
    // The loop's thread writes `stoppedDuringCall` after the cancel, so it is read after the join.
    EXPECT_TRUE(loop.Join());
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(stoppedDuringCall);
    EXPECT_FALSE(loop.BeginCall([] {}));
}
