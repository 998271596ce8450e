/*
 * Forwards a web page's call to the target once both objects are known to be alive and the page's
 * current address matches the allowed origin. The address is read on every call, since the page
 * can navigate while the bridge stays registered.
 */
#include "PageBridge.h"

#include <QMetaObject>
#include <QWebEnginePage>

#include <glog/logging.h>

#include <Utils/LogRepeats.h>
#include <Utils/Logs.h>

namespace {

// One view, its main frame: the numbers the page-call slot is given.
const int kBrowserId = 1;
const qint64 kFrameId = 0;

int PortOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

} // namespace

PageBridge::PageBridge(QObject* target, QWebEnginePage* page, const QUrl& allowed, QObject* parent)
    : QObject(parent)
    , target(target)
    , page(page)
    , allowed(allowed)
{
}

bool PageBridge::SameOrigin(const QUrl& a, const QUrl& b)
{
    return a.isValid() && b.isValid() && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && PortOf(a) == PortOf(b);
}

bool PageBridge::invokeMethod(const QString& method, const QVariantList& arguments)
{
    if (!target || !page)
        return false;
    const QUrl shown = page->url();
    if (!SameOrigin(shown, allowed)) {
        // A page may call as fast as its script runs: the same refusal again is counted.
        static Logs::Repeats* refusals = new Logs::Repeats;
        // Path, query, fragment and user info are stripped, so the log line names the origin
        // alone.
        refusals->Log(google::GLOG_WARNING, "拒绝其他来源页面的调用: " +
                                                Logs::Excerpt(shown
                                                                  .toString(QUrl::RemovePath | QUrl::RemoveQuery |
                                                                            QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                                                                  .toUtf8()));
        return false;
    }
    // The slot is found by name and argument types at run time, so its signature must keep
    // matching these; true means the call was queued, not that it has run.
    return QMetaObject::invokeMethod(target, "SlotInvokeMethod", Qt::QueuedConnection, Q_ARG(int, kBrowserId),
                                     Q_ARG(qint64, kFrameId), Q_ARG(QString, method),
                                     Q_ARG(QList<QVariant>, arguments));
}
