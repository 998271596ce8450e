#include "WgtVendrelCompleted.h"

#include "GroupPill.h"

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
    if (group)
        PaintGroupPill(this);
    QLineEdit::paintEvent(event);
}
