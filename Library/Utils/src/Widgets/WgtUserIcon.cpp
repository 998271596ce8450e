#include "Utils/WgtUserIcon.h"

#include <QPainter>
#include <QPainterPath>

WgtUserIcon::WgtUserIcon(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
}

WgtUserIcon::~WgtUserIcon() = default;

void WgtUserIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip);
    if (image.isNull()) {
        // Placeholder: a grey head and shoulders.
        painter.fillRect(circle, QColor(0xDD, 0xE3, 0xEA));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xA8, 0xB3, 0xC2));
        const qreal w = circle.width();
        painter.drawEllipse(QPointF(circle.center().x(), circle.top() + w * 0.38), w * 0.18, w * 0.18);
        painter.drawEllipse(QPointF(circle.center().x(), circle.top() + w * 0.95), w * 0.36, w * 0.30);
        return;
    }
    painter.drawImage(circle, image);
}

void WgtUserIcon::enterEvent(QEvent* event)
{
    emit SglEnter();
    QWidget::enterEvent(event);
}
