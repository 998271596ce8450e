/*
 * Keeps a full text beside the cut one that the line edit shows, and cuts it anew in Lay after
 * each ShowLine and each resize, so that a widened cell gets its text back.
 */
#include "PillLineCell.h"

#include <QStyleOptionFrame>

#include "GroupPill.h"

namespace {
const QString kLead = QStringLiteral("   ");
// QLineEdit's own space on each side of its text.
constexpr int kLineMargin = 2;
} // namespace

PillLineCell::PillLineCell()
{
    setReadOnly(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PillLineCell::ShowLine(bool isGroup, const QString& text)
{
    group = isGroup;
    full = text;
    Lay();
}

void PillLineCell::paintEvent(QPaintEvent* event)
{
    // The pill goes first, so that the line edit's own painting puts the text on top.
    if (group)
        PaintGroupPill(this);
    QLineEdit::paintEvent(event);
}

void PillLineCell::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    Lay();
}

void PillLineCell::Lay()
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
    // A contents rectangle of 100 px with 9 px of blanks leaves 100 - 4 - 9 = 87 px.
    const int room = contents.width() - 2 * kLineMargin - fontMetrics().horizontalAdvance(kLead);
    const QString shown = fontMetrics().elidedText(full, Qt::ElideRight, qMax(0, room));
    setText(kLead + shown);
    setCursorPosition(0);
    setToolTip(shown == full ? QString() : full);
}
