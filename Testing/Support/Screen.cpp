#include "Support/Screen.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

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
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return screen->geometry() == geometry;
    QWindowSystemInterface::handleScreenGeometryChange(screen, geometry, available);
    QWindowSystemInterface::flushWindowSystemEvents(QEventLoop::AllEvents);
    return screen->geometry() == geometry && screen->availableGeometry() == available;
}

} // namespace

bool SetScreen(QSize size, QRect available)
{
    const QRect geometry(QPoint(), size);
    return Set(geometry, available.isEmpty() ? geometry : available);
}

ScreenOfSize::ScreenOfSize(QSize size, QRect free)
{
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

} // namespace TestKit
