#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>

class QWebEnginePage;

// The one object the web page sees through the channel. It passes a call on
// to the target's SlotInvokeMethod, queued, so the slot may run modal dialogs
// outside the channel's own message handling; and only while the page shows
// the configured page's origin, so a page navigated elsewhere cannot use it.
class PageBridge : public QObject {
    Q_OBJECT

public:
    PageBridge(QObject* target, QWebEnginePage* page, const QUrl& allowed, QObject* parent);

    // True when the call was passed on.
    Q_INVOKABLE bool invokeMethod(const QString& method, const QVariantList& arguments);

    static bool SameOrigin(const QUrl& a, const QUrl& b);

private:
    QPointer<QObject> target;
    QPointer<QWebEnginePage> page;
    QUrl allowed;
};
