#pragma once

// Drives modal dialogs in tests. A modal dialog runs its own event loop, so
// the test cannot act on it from the code that opened it: the driver watches
// for shown windows of a class and runs an action on each, on the GUI thread,
// inside the dialog's loop. Actions may turn the event loop themselves
// and usually end by closing the dialog.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

namespace TestKit {

class ModalDriver : public QObject {
public:
    using Action = std::function<void(QWidget* window)>;

    ModalDriver();

    // Runs `action` once for every visible window that inherits `className`
    // (as QObject::inherits sees it).
    void OnShown(const QString& className, Action action);
    // Windows an action has run for, closed ones included.
    int Handled() const { return handled; }

private:
    void Check();

    struct Watch {
        QString className;
        Action action;
    };
    QTimer timer;
    std::vector<Watch> watches;
    std::vector<QPointer<QWidget>> seen;
    bool acting = false;
    int handled = 0;
};

} // namespace TestKit
