/*
 * A "?" button that shows its tip through the shared ToolTip when the mouse enters and hides it on
 * leaving. SetTip only stores text and place, so a change shows at the next entry; an empty tip
 * shows nothing.
 */
#include "Utils/TipsButton.h"

#include "Utils/ToolTip.h"

TipsButton::TipsButton(QWidget* parent)
    : QToolButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setText(QStringLiteral("?"));
}

TipsButton::~TipsButton() = default;

void TipsButton::SetTip(const QString& text, WgtTool::Position value)
{
    tip = text;
    position = value;
}

void TipsButton::SetTip(const QString& text, int value)
{
    SetTip(text, WgtTool::ToPosition(value));
}

WgtTool::Position TipsButton::TipPos() const
{
    return position;
}

QString TipsButton::Tip() const
{
    return tip;
}

void TipsButton::enterEvent(QEvent* event)
{
    if (!tip.isEmpty())
        ToolTip::Show(this, tip, position);
    QToolButton::enterEvent(event);
}

void TipsButton::leaveEvent(QEvent* event)
{
    ToolTip::Hide();
    QToolButton::leaveEvent(event);
}
