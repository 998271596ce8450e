/*
 * Builds a column of a logo above a list of entries and reports changes of the chosen row. A click
 * and SlotSetCurrent take the same path: the list's current row changes, and the handler stores it
 * and emits SglChanged.
 */
#include "Utils/MenuBar.h"
#include "StyledBackground.h"

#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

MenuBar::MenuBar(QWidget* parent)
    : QWidget(parent)
{
    wgtBackground = AddStyledBackground(this);

    auto* column = new QVBoxLayout(wgtBackground);
    column->setContentsMargins(0, 20, 0, 0);
    column->setSpacing(20);
    labLogo = new QLabel(wgtBackground);
    labLogo->setObjectName("labLogo");
    labLogo->setFixedHeight(60);
    lwMenu = new QListWidget(wgtBackground);
    lwMenu->setObjectName("lwMenu");
    lwMenu->setFrameShape(QFrame::NoFrame);
    lwMenu->setIconSize(QSize(20, 20));
    lwMenu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lwMenu->setFocusPolicy(Qt::NoFocus);
    column->addWidget(labLogo);
    column->addWidget(lwMenu);

    connect(lwMenu, &QListWidget::currentRowChanged, this, [this](int row) {
        // A row of -1 means the list has no current entry; the last choice is then kept and
        // nothing is emitted.
        if (row < 0 || row == current)
            return;
        current = row;
        emit SglChanged(row);
    });
}

MenuBar::~MenuBar() = default;

void MenuBar::Add(const QString& text, const QString& icon)
{
    auto* item = new QListWidgetItem(QIcon(icon), text, lwMenu);
    item->setSizeHint(QSize(0, 50));
}

QListWidget* MenuBar::GetView() const
{
    return lwMenu;
}

int MenuBar::CurrentIndex() const
{
    return current;
}

void MenuBar::SlotSetCurrent(int index)
{
    // The index must name an existing row. `current` is left to the handler: set here, it would
    // make the handler see no change and emit nothing.
    if (index < 0 || index >= lwMenu->count() || index == current)
        return;
    lwMenu->setCurrentRow(index); // signals through currentRowChanged
}
