#include "Session/sessionRe_transport.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "Common/ostrick_timing.h"
#include "Protocol/json_form.h"

namespace sessionRe {

QString formatNetworkError(const QString& operation, const QString& detail)
{
    return operation + QStringLiteral("失败\n") +
           QStringLiteral("1、请检查网络连接是否正常，可点【基本设置 - 重置网络】；\n"
                          "2、平台为加密传输，请查看电脑时间是否与北京时间一致，若不一致，请改为北京时间；\n"
                          "3、可以关闭翻墙软件后在尝试相关操作；\n"
                          "4、可直接联系客服协助处理；") +
           QStringLiteral("\n\n错误代码:\n") + detail;
}

QString notConnectedText()
{
    return QStringLiteral("未连接服务器");
}

std::chrono::milliseconds grpcDeadline(bool shortDeadline)
{
    const OstrickTiming timing = OstrickTiming::Get();
    return shortDeadline ? timing.shortCallDeadline : timing.callDeadline;
}

Exchange httpExchange(const QString& url, const google::protobuf::MessageLite& request,
                      google::protobuf::MessageLite* response)
{
    if (url.isEmpty())
        return {false, notConnectedText(), 0};
    const auto json = protocol::toJson(request);
    const QByteArray body = json ? QByteArray::fromStdString(*json) : QByteArray();

    // A manager and a loop of this call's own, so any thread can make it.
    QNetworkAccessManager manager;
    QEventLoop loop;
    QObject::connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    QNetworkRequest post{QUrl(url)};
    post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    // Without a bound a reply that never finishes would block the caller for
    // good; expiry reads as a network error, so the policy goes on.
    post.setTransferTimeout(static_cast<int>(OstrickTiming::Get().httpAttemptLimit.count()));
    QNetworkReply* reply = manager.post(post, body);
    {
        // The module's teardown aborts the request on this thread's loop.
        const teardown::Watch ending(
            [reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); });
        if (!reply->isFinished())
            loop.exec();
    }
    if (reply->error() != QNetworkReply::NoError) {
        const QString detail = reply->errorString();
        reply->deleteLater();
        return {false, detail, 0};
    }
    QByteArray answer = reply->readAll();
    const int nul = answer.indexOf('\0');
    if (nul >= 0)
        answer.truncate(nul);
    // A body that does not parse leaves the response empty: a refusal with an
    // empty text.
    (void)protocol::fromJson(std::string_view(answer.constData(), static_cast<std::size_t>(answer.size())), response);
    return {true, {}, 0};
}

void retryPause()
{
    const OstrickTiming timing = OstrickTiming::Get();
    if (timing.onPause)
        timing.onPause();
    teardown::pause(timing.retryPause);
}

bool singleFallback(const Attempt& attempt)
{
    bool refused = false;
    if (attempt(Transport::Grpc, &refused))
        return true;
    if (teardown::begun())
        return false;
    refused = false;
    return attempt(Transport::Http, &refused);
}

bool fallbackUnlessRefused(const Attempt& attempt)
{
    bool refused = false;
    if (attempt(Transport::Grpc, &refused))
        return true;
    if (refused || teardown::begun())
        return false;
    return attempt(Transport::Http, &refused);
}

bool alternatingRetries(int attempts, const Attempt& attempt, const std::function<void(int)>& onFailure)
{
    for (int i = 0; i < attempts; ++i) {
        // The module is ending: no further attempt (the failure text of the
        // last one stays).
        if (i > 0 && teardown::begun())
            return false;
        bool refused = false;
        if (attempt(i % 2 == 0 ? Transport::Grpc : Transport::Http, &refused))
            return true;
        if (refused)
            return false;
        if (onFailure)
            onFailure(i);
        if (i % 2 == 1)
            retryPause();
    }
    return false;
}

bool httpFirstPair(const Attempt& attempt)
{
    for (const Transport transport : {Transport::Http, Transport::Grpc}) {
        if (transport == Transport::Grpc && teardown::begun())
            return false;
        bool refused = false;
        if (attempt(transport, &refused))
            return true;
        if (refused)
            return false;
        retryPause();
    }
    return false;
}

} // namespace sessionRe
