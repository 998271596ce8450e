// The styles of the transfer records' states, as every task view shows them.
#include <glog/logging.h>

#include "Logic/transmit/common.h"
#include "Logic/transmit/upload_entry.h"

namespace transmit {

namespace {

// The waiting and failure looks are shared by both records, so a download and an upload in a like
// state show the same colour and icon.
const QString kWaitColor = QStringLiteral("#FDB553");
const QString kFailColor = QStringLiteral("#FD727A");
const QString kWaitIcon = QStringLiteral(":/images/status_wait.png");
const QString kFailIcon = QStringLiteral(":/images/status_failure.png");

// Fills the four display fields and leaves waiting and failed at false. The label comes as UTF-8
// bytes, hence fromUtf8.
StatusStyle style(const char* label, const QString& color, const QString& tip, const QString& icon)
{
    StatusStyle s;
    s.label = QString::fromUtf8(label);
    s.color = color;
    s.tip = tip;
    s.icon = icon;
    return s;
}

} // namespace

// Each case assigns a whole style and only then sets its flag: the assignment replaces s, so a
// flag set earlier would be lost. Downloading, Unpacking and Unpacked set none and so ask for
// neither panel.
StatusStyle DownloadProgress::statusStyle() const
{
    const QString running = QStringLiteral("#53C4DD");
    const QString runningIcon = QStringLiteral(":/images/status_downloading.png");
    StatusStyle s;
    switch (state) {
    case DownloadState::NotStarted:
        s = style("下载等待", kWaitColor, QStringLiteral("正在等待其他任务下载完成"), kWaitIcon);
        s.waiting = true;
        break;
    case DownloadState::Downloading:
        // The rate shown here is taken from detail, not from speed.
        s = style("下载中", running, QStringLiteral("网速: ") + QString::fromStdString(detail), runningIcon);
        break;
    case DownloadState::DownloadFailed:
        // With the reason "下载目录不存在" the tip reads "下载异常：下载目录不存在"; the longer error text is not
        // part of the tip.
        s = style("下载失败", kFailColor,
                  reason.empty() ? QStringLiteral("下载异常，可直接联系客服")
                                 : QStringLiteral("下载异常：") + QString::fromStdString(reason),
                  kFailIcon);
        s.failed = true;
        break;
    // A finished download still counts as waiting, because its result cannot be used until the
    // unzip queue has taken it.
    case DownloadState::Downloaded:
        s = style("解压等待", kWaitColor, QStringLiteral("正在等待其他任务解压缩完成"), kWaitIcon);
        s.waiting = true;
        break;
    case DownloadState::Unpacking:
        s = style("解压缩中", running, QStringLiteral("结果文件解压缩"), runningIcon);
        break;
    // Unlike a failed download, this tip is fixed: neither reason nor error is looked at.
    case DownloadState::UnpackFailed:
        s = style("解压缩失败", kFailColor, QStringLiteral("渲染结果压缩包解压失败"), kFailIcon);
        s.failed = true;
        break;
    case DownloadState::Unpacked:
        s = style("已下载", QStringLiteral("#5FBB73"), QStringLiteral("渲染结果已下载"),
                  QStringLiteral(":/images/status_download_completed.png"));
        break;
    default:
        // s is still as constructed here: empty texts and both flags false.
        LOG(ERROR) << "任务状态不正确 " << state;
        break;
    }
    return s;
}

// The cases choose only texts, colour and icon; both flags are worked out from the state after the
// switch.
StatusStyle UploadEntry::statusStyle() const
{
    const QString running = QStringLiteral("#3E8EF7");
    StatusStyle s;
    switch (state) {
    case UploadState::WaitingToPack:
        s = style("等待压缩", kWaitColor, QStringLiteral("等待其他任务打包完成"), kWaitIcon);
        break;
    case UploadState::Packing:
        s = style("压缩中", running, QStringLiteral("资源文件打包中"),
                  QStringLiteral(":/images/status_compressing.png"));
        break;
    case UploadState::PackFailed:
        s = style("压缩失败", kFailColor, QStringLiteral("场景资源文件打包失败"), kFailIcon);
        break;
    case UploadState::WaitingToUpload:
        s = style("等待上传", kWaitColor, QStringLiteral("等待其他任务上传完成"), kWaitIcon);
        break;
    case UploadState::Uploading:
        // TaskUploader clears speed before its first report, so the tip starts as the bare "网速: "
        // until progress arrives.
        s = style("上传中", running, QStringLiteral("网速: %1").arg(QString::fromStdString(speed)),
                  QStringLiteral(":/images/status_uploading.png"));
        break;
    case UploadState::UploadFailed:
        s = style("上传失败", kFailColor, QStringLiteral("任务上传失败"), kFailIcon);
        break;
    case UploadState::Announced:
        // A finished step: the colour and icon of a finished task.
        s = style("上传完成", running, QStringLiteral("任务已经上传成功等待服务器响应"),
                  QStringLiteral(":/images/status_completed.png"));
        break;
    default:
        LOG(ERROR) << "任务状态错误: " << state;
        break;
    }
    // Set after the switch, since each case replaces s. No state sets both flags, and an unknown
    // number sets neither.
    s.waiting = state == UploadState::WaitingToPack || state == UploadState::WaitingToUpload;
    s.failed = state == UploadState::PackFailed || state == UploadState::UploadFailed;
    return s;
}

} // namespace transmit
