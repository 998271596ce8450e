/*
 * Lays a child without margins over the whole owner; its object name and styled-background
 * attribute let a style sheet paint it.
 */
#include "StyledBackground.h"

#include <QVBoxLayout>
#include <QWidget>

QWidget* AddStyledBackground(QWidget* owner)
{
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* background = new QWidget(owner);
    background->setObjectName("wgtBackground");
    background->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(background);
    return background;
}
