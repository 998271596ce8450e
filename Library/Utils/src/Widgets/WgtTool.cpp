/*
 * Draws a popup card with a soft shadow and, depending on the position, an arrow pointing at its
 * anchor. The position drives three things that must agree: the contents margins, the place
 * MoveTo() picks and the outline paintEvent() draws. Set the position and fill in the content
 * before calling MoveTo(), since it sizes the popup first.
 */
#include "Utils/WgtTool.h"

#include <QPainter>
#include <QPainterPath>

WgtTool::WgtTool(QWidget* parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // The shadow margin and the rounded corners lie outside the card, so the window behind must
    // show through there.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_StyledBackground);
    UpdateMargins();
}

WgtTool::~WgtTool() = default;

void WgtTool::SetPos(Position value)
{
    position = value;
    UpdateMargins();
    update();
}

void WgtTool::SetPos(int value)
{
    SetPos(ToPosition(value));
}

WgtTool::Position WgtTool::ToPosition(int value)
{
    // Checks the range before the cast; a number outside NoArrow to DropDown becomes NoArrow.
    return value >= NoArrow && value <= DropDown ? static_cast<Position>(value) : NoArrow;
}

void WgtTool::SetDeleteOnClose(bool on)
{
    setAttribute(Qt::WA_DeleteOnClose, on);
}

bool WgtTool::DeleteOnClose() const
{
    return testAttribute(Qt::WA_DeleteOnClose);
}

WgtTool::Position WgtTool::GetPos() const
{
    return position;
}

QColor WgtTool::BackgroundColor() const
{
    return background;
}

void WgtTool::SetBackgroundColor(const QColor& color)
{
    background = color;
    update();
}

void WgtTool::UpdateMargins()
{
    // The arrow takes its height from the side facing the anchor: the top when the popup hangs
    // below, the bottom when it sits above.
    const int top = position == Below || position == DropDown ? arrowHeight : 0;
    const int bottom = position == Above ? arrowHeight : 0;
    setContentsMargins(shadowMargin, shadowMargin + top, shadowMargin, shadowMargin + bottom);
}

void WgtTool::MoveTo(const QRect& anchor)
{
    // The sums below use width() and height(), so the size must be settled first. The popup is a
    // window of its own, so the anchor has to be in global coordinates.
    adjustSize();
    const int x = anchor.center().x() - width() / 2;
    switch (position) {
    case Above:
        move(x, anchor.top() - height());
        break;
    case Below:
    case DropDown:
        // QRect::bottom() is the last row inside the rectangle: an anchor with top 10 and height
        // 20 ends at 29, so the popup starts at 30.
        move(x, anchor.bottom() + 1);
        break;
    case NoArrow:
        move(x, anchor.center().y() - height() / 2);
        break;
    }
}

void WgtTool::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    QRectF body = card;
    if (position == Below || position == DropDown)
        body.setTop(card.top() + arrowHeight);
    if (position == Above)
        body.setBottom(card.bottom() - arrowHeight);

    // A soft shadow: a few widening translucent outlines.
    for (int i = 1; i <= shadowMargin; ++i) {
        // Alpha fades by 2 per ring, 12, 10, 8 and so on, and is held at 1 from the seventh ring
        // outwards.
        QColor shade(0, 0, 0, 14 - 2 * i > 0 ? 14 - 2 * i : 1);
        painter.setPen(QPen(shade, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(body.adjusted(-i, -i, i, i), 6 + i, 6 + i);
    }

    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    const qreal cx = card.center().x();
    if (position == Below || position == DropDown) {
        QPolygonF arrow({QPointF(cx - arrowHeight, body.top() + 1), QPointF(cx, card.top()),
                         QPointF(cx + arrowHeight, body.top() + 1)});
        path.addPolygon(arrow);
    } else if (position == Above) {
        QPolygonF arrow({QPointF(cx - arrowHeight, body.bottom() - 1), QPointF(cx, card.bottom()),
                         QPointF(cx + arrowHeight, body.bottom() - 1)});
        path.addPolygon(arrow);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawPath(path.simplified());
}
