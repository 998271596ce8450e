#include "Utils/SavedBackdrop.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

SavedBackdrop::SavedBackdrop(QWidget* widget)
    : QObject(widget)
    , widget(widget)
{
    widget->installEventFilter(this);
}

void SavedBackdrop::Step()
{
    if (copy.isNull())
        Take();
    stepping = true;
    widget->update();
}

void SavedBackdrop::SetPicture(std::function<void(QPainter&)> draw)
{
    picture = std::move(draw);
}

bool SavedBackdrop::IsKnown() const
{
    return !copy.isNull();
}

void SavedBackdrop::Forget()
{
    copy = QPixmap();
    widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
}

bool SavedBackdrop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != widget) {
        // Below the widget: its square painted again means a change there.
        if (event->type() == QEvent::Paint && IsKnown() && !capturing && watched->isWidgetType()) {
            auto* below = static_cast<QWidget*>(watched);
            if (below->isAncestorOf(widget)) {
                const QRect square(widget->mapTo(below, QPoint(0, 0)), widget->size());
                if (static_cast<QPaintEvent*>(event)->region().boundingRect().intersects(square))
                    RetakeSoon();
            }
        }
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        Forget();
        break;
    case QEvent::Paint: {
        // The copy shows what lies behind, without the widget.
        if (capturing)
            return true;
        const bool ownStep = stepping && static_cast<QPaintEvent*>(event)->region() == QRegion(widget->rect());
        stepping = false;
        // Painted for another reason than a step: what lies behind may have
        // changed. A new copy is taken outside this paint.
        if (!ownStep)
            RetakeSoon();
        if (widget->testAttribute(Qt::WA_OpaquePaintEvent)) {
            QPainter painter(widget);
            painter.drawPixmap(0, 0, copy);
            if (picture) {
                picture(painter);
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void SavedBackdrop::RetakeSoon()
{
    if (!IsKnown() || retakeDue)
        return;
    retakeDue = true;
    QTimer::singleShot(0, this, [this] {
        retakeDue = false;
        if (IsKnown() && widget->isVisible()) {
            Take();
            stepping = true;
            widget->update();
        }
    });
}

void SavedBackdrop::Take()
{
    if (widget->isWindow() || !widget->isVisible()) {
        Forget();
        return;
    }
    // The nearest widget below that fills its whole rectangle draws the
    // square without the widget: what a step would have had painted again.
    QWidget* top = widget->parentWidget();
    while (!top->isWindow() && !top->autoFillBackground() && !top->testAttribute(Qt::WA_OpaquePaintEvent))
        top = top->parentWidget();
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap shot((QSizeF(widget->size()) * ratio).toSize());
    shot.setDevicePixelRatio(ratio);
    shot.fill(Qt::transparent);
    capturing = true;
    widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
    top->render(&shot, QPoint(), QRegion(QRect(widget->mapTo(top, QPoint(0, 0)), widget->size())));
    capturing = false;
    copy = shot;
    widget->setAttribute(Qt::WA_OpaquePaintEvent, true);
    // A paint of a widget below that reaches the square changes what lies
    // behind, even when it comes with a step.
    for (QWidget* below = widget->parentWidget(); below != top; below = below->parentWidget())
        below->installEventFilter(this);
    top->installEventFilter(this);
}
