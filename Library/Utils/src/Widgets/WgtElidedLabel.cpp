/*
 * A label that keeps its full text apart from what it shows. Elide passes the whole text or a
 * shortened one to QLabel, with the full text as tool tip when it is cut, and runs again after a
 * change of text, size, font or style and on showing. The width hint is measured on the full text,
 * so a cut label can grow back.
 */
#include "Utils/WgtElidedLabel.h"

#include <QEvent>

WgtElidedLabel::WgtElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    // Widths are measured on the raw characters, which would be wrong for markup.
    setTextFormat(Qt::PlainText);
}

void WgtElidedLabel::SetFullText(const QString& text)
{
    full = text;
    updateGeometry();
    Elide();
}

int WgtElidedLabel::Chrome() const
{
    return width() - contentsRect().width() + 2 * margin() + qMax(0, indent());
}

QSize WgtElidedLabel::sizeHint() const
{
    const QSize shown = QLabel::sizeHint();
    return {fontMetrics().horizontalAdvance(full) + Chrome() + 1, shown.height()};
}

QSize WgtElidedLabel::minimumSizeHint() const
{
    const QSize shown = QLabel::minimumSizeHint();
    // Room for the "…" alone is the least, so a layout may make the label narrower than its text.
    return {fontMetrics().horizontalAdvance(QChar(0x2026)) + Chrome() + 1, shown.height()};
}

void WgtElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    Elide();
}

void WgtElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        Elide();
    }
}

void WgtElidedLabel::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    Elide();
}

void WgtElidedLabel::Elide()
{
    // Until shown the label has no width of its own yet: keep the whole text.
    const int room = isVisible() ? width() - Chrome() : QWIDGETSIZE_MAX;
    const bool fits = fontMetrics().horizontalAdvance(full) <= room;
    setText(fits ? full : fontMetrics().elidedText(full, Qt::ElideRight, room));
    setToolTip(fits ? QString() : full);
}
