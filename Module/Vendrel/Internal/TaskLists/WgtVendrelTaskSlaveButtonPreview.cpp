/*
 * Fetches the preview links of a frame job in status 20 through the controller's waiting helper
 * and shows them in a dialog. Another status or a failed reply ends in an error message.
 */
#include "WgtVendrelTaskSlave.h"

#include "Controller/Controller.h"
#include "Session/Session.h"
#include "WgtVendrelPreview.h"

WgtVendrelTaskSlave::ButtonPreview::ButtonPreview(QWidget* parent)
    : Button(":/Image/Vendrel/SlavePreview.png", parent)
{
}

void WgtVendrelTaskSlave::ButtonPreview::SlotClicked()
{
    if (row->slave->task_status() != 20) {
        Controller::Instance()->ShowError(QStringLiteral("查看预览失败"),
                                          QStringLiteral("任务未在渲染中，请稍后查看。"));
        return;
    }
    // The request uses copies: the table may refill while it runs.
    const std::string slaveId = row->slave->task_id();
    // A row without a master task sends a default-constructed service, so no null pointer is
    // followed.
    const pb::OSSService service =
        row->master && row->master->task ? row->master->task->oss_service() : pb::OSSService();
    Controller::Instance()->RunWithWait<bs::FindTaskPreviewResp>(
        [slaveId, service] { return Session::Instance()->FindTaskPreview(slaveId, service); },
        [](bs::FindTaskPreviewResp* reply) {
            if (!reply->basic().ok()) {
                Controller::Instance()->ShowError(QStringLiteral("获取预览链接失败"),
                                                  QString::fromStdString(reply->basic().msg()));
                return;
            }
            WgtVendrelPreview preview(QString::fromStdString(reply->url_picture()),
                                      QString::fromStdString(reply->url_progress()));
            // exec() returns only once the dialog is closed, so the preview can live on the stack.
            preview.exec();
        });
}
