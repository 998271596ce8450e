/*
 * Draws a pop-up card with an arrow and a soft shadow. The static geometry methods work from sizes
 * alone, and paintEvent combines them: first the filled card and arrow, then six outlines that
 * grow outwards and fade. The margins of cardRect leave room for the arrow and the shadow, so
 * these numbers must change together.
 */
#include "Widgets/tool_widget.h"

#include <cmath>

#include <QEvent>
#include <QPainter>
#include <QVariant>

#include "Common/sysutil.h"
#include "Widgets/theme.h"

ToolWidget::ToolWidget(QWidget* parent, int radius, Qt::WindowFlags extraFlags)
    : QWidget(parent, extraFlags | Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , radius(radius)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

// A button at x 100, 40 wide, with a pop-up 200 wide gives x = 100 + 20 - 100 = 20.
QPoint ToolWidget::positionBelow(QWidget* button, int popupWidth)
{
    const QPoint g = sysutil::globalPos(button);
    return {g.x() + button->width() / 2 - popupWidth / 2, g.y() + button->height()};
}

// A widget of 200 x 100 gets a card of 188 x 78 at (6, 16).
QRect ToolWidget::cardRect(const QSize& size)
{
    return QRect(0, 0, size.width(), size.height()).adjusted(6, 16, -6, -6);
}

// The base lies at y 16, the card's top edge, and the tip 10 pixels above it.
QPolygon ToolWidget::arrowPolygon(int width)
{
    const int mid = width / 2;
    return QPolygon({QPoint(mid, 6), QPoint(mid - 5, 16), QPoint(mid + 5, 16)});
}

QPainterPath ToolWidget::shadowRingPath(const QSize& size, int radius, int ring)
{
    const int mid = size.width() / 2;
    QPainterPath path;
    // Each ring lies one pixel further out. Ring 5 starts at (1, 11) with its arrow tip at y 1,
    // still inside the widget.
    path.addRoundedRect(QRectF(6 - ring, 16 - ring, size.width() - 12 + 2 * ring, size.height() - 22 + 2 * ring),
                        radius, radius);
    // The base at y 30 reaches into the card, so the union leaves one outline without a line
    // between arrow and card.
    path.addPolygon(QPolygonF({QPointF(mid, 6 - ring), QPointF(mid - 20, 30), QPointF(mid + 20, 30)}));
    return unitedSubpaths(path);
}

int ToolWidget::shadowAlpha(int ring)
{
    // Ring 0 gives 30, ring 1 gives 20, ring 4 gives 10 and ring 5 gives 7.
    return static_cast<int>(30 - 10 * std::sqrt(static_cast<double>(ring)));
}

bool ToolWidget::event(QEvent* event)
{
    amendNativeClass(this, event);
    return QWidget::event(event);
}

void ToolWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(theme::isDark() ? "#383C45" : "#FFFFFF"));
    painter.drawRoundedRect(cardRect(size()), radius, radius);
    painter.drawPolygon(arrowPolygon(width()), Qt::OddEvenFill);
    painter.setBrush(Qt::NoBrush);
    for (int ring = 0; ring < 6; ++ring) {
        painter.setPen(QPen(shadowColor(ring), 1));
        painter.drawPath(shadowRingPath(size(), radius, ring));
    }
    painter.end();
    QWidget::paintEvent(event);
}

QPainterPath unitedSubpaths(const QPainterPath& path)
{
    QPainterPath result;
    QPainterPath current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            // A new subpath begins, so the finished one joins the result; at the first move both
            // are still empty.
            result = result.united(current);
            current = QPainterPath();
            current.moveTo(e);
        } else if (e.isLineTo()) {
            current.lineTo(e);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            // A cubic curve takes three path elements, its two control points and its end, hence
            // the extra step of 2.
            current.cubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
            i += 2;
        }
    }
    // No move follows the last subpath, so it is joined here.
    return result.united(current);
}

void amendNativeClass(QWidget* widget, QEvent* event)
{
    if (event->type() == QEvent::WinIdChange && !widget->property("class_amended").toBool())
        widget->setProperty("class_amended", true);
}

QColor shadowColor(int ring)
{
    QColor color(theme::isDark() ? "#4C5266" : "#2B3037");
    color.setAlpha(ToolWidget::shadowAlpha(ring));
    return color;
}
