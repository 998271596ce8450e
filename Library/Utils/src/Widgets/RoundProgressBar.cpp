/*
 * Draws a percentage as a ring with the number in its middle. The setters store a value and ask
 * for a repaint, and paintEvent works out the geometry afresh from the current widget size.
 */
#include "Utils/RoundProgressBar.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

RoundProgressBar::RoundProgressBar(QWidget* parent)
    : QWidget(parent)
{
}

RoundProgressBar::~RoundProgressBar() = default;

void RoundProgressBar::SetProgress(float percent)
{
    // NaN is caught first because std::clamp would pass it through, and paintEvent later converts
    // the value to int.
    progress = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
    update();
}

float RoundProgressBar::Progress() const
{
    return progress;
}

QColor RoundProgressBar::Color() const
{
    return color;
}

void RoundProgressBar::SetColor(const QColor& value)
{
    color = value;
    update();
}

void RoundProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height());
    const int thickness = qMax(4, side / 10);
    // A pen stroke is centred on its path, so the square shrinks by half the thickness on each
    // side. With side 100 the pen is 10 wide and the ring spans 5 to 95.
    const QRectF ring = QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side)
                            .adjusted(thickness / 2.0, thickness / 2.0, -thickness / 2.0, -thickness / 2.0);
    QColor track = color;
    track.setAlpha(40);
    painter.setPen(QPen(track, thickness));
    painter.drawEllipse(ring);
    QPen pen(color, thickness);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Starting at 90 degrees with a negative span fills clockwise from the top: 25 percent gives
    // -1440, a quarter turn.
    painter.drawArc(ring, 90 * 16, -int(progress / 100.0f * 360 * 16));
    painter.setPen(color);
    QFont font = painter.font();
    font.setPixelSize(qMax(10, side / 6));
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, QString::number(progress, 'f', progress < 10 ? 1 : 0) + '%');
}
