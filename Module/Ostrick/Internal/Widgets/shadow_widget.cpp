/*
 * Paints a soft shadow as six nested one-pixel outlines, shared by a widget and a dialog frame.
 * Both also pass each event to amendNativeClass before the normal handling.
 */
#include "Widgets/shadow_widget.h"

#include <QPainter>

#include "Widgets/tool_widget.h"

namespace {

void paintShadow(QWidget* widget)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (int ring = 0; ring < 6; ++ring) {
        painter.setPen(QPen(shadowColor(ring), 1));
        painter.drawRoundedRect(shadowFrameRing(widget->size(), ring), 16, 16);
    }
}

} // namespace

// Each ring grows by one pixel on every side. For a frame of 100 by 80, ring 0 is 88 by 68 at (6,
// 6) and ring 5 is 98 by 78 at (1, 1).
QRect shadowFrameRing(const QSize& size, int ring)
{
    return QRect(6 - ring, 6 - ring, size.width() - 12 + 2 * ring, size.height() - 12 + 2 * ring);
}

ShadowWidget::ShadowWidget(QWidget* parent)
    : QWidget(parent)
{
}

bool ShadowWidget::event(QEvent* event)
{
    amendNativeClass(this, event);
    return QWidget::event(event);
}

void ShadowWidget::paintEvent(QPaintEvent* event)
{
    paintShadow(this);
    QWidget::paintEvent(event);
}

ShadowDialog::ShadowDialog(QWidget* parent)
    : QDialog(parent)
{
}

bool ShadowDialog::event(QEvent* event)
{
    amendNativeClass(this, event);
    // The plain widget handling, as the frame asks (not QDialog's).
    return QWidget::event(event);
}

void ShadowDialog::paintEvent(QPaintEvent* event)
{
    paintShadow(this);
    QDialog::paintEvent(event);
}
