/*
 * Shows a single tip window shared by the whole process. Show creates it at first use and
 * afterwards gives it new text and a new place; a single-shot timer or Hide takes it off the
 * screen without deleting it. It has no parent, so a QPointer follows it, and Show makes a new one
 * should the old be gone.
 */
#include "Utils/ToolTip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "Utils/WidgetTiming.h"

namespace {
QPointer<ToolTip>& Shared()
{
    static QPointer<ToolTip> tip;
    return tip;
}
} // namespace

ToolTip::ToolTip()
    : WgtTool(nullptr)
{
    // A tip must not take the mouse or focus from the page it annotates.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName("ToolTip");
    labText = new QLabel(this);
    labText->setObjectName("labText");
    labText->setAlignment(Qt::AlignCenter);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(labText);
    hideTimer = new QTimer(this);
    hideTimer->setSingleShot(true);
    connect(hideTimer, &QTimer::timeout, this, &QWidget::hide);
}

void ToolTip::Show(QWidget* anchor, const QString& text, WgtTool::Position position)
{
    if (!anchor)
        return;
    auto& tip = Shared();
    if (!tip)
        tip = new ToolTip();
    tip->labText->setText(text);
    tip->SetPos(position);
    // In screen coordinates, because the tip is a window of its own and not a child of the anchor.
    tip->MoveTo(QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()));
    tip->show();
    tip->raise();
    // Restarts a running timer, so a tip that replaces another stays for its full time.
    tip->hideTimer->start(WidgetTiming::Get().toolTipVisibleMs);
}

void ToolTip::Show(QWidget* anchor, const QString& text, int position)
{
    Show(anchor, text, WgtTool::ToPosition(position));
}

void ToolTip::Hide()
{
    if (auto& tip = Shared())
        tip->hide();
}

ToolTip* ToolTip::Current()
{
    auto& tip = Shared();
    // The window outlives its showing, so existing is not enough to be current.
    return tip && tip->isVisible() ? tip.data() : nullptr;
}

QString ToolTip::Text() const
{
    return labText->text();
}
