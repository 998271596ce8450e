/*
 * Implements the module's shared hub and its window helpers. The hub's dialogs use its root widget
 * as parent, while openBrowser takes its parent from the caller and prefers a set opener over the
 * real window.
 */
#include "Common/controller.h"

#include <Utils/Browser.h>

Controller* Controller::instance()
{
    // Built at the first call and kept until the program ends.
    static Controller hub;
    return &hub;
}

void Controller::showError(const QString& title, const QString& text)
{
    MessageBox::ShowError(root, title, text);
}

void Controller::showWait(const std::function<void()>& work)
{
    MessageBox::ShowWait(root, work);
}

namespace ui {

namespace {

// Set and read on the GUI thread only.
BrowserOpener& browserOpener()
{
    static BrowserOpener opener;
    return opener;
}

} // namespace

void showWidgetAt(QWidget* widget, int x, int y)
{
    widget->move(x, y);
    widget->show();
}

void openBrowser(QWidget* parent, const QString& url, const QString& title)
{
    if (browserOpener()) {
        browserOpener()(parent, url, title);
        return;
    }
    Browser browser(parent, url, title);
    // exec() blocks until the window closes, so the browser can live on the stack.
    browser.exec();
}

void setBrowserOpener(BrowserOpener opener)
{
    browserOpener() = std::move(opener);
}

} // namespace ui
