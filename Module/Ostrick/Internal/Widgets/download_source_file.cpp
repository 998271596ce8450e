/*
 * Refuses the download with an error message while the balance is below zero, otherwise opens the
 * task's address; a balance of exactly 0 still passes.
 */
#include "Widgets/download_source_file.h"

#include "Common/sysutil.h"
#include "Session/sessionRe.h"
#include "Widgets/message_dialog.h"

void downloadSourceFile(const QString& taskId)
{
    SessionRe* session = SessionRe::instance();
    if (session->basicAsset().balance() < 0) {
        MessageDialog::showError(QStringLiteral("下载失败"),
                                 QStringLiteral("账户余额不足，充值后才能恢复下载任务功能。"));
        return;
    }
    if (!sysutil::openUrl(session->sourceDownloadUrl(taskId)))
        MessageDialog::showOpenUrlError();
}
