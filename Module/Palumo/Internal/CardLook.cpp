#include "CardLook.h"

#include <QGraphicsDropShadowEffect>
#include <QListWidget>
#include <QPainter>
#include <QWidget>

namespace CardLook {

void AddShadow(QWidget* background)
{
    auto* shadow = new QGraphicsDropShadowEffect(background);
    shadow->setOffset(2, 2);
    shadow->setColor(Qt::lightGray);
    shadow->setBlurRadius(10);
    background->setGraphicsEffect(shadow);
}

void PaintHoverLight(QWidget* background)
{
    QPainter painter(background);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(236, 255, 241, 128));
    painter.drawRoundedRect(background->rect(), 8, 8, Qt::AbsoluteSize);
}

void SetUpGrid(QListWidget* list)
{
    list->setWrapping(true);
    list->setFlow(QListView::LeftToRight);
    list->setResizeMode(QListView::Adjust);
    list->setSpacing(0);
    list->setMovement(QListView::Static);
    list->setFocusPolicy(Qt::NoFocus);
    list->setSelectionMode(QAbstractItemView::NoSelection);
}

} // namespace CardLook
