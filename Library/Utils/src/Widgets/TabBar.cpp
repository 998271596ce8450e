/*
 * Lays out a row of checkable buttons of which one is current. Buttons and data sit in two lists
 * of equal length, and a tab's id in the button group is its index in both. A click goes through
 * the group to SlotSetCurrent, which signals only a real change. Tabs are added at the end and
 * removed all together, so ids and indexes stay in step.
 */
#include "Utils/TabBar.h"
#include "StyledBackground.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

TabBar::TabBar(QWidget* parent)
    : QWidget(parent)
{
    wgtBackground = AddStyledBackground(this);
    layout = new QHBoxLayout(wgtBackground);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
    group = new QButtonGroup(this);
    group->setExclusive(true);
    connect(group, &QButtonGroup::idClicked, this, &TabBar::SlotSetCurrent);
}

TabBar::~TabBar() = default;

void TabBar::Add(const QString& text, const QString& icon, int width, const QVariant& data)
{
    auto* button = new QToolButton(wgtBackground);
    button->setObjectName(QStringLiteral("btnTab%1").arg(buttons.size()));
    button->setText(text);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    if (!icon.isEmpty()) {
        button->setIcon(QIcon(icon));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    if (width > 0)
        button->setFixedWidth(width);
    group->addButton(button, buttons.size());
    // The stretch from the constructor is the last item; going in just before it keeps the tabs in
    // order and to the left.
    layout->insertWidget(layout->count() - 1, button);
    buttons.append(button);
    datas.append(data);
    // The first tab becomes current quietly, so a fresh bar always has a
    // current tab and SlotSetCurrent(0) on it changes nothing.
    if (current < 0) {
        current = 0;
        button->setChecked(true);
    }
}

void TabBar::SetSpacing(int spacing)
{
    layout->setSpacing(spacing);
}

void TabBar::SetItemText(int index, const QString& text)
{
    if (index >= 0 && index < buttons.size())
        buttons[index]->setText(text);
}

void TabBar::SetItemVisible(int index, bool visible)
{
    if (index >= 0 && index < buttons.size())
        buttons[index]->setVisible(visible);
}

// Sends no signal, though there is no current tab afterwards.
void TabBar::Clear()
{
    for (QToolButton* button : buttons) {
        group->removeButton(button);
        delete button;
    }
    buttons.clear();
    datas.clear();
    // Below 0 again, so that the next Add makes its tab current.
    current = -1;
}

int TabBar::Count() const
{
    return buttons.size();
}

int TabBar::CurrentIndex() const
{
    return current;
}

QVariant TabBar::CurData() const
{
    return current >= 0 && current < datas.size() ? datas[current] : QVariant();
}

QString TabBar::ItemText(int index) const
{
    return index >= 0 && index < buttons.size() ? buttons[index]->text() : QString();
}

void TabBar::SlotSetCurrent(int index)
{
    if (index < 0 || index >= buttons.size())
        return;
    // The group has already checked a clicked button, but a call from code relies on this; being
    // exclusive, the group then unchecks the old tab.
    buttons[index]->setChecked(true);
    if (index == current)
        return;
    // Stored before the signals, so that a slot asking for CurrentIndex or CurData gets the new
    // tab.
    current = index;
    emit SglChanged(index);
    emit SglDataChanged(datas[index]);
}
