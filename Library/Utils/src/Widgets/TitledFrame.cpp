/*
 * Builds the common dialog frame: a background, a column in it and a title bar as the column's
 * first item. Build returns the parts as plain pointers, owned by their Qt parents, for the caller
 * to fill; AddCloseButton needs those parts and so comes after it.
 */
#include "TitledFrame.h"
#include "StyledBackground.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace TitledFrame {

Parts Build(QWidget* owner, const QString& title)
{
    Parts parts;
    parts.wgtBackground = AddStyledBackground(owner);
    // Gives the frame the palette's base colour even where no style sheet sets a background.
    parts.wgtBackground->setAutoFillBackground(true);
    parts.wgtBackground->setBackgroundRole(QPalette::Base);

    parts.column = new QVBoxLayout(parts.wgtBackground);
    parts.column->setContentsMargins(0, 0, 0, 0);
    parts.column->setSpacing(0);

    parts.wgtTitle = new QWidget(parts.wgtBackground);
    parts.wgtTitle->setObjectName("wgtTitle");
    parts.wgtTitle->setAttribute(Qt::WA_StyledBackground);
    parts.wgtTitle->setFixedHeight(40);
    parts.titleRow = new QHBoxLayout(parts.wgtTitle);
    parts.titleRow->setContentsMargins(15, 0, 10, 0);
    parts.labTitle = new QLabel(title, parts.wgtTitle);
    parts.labTitle->setObjectName("labTitle");
    parts.titleRow->addWidget(parts.labTitle);
    parts.titleRow->addStretch();
    parts.column->addWidget(parts.wgtTitle);
    return parts;
}

QToolButton* AddCloseButton(const Parts& parts)
{
    auto* button = new QToolButton(parts.wgtTitle);
    button->setObjectName("btnClose");
    button->setText(QStringLiteral("×"));
    button->setFixedSize(20, 20);
    // The stretch already in the row pushes the button to the right edge. It is connected to
    // nothing yet: that is up to the caller.
    parts.titleRow->addWidget(button);
    return button;
}

} // namespace TitledFrame
