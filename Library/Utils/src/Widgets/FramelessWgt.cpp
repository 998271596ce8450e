/*
 * Provides a top-level window without a system frame and restores what the frame would offer:
 * resizing at the edges, moving by the inside and maximising by double click. EdgesAt is the
 * shared hit test, used for both the press and the cursor shape, so the two agree.
 */
#include "Utils/FramelessWgt.h"

#include <QMouseEvent>
#include <QWindow>

#include "Utils/ScreenFit.h"

namespace {
constexpr int resizeBorder = 5;
}

FramelessWgt::FramelessWgt(QWidget* parent)
    : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint);
    setAttribute(Qt::WA_StyledBackground);
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change on hovering over an edge.
    setMouseTracking(true);
    ScreenFit::KeepOnScreen(this);
}

FramelessWgt::~FramelessWgt() = default;

void FramelessWgt::ActivateWindow()
{
    // Only the minimised bit is cleared, so a window that was maximised before comes back
    // maximised.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void FramelessWgt::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window restored from the tray must not come back minimised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
}

bool FramelessWgt::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    return QWidget::nativeEvent(eventType, message, result);
}

Qt::Edges FramelessWgt::EdgesAt(const QPoint& pos) const
{
    Qt::Edges edges;
    // A maximised window has no resize edges, so a press at its border starts a move instead.
    if (isMaximized())
        return edges;
    if (pos.x() < resizeBorder)
        edges |= Qt::LeftEdge;
    // At a width of 800 the right edge covers x from 795 to 799, five pixels like the left edge
    // with 0 to 4.
    if (pos.x() >= width() - resizeBorder)
        edges |= Qt::RightEdge;
    if (pos.y() < resizeBorder)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - resizeBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

void FramelessWgt::mousePressEvent(QMouseEvent* event)
{
    // The native window handle is null until the window has been created, and both system
    // operations below need it.
    if (event->button() != Qt::LeftButton || !windowHandle())
        return QWidget::mousePressEvent(event);
    const Qt::Edges edges = EdgesAt(event->pos());
    if (edges)
        windowHandle()->startSystemResize(edges);
    else
        windowHandle()->startSystemMove();
    event->accept();
}

void FramelessWgt::mouseMoveEvent(QMouseEvent* event)
{
    const Qt::Edges edges = EdgesAt(event->pos());
    // Corners are tested before single edges, since a corner also matches the plain edge tests
    // further down.
    if ((edges & Qt::LeftEdge && edges & Qt::TopEdge) || (edges & Qt::RightEdge && edges & Qt::BottomEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if ((edges & Qt::RightEdge && edges & Qt::TopEdge) || (edges & Qt::LeftEdge && edges & Qt::BottomEdge))
        setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        setCursor(Qt::SizeHorCursor);
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void FramelessWgt::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        isMaximized() ? showNormal() : showMaximized();
    QWidget::mouseDoubleClickEvent(event);
}
