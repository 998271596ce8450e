#pragma once
// The module's signal hub: login and logout reach the root widget and the
// module controller through it, and it keeps the module root widget as the
// parent of the module's dialogs and wait boxes.
#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <Utils/MessageBox.h>

class Controller : public QObject {
    Q_OBJECT

public:
    static Controller* instance();

    // Over the module root widget.
    void showError(const QString& title, const QString& text);
    // Runs `work` off the GUI thread behind a wait box over the module root
    // widget and returns at once; `done` gets the result on the GUI thread.
    template <typename T>
    void showWait(const std::function<T()>& work, const std::function<void(T*)>& done)
    {
        MessageBox::ShowWait<T>(root, work, done);
    }

    // Runs `work` off the GUI thread behind a wait box over the module root
    // widget; the event loop turns meanwhile and it returns once `work` has.
    void showWait(const std::function<void()>& work);

    // The module root widget; null until it is built, and again once it is gone.
    QPointer<QWidget> root;

signals:
    void SglLoginSucceed();
    void SglLogout();

private:
    Controller() = default;
};

namespace ui {

// Moves the widget to (x, y) and shows it.
void showWidgetAt(QWidget* widget, int x, int y);

// Shows the web page in the modal embedded browser window under `title` and
// returns when the customer closes it. The address may carry the session
// token: never logged.
void openBrowser(QWidget* parent, const QString& url, const QString& title);
// Test seam: while set, openBrowser hands its arguments to `opener` instead
// (an empty function restores the browser window).
using BrowserOpener = std::function<void(QWidget* parent, const QString& url, const QString& title)>;
void setBrowserOpener(BrowserOpener opener);

} // namespace ui
