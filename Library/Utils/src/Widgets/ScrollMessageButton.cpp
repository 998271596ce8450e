#include "Utils/ScrollMessageButton.h"

#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

#include "Utils/WidgetTiming.h"

ScrollMessageButton::ScrollMessageButton(QWidget* parent) : QPushButton(parent)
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
        if (link.isEmpty())
            return;
        emit SglLinkClicked(link);
        QDesktopServices::openUrl(QUrl(link));
    });
}

ScrollMessageButton::~ScrollMessageButton() = default;

void ScrollMessageButton::SetData(const QList<std::tuple<QString, QString>>& list)
{
    messages = list;
    current = messages.isEmpty() ? -1 : 0;
    ShowCurrent();
    if (messages.size() > 1)
        timer->start(WidgetTiming::Get().scrollMessageMs);
    else
        timer->stop();
}

int ScrollMessageButton::CurrentIndex() const
{
    return current;
}

void ScrollMessageButton::SlotNext()
{
    if (messages.isEmpty())
        return;
    current = (current + 1) % messages.size();
    ShowCurrent();
}

void ScrollMessageButton::ShowCurrent()
{
    setText(current >= 0 ? std::get<0>(messages[current]) : QString());
}
