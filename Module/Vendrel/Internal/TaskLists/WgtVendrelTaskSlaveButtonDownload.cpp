/*
 * Starts a download of the row's single frame job, passing its display name keyed by id; any
 * status but 100 gets an error message instead.
 */
#include "WgtVendrelTaskSlave.h"

#include "Controller/Controller.h"
#include "Download/WgtTaskSlaveDownloader.h"

WgtVendrelTaskSlave::ButtonDownload::ButtonDownload(QWidget* parent)
    : Button(":/Image/Vendrel/SlaveDownload.png", parent)
{
}

void WgtVendrelTaskSlave::ButtonDownload::SlotClicked()
{
    if (row->slave->task_status() != 100) {
        Controller::Instance()->ShowError(QStringLiteral("下载失败"), QStringLiteral("只有渲染成功的任务可以下载。"));
        return;
    }
    WgtTaskSlaveDownloader::Run(row->master, {SlaveId()}, {{SlaveId(), FrameName(*row->slave)}});
}
