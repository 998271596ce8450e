/*
 * Resizes the offscreen primary screen for a test and checks that a window and its buttons fit
 * into a given area. SetScreen and ScreenOfSize both go through Set, which on another platform
 * changes nothing and only compares sizes. ExpectButtonsInside asks InSight which widget to
 * measure for each button.
 */
#include "Support/Screen.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

// The window system's entry for screen changes: the offscreen platform of
// Qt 5 has a fixed 800×600 screen and no option for another.
#include <qpa/qwindowsysteminterface.h>

namespace TestKit {

namespace {

bool Set(const QRect& geometry, const QRect& available)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return false;
    // The free area is not compared here, so true says only that the whole screen has the wanted
    // geometry.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return screen->geometry() == geometry;
    QWindowSystemInterface::handleScreenGeometryChange(screen, geometry, available);
    // The change arrives as a window system event; flushing gets it handled before the screen is
    // read back below.
    QWindowSystemInterface::flushWindowSystemEvents(QEventLoop::AllEvents);
    return screen->geometry() == geometry && screen->availableGeometry() == available;
}

// What of `button` must be in sight: the outermost scrolled view it lies in,
// or the button itself.
QWidget* InSight(QWidget* button, QWidget* window)
{
    QWidget* shown = button;
    // Climbs from the button to the window, and a later match replaces an earlier one: for a list
    // inside a scrolled page, the page's view is returned. Only a widget inside the viewport
    // counts as scrolled, so a button placed directly on the scroll area stands for itself.
    for (QWidget* up = button->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (auto* view = qobject_cast<QAbstractScrollArea*>(up->parentWidget()); view && view->viewport() == up)
            shown = view;
    }
    return shown;
}

} // namespace

bool SetScreen(QSize size, QRect available)
{
    const QRect geometry(QPoint(), size);
    return Set(geometry, available.isEmpty() ? geometry : available);
}

ScreenOfSize::ScreenOfSize(QSize size, QRect free)
{
    // Saved before the change. Without a primary screen the geometry stays empty, and the
    // destructor then restores nothing.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        geometry = screen->geometry();
        available = screen->availableGeometry();
    }
    ok = SetScreen(size, free);
}

QRect ScreenOfSize::Free() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

ScreenOfSize::~ScreenOfSize()
{
    if (!geometry.isEmpty())
        Set(geometry, available);
}

void ExpectButtonsInside(QWidget* window, const QRect& free, const QString& what)
{
    const std::string name = what.toStdString();
    // The frame includes the title bar and borders, which have to fit into the free area as well.
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(free.contains(frame)) << name << ": the window at " << frame.x() << "," << frame.y() << " "
                                      << frame.width() << "x" << frame.height();
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // findChildren also returns buttons of dialogs parented to this window; those belong to
        // another top-level window and are left out.
        if (!button->isVisible() || button->window() != window)
            continue;
        QWidget* shown = InSight(button, window);
        // The same widget is measured twice: in window coordinates, to find parts cut off by the
        // window, and in screen coordinates, to compare with the free area.
        const QRect inWindow(shown->mapTo(window, QPoint()), shown->size());
        const QRect global(shown->mapToGlobal(QPoint()), shown->size());
        const std::string part =
            button->objectName().isEmpty() ? button->text().toStdString() : button->objectName().toStdString();
        EXPECT_TRUE(window->rect().contains(inWindow)) << name << ": " << part << " outside the window";
        EXPECT_TRUE(free.contains(global)) << name << ": " << part << " at " << global.x() << "," << global.y() << " "
                                           << global.width() << "x" << global.height();
    }
}

} // namespace TestKit
