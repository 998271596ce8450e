/*
 * Turns raw transport errors into Chinese sentences a user can act on. ReadableFailure splits a
 * text at a known prefix and hands the rest to TransportFailureText, which strips web addresses
 * and then tries its word lists in turn; the first list that matches decides.
 */
#include "Utils/TransportFailure.h"

#include <QRegularExpression>

#include <glog/logging.h>

namespace {

bool HasAny(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (text.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

QString TransportFailureText(const QString& text)
{
    // The address a failure names says nothing of the failure.
    const QString raw = QString(text).remove(QRegularExpression("https?://\\S*")).trimmed();
    // Our own texts (and the service's) are already readable.
    if (!raw.contains(QRegularExpression("[A-Za-z]")))
        return raw.isEmpty() ? QStringLiteral("网络异常，请稍后重试。") : raw;
    if (HasAny(raw, {"certificate", "ssl", "tls", "handshake"}))
        return QStringLiteral("服务器证书校验失败，请检查系统时间和网络环境后重试。");
    // The order of the lists settles texts that fit several: "Failed to connect: Connection timed
    // out" is told as a timeout, because this list is tried before the one holding "failed to
    // connect".
    if (HasAny(raw, {"timed out", "timeout", "deadline", "请求超时"}))
        return QStringLiteral("连接服务器超时，请检查网络后重试。");
    if (HasAny(raw, {"resolve", "dns", "name or service not known"}))
        return QStringLiteral("无法解析服务器地址，请检查网络连接。");
    if (HasAny(raw,
               {"refused", "failed to connect", "couldn't connect", "could not connect", "unreachable", "no route"}))
        return QStringLiteral("无法连接服务器，请检查网络连接后重试。");
    if (HasAny(raw, {"reset", "socket closed", "broken pipe", "connection closed", "empty reply"}))
        return QStringLiteral("与服务器的连接中断，请稍后重试。");
    // Tried once no word list has matched: "HTTP 502 Bad Gateway" gets this far and puts 502 into
    // the sentence.
    const QRegularExpressionMatch status = QRegularExpression("HTTP (\\d{3})").match(raw);
    if (status.hasMatch()) {
        const QString code = status.captured(1);
        if (code == QLatin1String("404"))
            return QStringLiteral("服务器上找不到该服务（HTTP 404），请稍后重试或联系客服。");
        return QStringLiteral("服务器返回错误（HTTP %1），请稍后重试。").arg(code);
    }
    // A Chinese reason of ours that names something in Latin letters ("MD5")
    // is no transport's wording.
    if (raw.contains(QRegularExpression("\\p{Han}")))
        return raw;
    return QStringLiteral("网络异常，请稍后重试。");
}

// With the prefix "下载失败: ", the text "下载失败: Connection refused" keeps its prefix and ends in the
// sentence for a server that cannot be reached. A text without the prefix comes back unchanged.
QString ReadableFailure(const QString& text, const QString& prefix, const char* where)
{
    const int at = text.indexOf(prefix);
    if (at < 0)
        return text;
    const QString raw = text.mid(at + prefix.size());
    const QString sentence = TransportFailureText(raw);
    // The caller gets the replaced wording, so the original is kept in the log.
    if (sentence != raw)
        LOG(WARNING) << where << " " << text.toStdString();
    return text.left(at + prefix.size()) + sentence;
}
