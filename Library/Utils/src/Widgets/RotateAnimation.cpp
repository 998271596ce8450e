/*
 * Draws a turning picture, or an open arc when there is none, with an optional caption that stays
 * upright. A turn's frames are drawn once and cached; the timer only advances the angle, and
 * paintEvent picks the matching frame. Whatever changes the look, such as size, font, colours,
 * text or picture, must clear the cache, and the next paint fills it again. The timer runs only
 * between the show and hide events.
 */
#include "Utils/RotateAnimation.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include "Utils/SavedBackdrop.h"
#include "Utils/WidgetTiming.h"

namespace {

// Whole degrees, and a divisor in paintEvent: kFramesPerTurn must lie between 1 and 360, or the
// step is not a usable number.
constexpr int kStep = 360 / RotateAnimation::kFramesPerTurn;

} // namespace

RotateAnimation::RotateAnimation(QWidget* parent)
    : QWidget(parent)
{
    backdrop = new SavedBackdrop(this);
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
        angle = (angle + kStep) % 360;
        backdrop->Step();
    });
}

RotateAnimation::~RotateAnimation() = default;

void RotateAnimation::SetImage(const QString& path)
{
    pixmap = QPixmap(path);
    frames.clear();
    update();
}

void RotateAnimation::SetText(const QString& value)
{
    // An equal text keeps the cache, so repeated calls cost no redrawing.
    if (text == value)
        return;
    text = value;
    frames.clear();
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

int RotateAnimation::FramesDrawn() const
{
    return framesDrawn;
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

void RotateAnimation::resizeEvent(QResizeEvent* event)
{
    frames.clear();
    QWidget::resizeEvent(event);
}

void RotateAnimation::changeEvent(QEvent* event)
{
    // The caption and the arc take the widget's font and colours.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        frames.clear();
    QWidget::changeEvent(event);
}

void RotateAnimation::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    // The ratio can change when the window moves to another screen; frames made for the old one
    // would be drawn at the wrong size.
    if (!frames.isEmpty() && frames.first().devicePixelRatio() != ratio)
        frames.clear();
    if (frames.isEmpty())
        DrawFrames();
    QPainter painter(this);
    // The remainder guards against a frame count that does not divide 360: 7 frames give a step of
    // 51, and an angle of 357 gives 7, one past the last index.
    painter.drawPixmap(0, 0, frames[(angle / kStep) % frames.size()]);
}

void RotateAnimation::DrawFrames()
{
    // Counts fillings of the cache, not single frames, so it shows how often the cache was
    // rebuilt.
    ++framesDrawn;
    const qreal ratio = devicePixelRatioF();
    // Frames are sized in device pixels. At least 1x1 is kept, because a painter cannot draw on an
    // empty pixmap.
    const QSize pixels = (QSizeF(size()) * ratio).toSize().expandedTo(QSize(1, 1));
    // The picture is scaled to the square once; each frame only turns it.
    const int side = qMin(width(), height());
    QPixmap picture;
    if (!pixmap.isNull() && side > 0) {
        picture = pixmap.scaled(QSize(side, side) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(ratio);
    }
    frames.clear();
    frames.reserve(kFramesPerTurn);
    for (int i = 0; i < kFramesPerTurn; ++i) {
        QPixmap frame(pixels);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        DrawFrame(painter, picture, i * kStep);
        frames << frame;
    }
}

void RotateAnimation::DrawFrame(QPainter& painter, const QPixmap& picture, int degrees) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setFont(font());
    const int side = qMin(width(), height());
    const QRectF square(-side / 2.0, -side / 2.0, side, side);
    painter.save();
    // The origin moves to the widget's centre before turning, so the square, laid out around (0,
    // 0), spins in place.
    painter.translate(QRectF(rect()).center());
    painter.rotate(degrees);
    if (picture.isNull()) {
        // Without a picture: an open arc.
        QPen pen(palette().color(QPalette::Highlight), qMax(2, side / 10));
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Angles are in sixteenths of a degree, so this is three quarters of a circle. The inset
        // leaves room for the pen: at side 60 it is 7.5, and half the pen's width is 3.
        painter.drawArc(square.adjusted(side / 8.0, side / 8.0, -side / 8.0, -side / 8.0), 0, 270 * 16);
    } else {
        painter.drawPixmap(square, picture, picture.rect());
    }
    // Undoes the turn before the caption is drawn; otherwise the text would spin too.
    painter.restore();
    if (!text.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, text);
    }
}
