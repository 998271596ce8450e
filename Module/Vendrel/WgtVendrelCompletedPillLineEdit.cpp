/*
 * Draws a read-only cell text that lets mouse events through to the widget beneath, with a rounded
 * pill behind it for group rows.
 */
#include "WgtVendrelCompleted.h"

#include <QPainter>

WgtVendrelCompleted::PillLineEdit::PillLineEdit()
{
    setReadOnly(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WgtVendrelCompleted::PillLineEdit::Show(const Row& row, const QString& text)
{
    group = row && row->isGroup;
    setText("   " + text);
    setCursorPosition(0);
}

void WgtVendrelCompleted::PillLineEdit::paintEvent(QPaintEvent* event)
{
    if (group) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor("#DAE5E6"));
        painter.drawRoundedRect(QRect(5, 15, width() - 20, height() - 30), 8, 8);
    }
    // Painted last, so that the text lies over the pill.
    QLineEdit::paintEvent(event);
}
