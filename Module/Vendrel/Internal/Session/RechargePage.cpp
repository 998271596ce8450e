/*
 * Builds the recharge address and shows it through a replaceable opener, with the modal browser as
 * the default. The opener is shared between threads, so openerMutex guards both its replacement
 * and its reading.
 */
#include "Session/RechargePage.h"

#include <QUrl>

#include <mutex>

#include <Utils/Browser.h>

#include "Session/WebSite.h"

namespace RechargePage {

namespace {

std::mutex openerMutex;
Opener customOpener;

QString Encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

void OpenBrowser(QWidget* parent, const QString& url, const QString& title)
{
    Browser browser(parent, url, title);
    browser.exec();
}

} // namespace

QString Url(int userId, const std::string& token)
{
    // One arg() call fills all three places in a single pass. Chained calls would rescan inserted
    // text, and an escape such as "%3D" in a value could be taken for placeholder %3.
    return QString("%1/member/account/toPage?uid=%2&sessionToken=%3&page=clientRecharge")
        .arg(WebSite::Root(), Encoded(QString::number(userId)), Encoded(QString::fromUtf8(token.c_str())));
}

void SetOpener(Opener opener)
{
    std::lock_guard lock(openerMutex);
    customOpener = std::move(opener);
}

void Open(QWidget* parent, const QString& url)
{
    Opener opener;
    {
        std::lock_guard lock(openerMutex);
        // Copied so that the call below runs unlocked: a modal opener blocks until its window
        // closes, and SetOpener would wait all that time.
        opener = customOpener;
    }
    if (!opener)
        opener = OpenBrowser;
    opener(parent, url, QStringLiteral("充值"));
}

} // namespace RechargePage
