/*
 * Moves and shrinks top-level windows so that they lie in the available area of their screen, and
 * can put a form into a scroll area. Fit measures the window with its frame and leaves the
 * arithmetic to Fitted, which touches no widget. KeepOnScreen has Fit run at each show through an
 * event filter that the window owns.
 */
#include "Utils/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace {

// Clamps `start`, `length` long, into [low, low + room); the low edge wins
// when the length exceeds the room.
int Clamp(int start, int length, int low, int room)
{
    // With low 0 and room 1000, a span of 300 at 900 moves to 700; one of 1200 would land at -200
    // and is held at 0.
    return std::max(low, std::min(start, low + room - length));
}

class ShowFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            ScreenFit::Fit(static_cast<QWidget*>(watched));
        // The filter only looks on: the window must still get its show event.
        return false;
    }
};

QScreen* ScreenOf(QWidget* window)
{
    // The centre decides for a window that spans two screens; the others are fallbacks for a
    // centre that lies on none.
    if (QScreen* screen = QGuiApplication::screenAt(window->frameGeometry().center()))
        return screen;
    if (QScreen* screen = window->screen())
        return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

namespace ScreenFit {

QRect Fitted(const QRect& window, const QSize& minimum, const QRect& available)
{
    if (available.isEmpty())
        return window;
    // The minimum is applied last and so wins over the available size; such a window overhangs on
    // the right or at the bottom.
    const QSize size = window.size().boundedTo(available.size()).expandedTo(minimum);
    QRect fitted(QPoint(), size);
    fitted.moveCenter(window.center());
    // A window that needs no new size starts from its own corner, so one already in view comes
    // back equal and Fit leaves it alone.
    if (size == window.size())
        fitted.moveTopLeft(window.topLeft());
    fitted.moveLeft(Clamp(fitted.left(), fitted.width(), available.left(), available.width()));
    fitted.moveTop(Clamp(fitted.top(), fitted.height(), available.top(), available.height()));
    return fitted;
}

void Fit(QWidget* window)
{
    if (window == nullptr || !window->isWindow() || window->isMaximized() || window->isFullScreen())
        return;
    QScreen* screen = ScreenOf(window);
    if (screen == nullptr)
        return;
    // The frame (none on a frameless window) must fit too.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    // The minimum is that of the client area, so the frame is added before it is compared with
    // outer sizes.
    const QSize minimum = window->minimumSize().grownBy(margins);
    const QRect fitted = Fitted(frame, minimum, screen->availableGeometry());
    if (fitted == frame)
        return;
    const QRect client = fitted.marginsRemoved(margins);
    // resize takes the client size but move takes the corner of the frame, so the margins come off
    // for the first only.
    window->resize(client.size());
    window->move(fitted.topLeft());
}

void KeepOnScreen(QWidget* window)
{
    window->installEventFilter(new ShowFilter(window));
}

QScrollArea* ScrollWhenLow(QWidget* content, const QString& scrollName)
{
    QWidget* parent = content->parentWidget();
    if (parent == nullptr || parent->layout() == nullptr)
        return nullptr;
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(scrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The returned item is ours to delete. Null means that the content was not in this layout, and
    // then it stays where it was.
    QLayoutItem* replaced = parent->layout()->replaceWidget(content, scroll);
    if (replaced == nullptr) {
        delete scroll;
        return nullptr;
    }
    delete replaced;
    scroll->setWidget(content);
    // The window's background shows through, as around the form before.
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget, which turns the content's own fill on.
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace ScreenFit
