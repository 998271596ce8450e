/*
 * Each function only logs a warning with the task id it was given, or the ids joined with commas;
 * no preview, mail, clone or download happens here.
 */
#include "Pages/underway_seams.h"

#include <glog/logging.h>

namespace underwaySeam {

void showPreview(const QString& taskId)
{
    LOG(WARNING) << "SEAM 预览 " << taskId.toStdString();
}

void sendEmail(const QStringList& taskIds)
{
    LOG(WARNING) << "SEAM 发送结果到邮箱 " << taskIds.join(',').toStdString();
}

void cloneTask(const QString& taskId)
{
    LOG(WARNING) << "SEAM 克隆任务 " << taskId.toStdString();
}

void downloadSource(const QString& taskId)
{
    LOG(WARNING) << "SEAM 下载源文件 " << taskId.toStdString();
}

} // namespace underwaySeam
