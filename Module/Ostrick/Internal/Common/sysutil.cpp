#include "Common/sysutil.h"

#include <mutex>

#include <QDesktopServices>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace sysutil {

bool httpGet(const QString& url, QByteArray* body, QString* error, std::chrono::milliseconds limit)
{
    QNetworkAccessManager manager;
    QEventLoop loop;
    QObject::connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    QNetworkRequest request{QUrl(url, QUrl::TolerantMode)};
    if (limit.count() > 0)
        request.setTransferTimeout(static_cast<int>(limit.count()));
    QNetworkReply* reply = manager.get(request);
    if (!reply->isFinished())
        loop.exec();
    if (reply->error() != QNetworkReply::NoError) {
        *error = QStringLiteral("请求失败: ") + reply->errorString();
        reply->deleteLater();
        return false;
    }
    *body = reply->readAll();
    bool numeric = false;
    int announced = reply->rawHeader("Content-Length").toInt(&numeric);
    if (!numeric)
        announced = 0;
    if (announced != body->size()) {
        *error = QStringLiteral("返回数据读取失败, 接收到的数据长度 %1 响应的长度 %2 %3")
                     .arg(body->size())
                     .arg(announced)
                     .arg(reply->errorString());
        reply->deleteLater();
        return false;
    }
    return true;
}

namespace {

std::mutex openerMutex;
UrlOpener& opener()
{
    static UrlOpener current;
    return current;
}

} // namespace

bool openUrl(const QString& address)
{
    const QUrl url(address, QUrl::TolerantMode);
    UrlOpener current;
    {
        std::lock_guard lock(openerMutex);
        current = opener();
    }
    return current ? current(url) : QDesktopServices::openUrl(url);
}

void setUrlOpener(UrlOpener replacement)
{
    std::lock_guard lock(openerMutex);
    opener() = std::move(replacement);
}

} // namespace sysutil
