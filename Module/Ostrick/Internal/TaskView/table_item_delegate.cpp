/*
 * Draws a table cell from the DataForItem record that the model holds under Qt::UserRole, with one
 * branch of paint for each kind of content. The base class's paint is not called, so colours,
 * insets and fonts are set here. editorEvent records the cell under the mouse, paint compares it
 * with its own cell to colour a button, and clearHover forgets it. cutsText repeats the insets and
 * font of paint to tell beforehand whether a text will be shortened, so the two must change
 * together.
 */
#include "TaskView/table_item_delegate.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

#include "TaskView/table_widget.h"
#include "Widgets/theme.h"

namespace {

QFont cellFont(QFont font, int pixels)
{
    font.setFamily(QStringLiteral("Alibaba PuHuiTi 2.0 55 Regular"));
    font.setPixelSize(pixels);
    return font;
}

QFont cellFont(const QPainter* painter, int pixels)
{
    return cellFont(painter->font(), pixels);
}

// The part of a cell `rect` that a name or text cell writes in.
QRect textRect(QRect r, const TableWidget::DataForItem& item, int column)
{
    // In a column 200 px wide, a CheckText cell leaves 200 - 10 - 30 = 160 px for text, a Text
    // cell in column 0 leaves 180 and one in another column 190.
    r.adjust(10, 0, 0, 0);
    if (column == 0 && item.kind != TableWidget::CheckText)
        r.setLeft(r.left() + 10);
    if (item.kind == TableWidget::CheckText)
        r.setLeft(r.left() + 30);
    return r;
}

} // namespace

TableItemDelegate::TableItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void TableItemDelegate::clearHover()
{
    hoverRow = -1;
    hoverColumn = -1;
}

