/*
 * Keeps one tip window and reuses it for each text. Both show methods go through ensure, which
 * creates the window if needed and sizes it for the text; they then place it, store the text and
 * repaint.
 */
#include "Widgets/tool_tip.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>

#include "Common/sysutil.h"
#include "Widgets/theme.h"

namespace {

QPointer<ToolTip>& tipHolder()
{
    static QPointer<ToolTip> tip;
    return tip;
}

QFont tipFont(QFont font = QFont())
{
    font.setFamily(QStringLiteral("Alibaba PuHuiTi 2.0 55 Regular"));
    font.setPixelSize(14);
    return font;
}

} // namespace

// Qt::Dialog combined with the base's Qt::Popup gives the window type Qt::Tool (0x3 | 0x9 = 0xb).
ToolTip::ToolTip()
    : ToolWidget(nullptr, 8, Qt::Dialog)
{
    setObjectName(QStringLiteral("ToolTip"));
}

ToolTip* ToolTip::current()
{
    return tipHolder().data();
}

ToolTip* ToolTip::ensure(const QString& text)
{
    if (!tipHolder()) {
        tipHolder() = new ToolTip();
        qAddPostRoutine([] { delete tipHolder().data(); });
    }
    ToolTip* tip = tipHolder().data();
    // A text 56 pixels wide gives a window of 96, of which the card takes 84.
    tip->resize(QFontMetrics(tipFont()).horizontalAdvance(text) + 40, 55);
    return tip;
}

void ToolTip::showTipAt(QWidget* anchor, const QString& text)
{
    ToolTip* tip = ensure(text);
    const QPoint g = sysutil::globalPos(anchor);
    tip->move(g.x() + anchor->width() / 2 - tip->width() / 2, g.y() + anchor->height());
    tip->tipText = text;
    tip->show();
    // show() does nothing for a tip already visible, so a new text needs its own repaint.
    tip->update();
}

void ToolTip::showTip(const QString& text)
{
    ToolTip* tip = ensure(text);
    const QPoint pointer = QCursor::pos();
    tip->move(pointer.x() - tip->width() / 2, pointer.y());
    tip->tipText = text;
    tip->show();
    tip->update();
}

void ToolTip::hideTip()
{
    if (tipHolder())
        tipHolder()->close();
}

void ToolTip::paintEvent(QPaintEvent* event)
{
    ToolWidget::paintEvent(event);
    QPainter painter(this);
    painter.setFont(tipFont(painter.font()));
    painter.setPen(QColor(theme::isDark() ? "#FFFFFF" : "#62708C"));
    // Moving the top down by 10 centres the text on the card: at height 55 both centres lie at
    // 32.5.
    painter.drawText(rect().adjusted(0, 10, 0, 0), Qt::AlignCenter, tipText);
}
