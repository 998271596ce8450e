/*
 * Reports its own index on a left press and paints by `selected`, which the owner sets and follows
 * with update().
 */
#include "Pages/title_item.h"

#include <QMouseEvent>
#include <QPainter>

TitleItem::TitleItem(int index, QString text, QWidget* parent)
    : QWidget(parent)
    , index(index)
    , text(std::move(text))
{
}

void TitleItem::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit sglSelect(index);
}

void TitleItem::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    QFont font(QStringLiteral("Alibaba PuHuiTi 2.0 55 Regular"));
    font.setPixelSize(16);
    painter.setFont(font);
    const QColor colour(selected ? "#3E8EF7" : "#62708C");
    painter.setPen(colour);
    painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop, text);
    // Covers y 27 to 30 across 80 pixels, matching the 80 by 34 tab size set by the page.
    if (selected)
        painter.fillRect(QRect(0, 27, 80, 4), colour);
}
