/*
 * Paints a card, a picture and two lines of text directly, without child widgets. Each paint asks
 * for the skin and passes the current size to layoutFor, so a changed skin or size shows at the
 * next repaint and no state is kept.
 */
#include "Widgets/null_task_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "Widgets/theme.h"

NullTaskWidget::NullTaskWidget(QWidget* parent)
    : QWidget(parent)
{
}

NullTaskWidget::Layout NullTaskWidget::layoutFor(const QSize& widget, const QSize& picture)
{
    Layout layout;
    // In a widget of 400 by 300 a picture of 200 by 100 starts at (100, 100). QRect::bottom() is
    // the last row inside, here 199, so the first line covers 199 to 218 and the second 223 to
    // 242.
    layout.picture = QRect((widget.width() - picture.width()) / 2, (widget.height() - picture.height()) / 2,
                           picture.width(), picture.height());
    layout.firstLine = QRect(0, layout.picture.bottom(), widget.width(), 20);
    layout.secondLine = QRect(0, layout.firstLine.bottom() + 5, widget.width(), 20);
    return layout;
}

void NullTaskWidget::paintEvent(QPaintEvent* event)
{
    const bool dark = theme::isDark();
    const QPixmap picture(dark ? QStringLiteral(":/images/no_task_background_dark.png")
                               : QStringLiteral(":/images/no_task_background.png"));
    // Without a picture the size is zero and the lines move up to the middle: at height 300 the
    // first starts at 149.
    const Layout layout = layoutFor(size(), picture.isNull() ? QSize(0, 0) : picture.size());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(rect(), 20, 20);
    painter.fillPath(card, QColor(dark ? "#232730" : "#FFFFFF"));
    painter.drawPixmap(layout.picture.topLeft(), picture);
    QFont font = painter.font();
    font.setFamily(QStringLiteral("Alibaba PuHuiTi 2.0 55 Regular"));
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(QColor(dark ? "#A3ABC0" : "#62708C"));
    painter.drawText(layout.firstLine, Qt::AlignCenter, QStringLiteral("当前任务为空噢～"));
    font.setPixelSize(14);
    // The painter holds its own copy of the font, so the smaller size has to be set again.
    painter.setFont(font);
    // The two greys change places between the skins, which keeps the second line the fainter one
    // on either card.
    painter.setPen(QColor(dark ? "#62708C" : "#A3ABC0"));
    painter.drawText(layout.secondLine, Qt::AlignCenter, QStringLiteral("快去3dsMax中把任务交给我们渲染吧"));
    painter.end();
    QWidget::paintEvent(event);
}