bool TableItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (event->type() == QEvent::MouseMove) {
        // Moves without a pressed button arrive only because TableWidget turns on mouse tracking.
        // The position is just noted; the base class still handles the event.
        hoverRow = index.row();
        hoverColumn = index.column();
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool TableItemDelegate::cutsText(const QFont& base, const TableWidget::DataForItem& item, int column, int columnWidth)
{
    if (item.kind != TableWidget::CheckText && item.kind != TableWidget::Text)
        return false;
    // Only the width counts, so the height of 1 is arbitrary. A text exactly as wide as the room
    // is not cut.
    const QRect room = textRect(QRect(0, 0, columnWidth, 1), item, column);
    return QFontMetrics(cellFont(base, 14)).horizontalAdvance(item.text) > room.width();
}

void TableItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant data = index.data(Qt::UserRole);
    // A cell without a usable record is painted from a default-made one instead of failing.
    const TableWidget::DataForItem item = data.canConvert<TableWidget::DataForItem>()
                                              ? data.value<TableWidget::DataForItem>()
                                              : TableWidget::DataForItem();
    // Leaves before save(), so save and restore stay paired.
    if (item.kind == TableWidget::Empty)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // These insets have to equal those of textRect, or the tool tips would disagree with what is
    // cut on screen.
    QRect r = option.rect.adjusted(10, 0, 0, 0);
    if (index.column() == 0 && item.kind != TableWidget::CheckText)
        r.setLeft(r.left() + 10);
    const QString defaultColor = theme::isDark() ? QStringLiteral("#FFFFFF") : QStringLiteral("#243A59");
    const QColor textColor(item.color.isEmpty() ? defaultColor : item.color);
    painter->setPen(textColor);

    switch (item.kind) {
    case TableWidget::CheckText: {
        const QRect box(r.left(), r.top(), 30, r.height());
        painter->drawPixmap(QRect(box.left() + 5, box.top() + (box.height() - 20) / 2, 20, 20),
                            QPixmap(theme::checkBoxIcon(item.checked)));
        // The font goes in before the text is shortened, because fontMetrics() measures with the
        // painter's current font.
        painter->setFont(cellFont(painter, 14));
        // Scene names are the user's: cut with "…" (the cell's tool tip holds them whole).
        const QRect text = r.adjusted(30, 0, 0, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(item.text, Qt::ElideRight, text.width()));
        break;
    }
    case TableWidget::Text:
        painter->setFont(cellFont(painter, 14));
        painter->drawText(r, item.centered ? Qt::AlignCenter : int(Qt::AlignLeft | Qt::AlignVCenter),
                          painter->fontMetrics().elidedText(item.text, Qt::ElideRight, r.width()));
        break;
    case TableWidget::Progress: {
        const QRect bar(r.left() + (r.width() - 64) / 2, r.top() + (r.height() - 4) / 2, 64, 4);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor("#E9EDEF"));
        painter->drawRoundedRect(bar, 2, 2);
        // Whole pixels of the 64 px track: 50 gives 32, 2 gives 1, and 1 gives 0, which draws no
        // fill. The fill stays inside the track for values from 0 to 100.
        const QRect filled(bar.left(), bar.top(), item.progress * 64 / 100, bar.height());
        if (filled.width() > 0) {
            QLinearGradient gradient(filled.topLeft(), filled.bottomRight());
            gradient.setColorAt(0, QColor("#4390F4"));
            gradient.setColorAt(1, QColor("#4BBDFD"));
            painter->setBrush(gradient);
            painter->drawRoundedRect(filled, 2, 2);
        }
        // The track was drawn with no pen; text needs one again.
        painter->setPen(textColor);
        painter->setFont(cellFont(painter, 10));
        // The percentage starts 2 px after the bar and runs to the cell's right edge. With r from
        // x 10 to 199, the bar covers 73 to 136 and the text area 139 to 199.
        painter->drawText(QRect(bar.right() + 1 + 2, r.top(), r.right() - bar.right() - 2, r.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("%1%").arg(item.progress));
        painter->drawText(QRect(r.left(), bar.top(), r.width(), r.bottom() - bar.top() + 1), Qt::AlignCenter,
                          item.text);
        break;
    }
    case TableWidget::Button: {
        // After clearHover both numbers are -1, which no valid index matches.
        const bool hovered = index.row() == hoverRow && index.column() == hoverColumn;
        const QColor color(hovered ? "#51B6FF" : "#3E8EF7");
        painter->setPen(color);
        painter->setFont(cellFont(painter, 12));
        painter->drawText(r, Qt::AlignCenter, item.text);
        // The frame is drawn after the text, so it must have no fill or it would cover the
        // caption.
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRect(r.left() + (r.width() - 68) / 2, r.top() + (r.height() - 24) / 2, 68, 24), 6, 6);
        break;
    }
    case TableWidget::IconText: {
        // Leaving out the bottom 10 px lifts the icon 5 px above the cell's middle and makes room
        // for the caption.
        const QRect imageArea = r.adjusted(0, 0, 0, -10);
        const QRect image(imageArea.left() + (imageArea.width() - 20) / 2,
                          imageArea.top() + (imageArea.height() - 20) / 2, 20, 20);
        painter->drawPixmap(image, QPixmap(item.icon));
        painter->setFont(cellFont(painter, 12));
        // The gap above the icon is mirrored below. In a cell 80 px high the icon covers 25 to 45,
        // and the caption is centred in the area from 80 - 25 - 20 = 35 down to the bottom.
        const int offset = image.top() - r.top();
        painter->drawText(r.adjusted(0, r.height() - offset - 20, 0, 0), Qt::AlignCenter, item.text);
        break;
    }
    case TableWidget::Status:
        if (!item.hasTip) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(item.color));
            painter->drawEllipse(QRect(r.left(), r.top() + (r.height() - 6) / 2, 6, 6));
        }
        // A cell with a tip keeps a 20 x 14 place for a mark and draws none.
        painter->setPen(QColor(defaultColor));
        painter->setFont(cellFont(painter, 14));
        // The text starts 11 px in, 5 px after the 6 px dot, and keeps that place when no dot is
        // drawn. It takes the skin's colour; the record's own colour is for the dot.
        painter->drawText(r.adjusted(11, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, item.text);
        break;
    default:
        break; // Loading: the cell's animation widget shows the movie.
    }
    painter->restore();
}
