/*
 * Polls the top-level windows from a timer, which keeps firing inside a modal dialog's own event
 * loop. Each tick handles at most one window: the first visible, unseen one that fits a watch gets
 * the action of the earliest such watch.
 */
#include "ModalDriver/ModalDriver.h"

#include <QApplication>

#include <algorithm>

namespace TestKit {

ModalDriver::ModalDriver()
{
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [this] { Check(); });
    timer.start();
}

void ModalDriver::OnShown(const QString& className, Action action)
{
    watches.push_back({className, std::move(action)});
}

void ModalDriver::Check()
{
    // An action that turns the event loop must not be entered again.
    if (acting)
        return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        // A QPointer turns null when its window dies, so a new window at the same address is not
        // mistaken for it.
        if (std::any_of(seen.begin(), seen.end(), [window](const QPointer<QWidget>& w) { return w == window; }))
            continue;
        for (const Watch& watch : watches) {
            if (!window->inherits(watch.className.toUtf8().constData()))
                continue;
            // Recorded before the action runs, since the action may delete the window.
            seen.emplace_back(window);
            ++handled;
            acting = true;
            watch.action(window);
            acting = false;
            return;
        }
    }
}

} // namespace TestKit
