/*
 * Paints the two public amounts in one of two layouts: a single centred figure, or the original
 * above the charged one with a badge at the right.
 */
#include "WgtVendrelRealConsume.h"

#include <QPainter>

namespace {

const QColor kCharged("#1FAF67");

QString Amount(float amount)
{
    // 12.5 reads "12.500"; zero and negative amounts read "-".
    return amount > 0 ? QString::number(amount, 'f', 3) : QStringLiteral("-");
}

} // namespace

WgtVendrelRealConsume::WgtVendrelRealConsume(QWidget* parent)
    : QWidget(parent)
{
}

void WgtVendrelRealConsume::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before the base class paints, as a widget takes one
        // active painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect area = rect();
        const int half = area.height() / 2;
        // Real 8 with original 10 takes the discount layout; real 10 with original 10, or an
        // original of 0, takes this one.
        if (original == 0 || real >= original) {
            painter.setPen(kCharged);
            painter.drawText(area, Qt::AlignCenter, Amount(real));
        } else {
            // For a cell of 100 by 40, both texts centre in the left 80 px, the upper one in y 0
            // to 19. The strike runs at y 13 from x 2 to 76, the lower half starts at y 20, and
            // the badge sits at (82, 10).
            const QRect upper(area.left(), area.top(), area.width() - 20, half);
            painter.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom, Amount(original));
            const int strikeY = upper.bottom() - 6;
            painter.drawLine(upper.left() + 2, strikeY, upper.width() - 4, strikeY);
            painter.setPen(kCharged);
            const QRect lower(area.left(), area.top() + half, area.width() - 20, half);
            painter.drawText(lower, Qt::AlignHCenter | Qt::AlignTop, Amount(real));
            const QRect badge(area.left() + area.width() - 18, area.top() + (area.height() - 20) / 2, 16, 16);
            painter.drawRoundedRect(badge, 4, 4, Qt::AbsoluteSize);
            painter.drawText(badge, Qt::AlignCenter, QStringLiteral("折"));
        }
    }
    QWidget::paintEvent(event);
}
