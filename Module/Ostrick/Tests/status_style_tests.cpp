// The states of tasks, result downloads, completed entries and local uploads
// as every task view shows them, and the texts of a task record.
#include <gtest/gtest.h>

#include <QDateTime>

#include "Logic/completed_task_entry.h"
#include "task_view_test_kit.h"

namespace OstrickTest {
namespace {

using StatusStyleTest = TaskViewTest;

// Builds records by hand, asks each for its style or text, and compares the answer with literal
// values. An Expect row holds the wanted look and expectStyle checks it field by field, so the
// tests are mostly tables walked in a loop. Records for tasks, downloads, completed entries and
// uploads all return the same StatusStyle, which lets one helper serve them. The fixture's
// captured log is the second output: a state without a style of its own must leave exactly one
// error there, while task status codes must leave nothing.
struct Expect {
    const char* label;
    const char* color;
    const char* tip;
    // Bare image name without folder or extension; an empty string means that no icon is expected.
    const char* icon;
    bool waiting;
    // True in these tables only for a failed transfer, packing or unpacking. A task with status 90
    // to 92 looks failed but keeps this false.
    bool failed;
};

void expectStyle(const StatusStyle& s, const Expect& e)
{
    EXPECT_EQ(s.label, QString::fromUtf8(e.label));
    EXPECT_EQ(s.color, QString::fromUtf8(e.color));
    EXPECT_EQ(s.tip, QString::fromUtf8(e.tip));
    // "status_wait" is compared as ":/images/status_wait.png". The empty name needs its own
    // branch, or the wanted value would become ":/images/.png" instead of an empty string.
    EXPECT_EQ(s.icon, e.icon[0] ? QStringLiteral(":/images/%1.png").arg(e.icon) : QString());
    EXPECT_EQ(s.waiting, e.waiting);
    EXPECT_EQ(s.failed, e.failed);
}

TEST_F(StatusStyleTest, EveryCloudStatusOfRendersAndConversions)
{
    const Expect env{"环境准备中", "#5FBB73", "正在下载场景和安装环境", "status_env_prepare", true, false};
    const Expect wait{"调度中", "#FDB553", "开始调度任务", "status_wait", true, false};
    struct Case {
        int status;
        Expect render;
        Expect convert;
    };
    // Codes 99, 150 and -1 take the same look as 20 to 40 and 80, so a code without a look of its
    // own reads as preparing. Conversions differ from renders only at 50 and at 90 to 92; at 100
    // both columns hold the same text.
    const Case cases[] = {
        {0, wait, wait},
        {1, wait, wait},
        {10, wait, wait},
        {20, env, env},
        {30, env, env},
        {40, env, env},
        {50,
         {"渲染中", "#3E8EF7", "任务正在渲染中", "status_rendering", false, false},
         {"转换中", "#3E8EF7", "任务正在转换中", "status_rendering", false, false}},
        {60,
         {"取消任务", "#FDB553", "任务取消中", "status_cancelled", false, false},
         {"取消任务", "#FDB553", "任务取消中", "status_cancelled", false, false}},
        {70,
         {"结算中", "#3E8EF7", "正在打包渲染结果", "status_rendering", true, false},
         {"结算中", "#3E8EF7", "正在打包渲染结果", "status_rendering", true, false}},
        {80, env, env},
        {90,
         {"渲染失败", "#FD727A", "任务渲染失败", "status_failure", false, false},
         {"转换失败", "#FD727A", "任务转换失败", "status_failure", false, false}},
        {91,
         {"渲染失败", "#FD727A", "任务渲染失败", "status_failure", false, false},
         {"转换失败", "#FD727A", "任务转换失败", "status_failure", false, false}},
        {92,
         {"渲染失败", "#FD727A", "任务渲染失败", "status_failure", false, false},
         {"转换失败", "#FD727A", "任务转换失败", "status_failure", false, false}},
        {99, env, env},
        {100,
         {"渲染完成", "#3E8EF7", "任务已经渲染完成", "status_completed", false, false},
         {"渲染完成", "#3E8EF7", "任务已经渲染完成", "status_completed", false, false}},
        {150, env, env},
        {-1, env, env},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        expectStyle(task("t", c.status, 0).statusStyle(), c.render);
        // Render types 0 and 1 must give the same wording; 1001 is the type that switches to the
        // conversion texts.
        expectStyle(task("t", c.status, 1).statusStyle(), c.render);
        expectStyle(task("t", c.status, 1001).statusStyle(), c.convert);
    }
    // Even -1 and 150 are styled silently, unlike an out-of-range download or upload state.
    EXPECT_TRUE(logs->Lines().empty());
}

TEST_F(StatusStyleTest, ArrearsThenTimeoutTerminate)
{
    struct Case {
        int status;
        bool arrears;
        bool timedOut;
        Expect style;
    };
    // The first row sets both flags and shows that arrears win over the timeout. Arrears also
    // force the failure icon, while a timeout replaces label, colour and tip and keeps the icon of
    // the status: 0 keeps status_wait and 60 keeps status_cancelled. The waiting flag comes from
    // the status in both cases, so 70 and 0 still wait.
    const Case cases[] = {
        {100, true, true, {"欠费终止", "#FD727A", "任务欠费导致取消", "status_failure", false, false}},
        {70, true, false, {"欠费终止", "#FD727A", "任务欠费导致取消", "status_failure", true, false}},
        {100, false, true, {"超时终止", "#FD727A", "任务渲染超时导致取消", "status_completed", false, false}},
        {0, false, true, {"超时终止", "#FD727A", "任务渲染超时导致取消", "status_wait", true, false}},
        {60, false, true, {"超时终止", "#FD727A", "任务渲染超时导致取消", "status_cancelled", false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        TaskEntry t = task("t", c.status);
        t.arrears = c.arrears;
        t.timedOut = c.timedOut;
        expectStyle(t.statusStyle(), c.style);
    }
}

TEST_F(StatusStyleTest, EveryDownloadState)
{
    // The index is the numeric value of DownloadState, so the order of the rows must follow the
    // enum. The last row belongs to 7, which gives an entirely empty style.
    const Expect expected[] = {
        {"下载等待", "#FDB553", "正在等待其他任务下载完成", "status_wait", true, false},
        {"下载中", "#53C4DD", "网速: 2.5MB/s", "status_downloading", false, false},
        {"下载失败", "#FD727A", "下载异常，可直接联系客服", "status_failure", false, true},
        {"解压等待", "#FDB553", "正在等待其他任务解压缩完成", "status_wait", true, false},
        {"解压缩中", "#53C4DD", "结果文件解压缩", "status_downloading", false, false},
        {"解压缩失败", "#FD727A", "渲染结果压缩包解压失败", "status_failure", false, true},
        {"已下载", "#5FBB73", "渲染结果已下载", "status_download_completed", false, false},
        {"", "", "", "", false, false},
    };
    for (int state = 0; state <= 7; ++state) {
        SCOPED_TRACE(state);
        transmit::DownloadProgress record;
        record.state = static_cast<transmit::DownloadState>(state);
        // Set for each state, yet it may appear only in the tip of state 1.
        record.detail = "2.5MB/s";
        expectStyle(record.statusStyle(), expected[state]);
    }
    // The list covers the whole loop, so it also proves that states 0 to 6 logged nothing and that
    // 7 was reported once.
    EXPECT_EQ(logs->Messages(google::GLOG_ERROR), std::vector<std::string>{"任务状态不正确 7"});

    transmit::DownloadProgress running;
    running.state = transmit::DownloadState::Downloading;
    // Without a detail the prefix stays, including its trailing space.
    EXPECT_EQ(running.statusStyle().tip, "网速: ");
}

TEST_F(StatusStyleTest, CompletedEntryStates)
{
    CompletedTaskEntry entry;
    entry.task = task("t", 92);
    // The progress record already says Unpacked, but the entry's own downloadState is still at its
    // default and decides, so the result reads as not downloaded.
    entry.download.state = transmit::DownloadState::Unpacked;
    expectStyle(entry.statusStyle(), {"未下载", "#FDB553", "结果文件还未下载", "status_wait", false, false});
    // From Started on, the style is taken from the progress record, here its failure.
    entry.downloadState = ResultDownload::Started;
    entry.download.state = transmit::DownloadState::DownloadFailed;
    expectStyle(entry.statusStyle(),
                {"下载失败", "#FD727A", "下载异常，可直接联系客服", "status_failure", false, true});
    entry.downloadState = ResultDownload::Downloaded;
    entry.download.state = transmit::DownloadState::Unpacked;
    expectStyle(entry.statusStyle(),
                {"已下载", "#5FBB73", "渲染结果已下载", "status_download_completed", false, false});
    EXPECT_TRUE(logs->Lines().empty());

    // A value outside the enum falls back to the style of the task itself, status 92 here, and
    // logs an error.
    entry.downloadState = static_cast<ResultDownload>(3);
    expectStyle(entry.statusStyle(), {"渲染失败", "#FD727A", "任务渲染失败", "status_failure", false, false});
    EXPECT_EQ(logs->Messages(google::GLOG_ERROR), std::vector<std::string>{"任务状态不正确3"});
}

TEST_F(StatusStyleTest, EveryUploadState)
{
    // Indexed by the numeric value of UploadState, with 7 again as the value that has no style.
    const Expect expected[] = {
        {"等待压缩", "#FDB553", "等待其他任务打包完成", "status_wait", true, false},
        {"压缩中", "#3E8EF7", "资源文件打包中", "status_compressing", false, false},
        {"压缩失败", "#FD727A", "场景资源文件打包失败", "status_failure", false, true},
        {"等待上传", "#FDB553", "等待其他任务上传完成", "status_wait", true, false},
        {"上传中", "#3E8EF7", "网速: 1.2MB/s", "status_uploading", false, false},
        {"上传失败", "#FD727A", "任务上传失败", "status_failure", false, true},
        {"上传完成", "#3E8EF7", "任务已经上传成功等待服务器响应", "status_completed", false, false},
        {"", "", "", "", false, false},
    };
    for (int state = 0; state <= 7; ++state) {
        SCOPED_TRACE(state);
        transmit::UploadEntry record;
        record.state = static_cast<transmit::UploadState>(state);
        record.speed = "1.2MB/s";
        expectStyle(record.statusStyle(), expected[state]);
    }
    EXPECT_EQ(logs->Messages(google::GLOG_ERROR), std::vector<std::string>{"任务状态错误: 7"});
}

TEST_F(StatusStyleTest, TimesAreJudgedEachByItsOwnSize)
{
    // Both lambdas convert to local time with this format, so the expected texts hold in whatever
    // time zone the test runs.
    const QString format = QStringLiteral("MM-dd hh:mm:ss");
    const auto secs = [&](qint64 v) { return QDateTime::fromSecsSinceEpoch(v).toLocalTime().toString(format); };
    const auto msecs = [&](qint64 v) { return QDateTime::fromMSecsSinceEpoch(v).toLocalTime().toString(format); };
    struct Case {
        int64_t startAt;
        int64_t createAt;
        QString text;
    };
    // A start time of 0 gives way to the creation time, and the unit is then judged from the
    // chosen value alone. In the third row 1715000000123 is read as milliseconds although createAt
    // is in seconds. The last two rows fix the limit: 946656000000 still counts as seconds, one
    // more as milliseconds.
    const Case cases[] = {
        {0, 1715000000, secs(1715000000)},
        {0, 1715000000123, msecs(1715000000123)},
        {1715000000123, 1715000000, msecs(1715000000123)},
        {1715000000, 1715000000123, secs(1715000000)},
        {946656000000, 0, secs(946656000000)},
        {946656000001, 0, msecs(946656000001)},
    };
    for (const Case& c : cases) {
        TaskEntry t;
        t.startAt = c.startAt;
        t.createAt = c.createAt;
        EXPECT_EQ(t.timeText(), c.text) << c.startAt << " " << c.createAt;
    }
}

TEST_F(StatusStyleTest, DurationCameraFailureAndCostTexts)
{
    // 3723 is 1 * 3600 + 2 * 60 + 3. Hours do not roll over into days: 360000 / 3600 gives 100.
    const std::pair<int, const char*> durations[] = {
        {0, "00时00分00秒"}, {3723, "01时02分03秒"}, {3725, "01时02分05秒"}, {360000, "100时00分00秒"}};
    for (const auto& [seconds, text] : durations) {
        TaskEntry t;
        t.useSeconds = seconds;
        EXPECT_EQ(t.durationText(), QString::fromUtf8(text));
    }
    TaskEntry t = task("t", 92, 1001);
    t.cameraName = "2019";
    EXPECT_EQ(t.cameraText(), "模型转换至2019");
    // The conversion prefix depends on render type 1001; with type 1 the same name stands alone.
    t.renderType = 1;
    EXPECT_EQ(t.cameraText(), "2019");
    t.cameraName.clear();
    EXPECT_EQ(t.cameraText(), "");

    // 89 and 93 are the direct neighbours of the failed range 90 to 92.
    for (int status : {0, 60, 89, 93, 100})
        EXPECT_FALSE(task("t", status).isFailed()) << status;
    for (int status : {90, 91, 92})
        EXPECT_TRUE(task("t", status).isFailed()) << status;

    // Costs are rounded to two decimals, 3.456 to 3.46, and padded to two, 12.5 to 12.50.
    t.consumeActual = 3.456f;
    t.realCost = 12.5f;
    EXPECT_EQ(t.costText(), "3.46");
    EXPECT_EQ(t.realCostText(), "12.50");
}

} // namespace
} // namespace OstrickTest
