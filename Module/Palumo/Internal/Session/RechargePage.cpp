/*
 * Opens a web page through a replaceable function, with a modal browser window as the default; a
 * mutex guards the replacement.
 */
#include "Session/RechargePage.h"

#include <mutex>

#include <Utils/Browser.h>

namespace RechargePage {

namespace {

std::mutex openerMutex;
Opener customOpener;

void OpenBrowser(QWidget* parent, const QString& url, const QString& title)
{
    Browser browser(parent, url, title);
    browser.exec();
}

} // namespace

void SetOpener(Opener opener)
{
    std::lock_guard lock(openerMutex);
    customOpener = std::move(opener);
}

void Open(QWidget* parent, const QString& url, const QString& title)
{
    // Copied under the lock but called after it is released: the browser blocks until closed, and
    // SetOpener would wait that long.
    Opener opener;
    {
        std::lock_guard lock(openerMutex);
        opener = customOpener;
    }
    if (!opener)
        opener = OpenBrowser;
    opener(parent, url, title);
}

} // namespace RechargePage
