/*
 * Draws one list row in a single pass: highlight, left text, then right text, all from the index's
 * roles, with the painter's state saved first and restored last.
 */
#include "TaskEditor/NodeTypeItemDelegate.h"

#include <QColor>
#include <QPainter>

void NodeTypeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
        painter->fillRect(option.rect, QColor("#EDF7F7"));
    const QString left = index.data(TitleRole).toString();
    const QString right = index.data(StatusTextRole).toString();
    const QString colour = index.data(StatusColorRole).toString();
    QFont font = painter->font();
    font.setPixelSize(11);
    painter->setFont(font);
    painter->drawText(option.rect.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, left);
    // The pen changes only after the left text is drawn; with no colour given, the right text
    // keeps the same pen.
    if (!colour.isEmpty())
        painter->setPen(QColor(colour));
    painter->drawText(option.rect.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, right);
    painter->restore();
}
