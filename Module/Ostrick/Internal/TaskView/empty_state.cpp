/*
 * Draws the empty-result state with a painter the caller already holds: the skin's picture, then
 * two centred lines stacked under it.
 */
#include "TaskView/empty_state.h"

#include <QPainter>
#include <QPixmap>

#include "Common/sysutil.h"

namespace emptyState {

void paint(QPainter& painter, const QRect& area, int width, bool dark)
{
    const QPixmap picture(dark ? QStringLiteral(":/images/search_no_task_background_dark.png")
                               : QStringLiteral(":/images/search_no_task_background.png"));
    const QRect pictureRect = sysutil::centeredRect(area, picture.width(), picture.height());
    painter.drawPixmap(pictureRect, picture);

    QFont font = painter.font();
    font.setFamily(QStringLiteral("Alibaba PuHuiTi 2.0 55 Regular"));
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(QColor(dark ? "#A3ABC0" : "#62708C"));
    // QRect::bottom() is the last pixel row inside the rectangle, so + 1 starts the text right
    // under the picture; the second line is placed under the first the same way.
    const QRect first(0, pictureRect.bottom() + 1, width, 20);
    painter.drawText(first, Qt::AlignCenter, QStringLiteral("搜索结果为空噢～"));

    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor(dark ? "#62708C" : "#A3ABC0"));
    painter.drawText(QRect(0, first.bottom() + 1, width, 20), Qt::AlignCenter,
                     QStringLiteral("没有相关内容订单，换个条件再来试试吧"));
}

} // namespace emptyState
