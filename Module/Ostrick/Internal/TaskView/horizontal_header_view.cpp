/*
 * Paints the task table's header and keeps the state of its check-all box. A press in section 0
 * flips checkAll and signals it, and painting picks the box icon from the same flag. The band is
 * drawn first across the viewport, then the base class calls paintSection to put box and title
 * over it.
 */
#include "TaskView/horizontal_header_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "Widgets/theme.h"

HorizontalHeaderView::HorizontalHeaderView(const QList<TableWidget::HeaderItem>& items, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
    , items(items)
{
}

HorizontalHeaderView::~HorizontalHeaderView() = default;

QSize HorizontalHeaderView::sizeHint() const
{
    return QSize(0, 60);
}

void HorizontalHeaderView::clearCheckAll()
{
    checkAll = false;
    viewport()->update();
}

void HorizontalHeaderView::mousePressEvent(QMouseEvent* event)
{
    if (logicalIndexAt(event->pos()) == 0) {
        // The flag flips before the signal, so a receiver that asks isCheckAll() gets the new
        // state.
        checkAll = !checkAll;
        emit sglCheckedAll(checkAll);
        viewport()->update();
    }
    QHeaderView::mousePressEvent(event);
}

void HorizontalHeaderView::paintEvent(QPaintEvent* event)
{
    {
        // This painter must end before the base class opens its own on the viewport, hence the
        // inner block.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor band(theme::isDark() ? "#232730" : "#FFFFFF");
        painter.setPen(band);
        painter.setBrush(band);
        painter.drawRoundedRect(QRectF(0, 0, viewport()->width(), 45), 22.5, 22.5);
    }
    QHeaderView::paintEvent(event);
}

void HorizontalHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (logicalIndex >= items.size())
        return;
    const TableWidget::HeaderItem& item = items.at(logicalIndex);
    // Insets match the cells of TableItemDelegate: in a section at x 0 the check box icon starts
    // at 10 + 5 = 15 and a left-aligned title after it at 30 + 10 = 40.
    QRect text(rect.x(), rect.y(), rect.width(), 45);
    if (item.checkable) {
        const QRect box(rect.x() + 10, rect.y(), 30, 45);
        painter->drawPixmap(QRect(box.x() + 5, box.y() + (45 - 20) / 2, 20, 20),
                            QPixmap(theme::checkBoxIcon(checkAll)));
        text.setLeft(text.left() + 30);
    } else if (logicalIndex == 0) {
        text.setLeft(text.left() + 10);
    }
    int flags = Qt::AlignCenter;
    if (item.centered == 0) {
        text.setLeft(text.left() + 10);
        flags = Qt::AlignLeft | Qt::AlignVCenter;
    }
    painter->save();
    painter->setPen(QColor(theme::isDark() ? "#FFFFFF" : "#243A59"));
    QFont font = painter->font();
    font.setPixelSize(14);
    font.setFamily(QStringLiteral("Alibaba PuHuiTi 2.0 55 Regular"));
    painter->setFont(font);
    painter->drawText(text, flags, item.title);
    painter->restore();
}
