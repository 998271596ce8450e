/*
 * Turns a picture by repainting it on a timer. Show and window activation start the timer, hiding
 * stops it, and each timeout asks for a repaint, which moves the angle on.
 */
#include "Widgets/spin_picture_widget.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include "Common/ostrick_timing.h"
#include "Common/sysutil.h"

SpinPictureWidget::SpinPictureWidget(QWidget* parent)
    : QWidget(parent)
    , timer(new QTimer(this))
{
    timer->setInterval(static_cast<int>(OstrickTiming::Get().spinInterval.count()));
    // Queued, so the timer starts or stops only once the event loop runs again; until then
    // isTurning() gives the old state.
    connect(this, &SpinPictureWidget::sglShow, timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    connect(this, &SpinPictureWidget::sglHide, timer, &QTimer::stop, Qt::QueuedConnection);
    connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void SpinPictureWidget::setPixmap(const QPixmap& picture)
{
    pixmap = picture;
}

bool SpinPictureWidget::isTurning() const
{
    return timer->isActive();
}

bool SpinPictureWidget::event(QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)
        emit sglShow();
    else if (event->type() == QEvent::Hide)
        emit sglHide();
    return QWidget::event(event);
}

void SpinPictureWidget::paintEvent(QPaintEvent* event)
{
    if (!pixmap.isNull()) {
        QPainter painter(this);
        painter.save();
        // The step belongs to the paint, so a repaint from another cause turns the picture too.
        // 355 + 5 wraps to 0; without a picture the angle stands still.
        angle = (angle + 5) % 360;
        // Turned about the whole-pixel centre, there and back.
        const QPoint centre(width() / 2, height() / 2);
        painter.translate(centre);
        painter.rotate(angle);
        painter.translate(-centre);
        painter.drawPixmap(sysutil::centeredRect(rect(), pixmap.width(), pixmap.height()), pixmap);
        painter.restore();
    }
    QWidget::paintEvent(event);
}
