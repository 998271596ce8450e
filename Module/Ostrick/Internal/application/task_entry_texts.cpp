// What the task views show of a task record: its state and its texts.
#include <QDateTime>

#include "application/task_entry.h"

namespace {

// The render type that switches the texts below from rendering to model conversion.
constexpr int32_t kModelConvertMax = 1001;
// Times from 2000-01-01 on in milliseconds are at least this; anything
// smaller is a time in seconds.
constexpr int64_t kFirstMilliseconds = 946656000001LL;

// The size of the number decides its unit: 1700000000 is below the limit and read as seconds,
// 1700000000000 is above it and read as milliseconds, and both give the same moment in November
// 2023.
QDateTime storedTime(int64_t value)
{
    return value < kFirstMilliseconds ? QDateTime::fromSecsSinceEpoch(value) : QDateTime::fromMSecsSinceEpoch(value);
}

// Two is a minimum width: 7 becomes "07", while 123 stays "123".
QString twoDigits(int64_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

// Works in two steps: the status number picks a full style, then arrears or a timeout overwrites
// parts of it. The order matters, as a task with both flags shows the arrears texts.
StatusStyle TaskEntry::statusStyle() const
{
    const QString verb = renderType == kModelConvertMax ? QStringLiteral("转换") : QStringLiteral("渲染");
    StatusStyle s;
    switch (status) {
    case 0:
    case 1:
    case 10:
        s = {QStringLiteral("调度中"),
             QStringLiteral("#FDB553"),
             QStringLiteral("开始调度任务"),
             QStringLiteral(":/images/status_wait.png"),
             true,
             false};
        break;
    case 50:
        s = {verb + QStringLiteral("中"),
             QStringLiteral("#3E8EF7"),
             QStringLiteral("任务正在") + verb + QStringLiteral("中"),
             QStringLiteral(":/images/status_rendering.png"),
             false,
             false};
        break;
    // The label still speaks of cancelling, though isCompletedStatus already files this status as
    // finished.
    case 60:
        s = {QStringLiteral("取消任务"),
             QStringLiteral("#FDB553"),
             QStringLiteral("任务取消中"),
             QStringLiteral(":/images/status_cancelled.png"),
             false,
             false};
        break;
    case 70:
        s = {QStringLiteral("结算中"),
             QStringLiteral("#3E8EF7"),
             QStringLiteral("正在打包渲染结果"),
             QStringLiteral(":/images/status_rendering.png"),
             true,
             false};
        break;
    case 90:
    case 91:
    case 92:
        s = {verb + QStringLiteral("失败"),
             QStringLiteral("#FD727A"),
             QStringLiteral("任务") + verb + QStringLiteral("失败"),
             QStringLiteral(":/images/status_failure.png"),
             false,
             false};
        break;
    case 100:
        s = {QStringLiteral("渲染完成"),
             QStringLiteral("#3E8EF7"),
             QStringLiteral("任务已经渲染完成"),
             QStringLiteral(":/images/status_completed.png"),
             false,
             false};
        break;
    // Any number without a case of its own lands here, so a status new to this code shows as
    // preparing the environment, not as an error.
    default:
        s = {QStringLiteral("环境准备中"),
             QStringLiteral("#5FBB73"),
             QStringLiteral("正在下载场景和安装环境"),
             QStringLiteral(":/images/status_env_prepare.png"),
             true,
             false};
        break;
    }
    // Checked after the switch, so the flag wins over the status: a task with status 90 and
    // arrears reads "欠费终止", not "渲染失败".
    if (arrears) {
        s.label = QStringLiteral("欠费终止");
        s.color = QStringLiteral("#FD727A");
        s.tip = QStringLiteral("任务欠费导致取消");
        s.icon = QStringLiteral(":/images/status_failure.png");
    } else if (timedOut) {
        s.label = QStringLiteral("超时终止");
        s.color = QStringLiteral("#FD727A");
        s.tip = QStringLiteral("任务渲染超时导致取消");
    }
    return s;
}

QString TaskEntry::timeText() const
{
    return timeTextOf(startAt != 0 ? startAt : createAt);
}

QString TaskEntry::timeTextOf(int64_t stored)
{
    return storedTime(stored).toLocalTime().toString(QStringLiteral("MM-dd hh:mm:ss"));
}

QString TaskEntry::durationText() const
{
    // 3725 seconds give "01时02分05秒". Hours are not folded into days, so 360000 seconds give
    // "100时00分00秒".
    const int64_t seconds = useSeconds;
    return QStringLiteral("%1时%2分%3秒")
        .arg(twoDigits(seconds / 3600), twoDigits(seconds % 3600 / 60), twoDigits(seconds % 60));
}

QString TaskEntry::cameraText() const
{
    const QString camera = QString::fromStdString(cameraName);
    return renderType == kModelConvertMax ? QStringLiteral("模型转换至") + camera : camera;
}

bool TaskEntry::isFailed() const
{
    // The same three numbers share the failure style in statusStyle. Arrears and timeouts are not
    // looked at, so a task ended by one of them counts as failed only if its status says so.
    return status == 90 || status == 91 || status == 92;
}

QString TaskEntry::costText() const
{
    // Fixed notation keeps both decimals: 2.5 reads "2.50" and 0 reads "0.00".
    return QString::number(double(consumeActual), 'f', 2);
}

QString TaskEntry::realCostText() const
{
    return QString::number(double(realCost), 'f', 2);
}
