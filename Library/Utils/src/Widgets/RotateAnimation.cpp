#include "Utils/RotateAnimation.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include "Utils/WidgetTiming.h"

namespace {

constexpr int kStep = 360 / RotateAnimation::kFramesPerTurn;

} // namespace

RotateAnimation::RotateAnimation(QWidget* parent) : QWidget(parent)
{
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
        angle = (angle + kStep) % 360;
        // Once a turn the copy of what lies behind is taken again: a change
        // under the square that came with a step of ours shows a turn at most.
        if (angle == 0)
            TakeBackdrop();
        stepping = true;
        update();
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
    ForgetBackdrop();
    QWidget::hideEvent(event);
}

void RotateAnimation::resizeEvent(QResizeEvent* event)
{
    frames.clear();
    ForgetBackdrop();
    QWidget::resizeEvent(event);
}

void RotateAnimation::moveEvent(QMoveEvent* event)
{
    ForgetBackdrop();
    QWidget::moveEvent(event);
}

void RotateAnimation::changeEvent(QEvent* event)
{
    // The caption and the arc take the widget's font and colours.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        frames.clear();
    QWidget::changeEvent(event);
}

void RotateAnimation::paintEvent(QPaintEvent* event)
{
    if (capturing)
        return;
    const bool ownStep = stepping && event->region() == QRegion(rect());
    stepping = false;
    const qreal ratio = devicePixelRatioF();
    if (!frames.isEmpty() && frames.first().devicePixelRatio() != ratio)
        frames.clear();
    if (frames.isEmpty())
        DrawFrames();
    // Painted for another reason than a step: what lies behind may have
    // changed (a row under the pointer, a new colour). A new copy is taken
    // outside this paint.
    if (!ownStep && !backdropDue) {
        backdropDue = true;
        QTimer::singleShot(0, this, [this] {
            backdropDue = false;
            if (isVisible()) {
                TakeBackdrop();
                stepping = true;
                update();
            }
        });
    }
    QPainter painter(this);
    if (testAttribute(Qt::WA_OpaquePaintEvent))
        painter.drawPixmap(0, 0, backdrop);
    painter.drawPixmap(0, 0, frames[(angle / kStep) % frames.size()]);
}

void RotateAnimation::ForgetBackdrop()
{
    backdrop = QPixmap();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void RotateAnimation::TakeBackdrop()
{
    if (isWindow() || !isVisible()) {
        ForgetBackdrop();
        return;
    }
    // The nearest widget below us that fills its whole rectangle draws the
    // square without us: what a step would have had painted under us again.
    QWidget* top = parentWidget();
    while (!top->isWindow() && !top->autoFillBackground() && !top->testAttribute(Qt::WA_OpaquePaintEvent))
        top = top->parentWidget();
    const qreal ratio = devicePixelRatioF();
    QPixmap shot((QSizeF(size()) * ratio).toSize());
    shot.setDevicePixelRatio(ratio);
    shot.fill(Qt::transparent);
    capturing = true;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    top->render(&shot, QPoint(), QRegion(QRect(mapTo(top, QPoint(0, 0)), size())));
    capturing = false;
    backdrop = shot;
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void RotateAnimation::DrawFrames()
{
    ++framesDrawn;
    const qreal ratio = devicePixelRatioF();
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
    painter.translate(QRectF(rect()).center());
    painter.rotate(degrees);
    if (picture.isNull()) {
        // Without a picture: an open arc.
        QPen pen(palette().color(QPalette::Highlight), qMax(2, side / 10));
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawArc(square.adjusted(side / 8.0, side / 8.0, -side / 8.0, -side / 8.0), 0, 270 * 16);
    } else {
        painter.drawPixmap(square, picture, picture.rect());
    }
    painter.restore();
    if (!text.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, text);
    }
}
