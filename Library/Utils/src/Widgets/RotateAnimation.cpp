#include "Utils/RotateAnimation.h"

#include <QPainter>
#include <QTimer>

#include "Utils/WidgetTiming.h"

RotateAnimation::RotateAnimation(QWidget* parent) : QWidget(parent)
{
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
        angle = (angle + 6) % 360;
        update();
    });
}

RotateAnimation::~RotateAnimation() = default;

void RotateAnimation::SetImage(const QString& path)
{
    pixmap = QPixmap(path);
    update();
}

void RotateAnimation::SetText(const QString& value)
{
    text = value;
    update();
}

QString RotateAnimation::Text() const
{
    return text;
}

int RotateAnimation::Angle() const
{
    return angle;
}

bool RotateAnimation::IsTurning() const
{
    return timer->isActive();
}

void RotateAnimation::showEvent(QShowEvent* event)
{
    timer->start(WidgetTiming::Get().rotateFrameMs);
    QWidget::showEvent(event);
}

void RotateAnimation::hideEvent(QHideEvent* event)
{
    timer->stop();
    QWidget::hideEvent(event);
}

void RotateAnimation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int side = qMin(width(), height());
    const QRectF square(-side / 2.0, -side / 2.0, side, side);
    painter.save();
    painter.translate(rect().center() + QPointF(0.5, 0.5));
    painter.rotate(angle);
    if (pixmap.isNull()) {
        // Without a picture: an open arc.
        QPen pen(palette().color(QPalette::Highlight), qMax(2, side / 10));
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawArc(square.adjusted(side / 8.0, side / 8.0, -side / 8.0, -side / 8.0), 0, 270 * 16);
    } else {
        painter.drawPixmap(square, pixmap, pixmap.rect());
    }
    painter.restore();
    if (!text.isEmpty())
        painter.drawText(rect(), Qt::AlignCenter, text);
}
