/*
 * Acts as a button made of an icon above a text, and can hide both while keeping its place in the
 * layout. The `shown` flag ties the parts together: ShowContent and HideContent set it along with
 * the cursor, and a press counts only while it is set. A click needs a left press and a left
 * release, both on the widget.
 */
#include "Utils/OperateButton.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

OperateButton::OperateButton(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    labIcon = new QLabel(this);
    labIcon->setObjectName("labIcon");
    labIcon->setFixedSize(20, 20);
    labIcon->setScaledContents(true);
    labText = new QLabel(this);
    labText->setObjectName("labText");
    labText->setAlignment(Qt::AlignCenter);
    column->addStretch();
    column->addWidget(labIcon, 0, Qt::AlignHCenter);
    column->addWidget(labText, 0, Qt::AlignHCenter);
    column->addStretch();
    // Hidden content keeps the button's place so a row's buttons stay aligned.
    for (QLabel* label : {labIcon, labText}) {
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
    }
}

OperateButton::~OperateButton() = default;

void OperateButton::SetData(const QString& text, const QString& icon)
{
    labText->setText(text);
    labIcon->setPixmap(QPixmap(icon));
}

void OperateButton::ShowContent()
{
    shown = true;
    labIcon->show();
    labText->show();
    setCursor(Qt::PointingHandCursor);
}

void OperateButton::HideContent()
{
    shown = false;
    labIcon->hide();
    labText->hide();
    unsetCursor();
}

bool OperateButton::IsContentShown() const
{
    // The flag is returned rather than a label's visibility, which would also be false while a
    // parent is hidden.
    return shown;
}

QString OperateButton::Text() const
{
    return labText->text();
}

void OperateButton::mousePressEvent(QMouseEvent* event)
{
    pressed = shown && event->button() == Qt::LeftButton;
    event->accept();
}

void OperateButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the widget cancels the click, so a user can still drag away after
    // pressing.
    const bool click = pressed && event->button() == Qt::LeftButton && rect().contains(event->pos());
    // Cleared before the signal, so a handler that opens a dialog finds no press pending.
    pressed = false;
    event->accept();
    if (click)
        emit SglClicked();
}
