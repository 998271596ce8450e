/*
 * Separates the part of a failure text worth keeping from the transport's part, and has only the
 * latter reworded.
 */
#include "Upload/TransferFailure.h"

#include <QRegularExpression>

#include <glog/logging.h>

#include <Utils/TransportFailure.h>

namespace TransferFailure {

QString OfService(const std::string& message)
{
    return ReadableFailure(QString::fromUtf8(message.c_str()), QString::fromUtf8(kServiceRequestFailed), "UploadImpl");
}

QString OfStore(const std::string& error)
{
    const QString text = QString::fromStdString(error);
    // Where the network's or the store's words begin, after the object's name.
    static const QRegularExpression raw(
        QStringLiteral("(?<=: )(?:网络请求失败: |请求超时: |(?:服务器返回错误 )?HTTP \\d{3})"));
    // In "上传 b/k 失败: HTTP 503" the match starts at "HTTP", because the lookbehind leaves ": "
    // outside it; "上传 b/k 失败: " is kept as it stands.
    const QRegularExpressionMatch found = raw.match(text);
    if (!found.hasMatch())
        return text;
    LOG(WARNING) << "UploadImpl 存储服务请求失败 " << error;
    return text.left(found.capturedStart()) + TransportFailureText(text.mid(found.capturedStart()));
}

} // namespace TransferFailure
