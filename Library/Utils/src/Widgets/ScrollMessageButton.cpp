/*
 * Shows a list of notices on a flat button, one at a time, and opens the link of the current one
 * on a click. SetData, showEvent and hideEvent all end in Turn, which alone starts and stops the
 * timer; each timeout moves to the next notice. An empty list sets the index to -1 and blanks the
 * text.
 */
#include "Utils/ScrollMessageButton.h"

#include <QTimer>
#include <QUrl>

#include "Utils/OpenLink.h"
#include "Utils/WidgetTiming.h"

ScrollMessageButton::ScrollMessageButton(QWidget* parent)
    : QPushButton(parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QString());
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ScrollMessageButton::SlotNext);
    connect(this, &QPushButton::clicked, this, [this] {
        if (current < 0 || current >= messages.size())
            return;
        const QString link = std::get<1>(messages[current]);
        // A notice without a link is text only, and clicking it does nothing.
        if (link.isEmpty())
            return;
        emit SglLinkClicked(link);
        OpenLinkOrSay(this, link);
    });
}

ScrollMessageButton::~ScrollMessageButton() = default;

void ScrollMessageButton::SetData(const QList<std::tuple<QString, QString>>& list)
{
    messages = list;
    current = messages.isEmpty() ? -1 : 0;
    ShowCurrent();
    // Starting a running timer begins its interval anew, so the first of the new notices stays for
    // a full turn.
    Turn();
}

void ScrollMessageButton::showEvent(QShowEvent* event)
{
    QPushButton::showEvent(event);
    Turn();
}

void ScrollMessageButton::hideEvent(QHideEvent* event)
{
    QPushButton::hideEvent(event);
    Turn();
}

void ScrollMessageButton::Turn()
{
    // Turning a notice nobody sees only wakes the process: the button turns
    // while it is on show (its page current, the window open).
    if (messages.size() > 1 && isVisible())
        timer->start(WidgetTiming::Get().scrollMessageMs);
    else
        timer->stop();
}

bool ScrollMessageButton::IsTurning() const
{
    return timer->isActive();
}

int ScrollMessageButton::CurrentIndex() const
{
    return current;
}

void ScrollMessageButton::SlotNext()
{
    if (messages.isEmpty())
        return;
    // Wraps round: with 3 notices, index 2 is followed by 0.
    current = (current + 1) % messages.size();
    ShowCurrent();
}

void ScrollMessageButton::ShowCurrent()
{
    setText(current >= 0 ? std::get<0>(messages[current]) : QString());
}
