// The timing structs owned by Utils have one storage per process: a value set
// here, in the test binary, is the value that Utils' own code reads.
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>

#include <type_traits>

#include "Utils/Http.h"
#include "Utils/S3/Timing.h"
#include "Utils/SubProcess.h"
#include "Utils/Sync/GlobalSpeedCalculator.h"
#include "Utils/ToolTip.h"
#include "Utils/WidgetTiming.h"
#include "WaitFor.h"

using namespace std::chrono_literals;

// One shape: Get() hands out a copy, Set() takes the whole struct.
template <typename T>
constexpr bool kOneShape =
    std::is_same_v<decltype(T::Get()), T>&& std::is_same_v<decltype(T::Set(std::declval<const T&>())), void>;
static_assert(kOneShape<Http::Timing>);
static_assert(kOneShape<S3::Timing>);
static_assert(kOneShape<SubProcess::Timing>);
static_assert(kOneShape<Sync::GlobalSpeedCalculator::Timing>);
static_assert(kOneShape<WidgetTiming>);

TEST(TimingTest, AValueSetByTheTestIsWhatUtilsReads)
{
    const WidgetTiming saved = WidgetTiming::Get();
    WidgetTiming timing = saved;
    timing.toolTipVisibleMs = 12345;
    WidgetTiming::Set(timing);
    QWidget anchor;
    anchor.show();
    ToolTip::Show(&anchor, "x", 2);
    ASSERT_NE(ToolTip::Current(), nullptr);
    auto* hideTimer = ToolTip::Current()->findChild<QTimer*>();
    ASSERT_NE(hideTimer, nullptr);
    EXPECT_EQ(hideTimer->interval(), 12345);
    ToolTip::Hide();
    WidgetTiming::Set(saved);
}

TEST(TimingTest, TheSpeedReportFollowsAChangedInterval)
{
    auto* global = Sync::GlobalSpeedCalculator::Instance();
    const auto saved = Sync::GlobalSpeedCalculator::Timing::Get();
    auto timing = saved;
    timing.reportInterval = 37ms;
    Sync::GlobalSpeedCalculator::Timing::Set(timing);
    auto* timer = global->findChild<QTimer*>();
    EXPECT_TRUE(WaitFor([&] {
        timer = global->findChild<QTimer*>();
        return timer && timer->interval() == 37;
    }));
    Sync::GlobalSpeedCalculator::Timing::Set(saved);
}

// The rates feed only the view that shows them: hidden (the window in the
// tray) the report timer stops, shown again the rate comes at once and the
// timer runs; once the view is gone the reports run all the time again.
TEST(TimingTest, TheSpeedReportRunsOnlyWhileItsViewIsShown)
{
    auto* global = Sync::GlobalSpeedCalculator::Instance();
    const auto saved = Sync::GlobalSpeedCalculator::Timing::Get();
    auto timing = saved;
    timing.reportInterval = 20ms;
    Sync::GlobalSpeedCalculator::Timing::Set(timing);
    ASSERT_TRUE(WaitFor([&] { return global->IsReporting(); }));
    {
        QWidget window;
        auto* view = new QWidget(&window);
        global->ReportWhileShown(view);
        EXPECT_FALSE(global->IsReporting()); // not shown yet

        QStringList downloads;
        QObject receiver;
        QObject::connect(global, &Sync::GlobalSpeedCalculator::SglDownloadNetSpeed, &receiver,
                         [&](const QString& text) { downloads << text; });
        global->AddDownloadedSize(1000000);
        window.show();
        EXPECT_TRUE(global->IsReporting());
        ASSERT_FALSE(downloads.isEmpty()); // at once, not a report later
        EXPECT_NE(downloads.first(), "0.00Kbps");
        ASSERT_TRUE(WaitFor([&] { return downloads.size() >= 3; }));

        window.hide();
        EXPECT_FALSE(global->IsReporting());
        window.show();
        EXPECT_TRUE(global->IsReporting());
        window.hide();
    }
    EXPECT_TRUE(global->IsReporting());
    Sync::GlobalSpeedCalculator::Timing::Set(saved);
}

TEST(TimingTest, GetHandsOutACopy)
{
    const Http::Timing saved = Http::Timing::Get();
    Http::Timing copy = Http::Timing::Get();
    copy.stallTimeout = 1s;
    EXPECT_EQ(Http::Timing::Get().stallTimeout, saved.stallTimeout);
    Http::Timing::Set(copy);
    EXPECT_EQ(Http::Timing::Get().stallTimeout, 1s);
    Http::Timing::Set(saved);
}
