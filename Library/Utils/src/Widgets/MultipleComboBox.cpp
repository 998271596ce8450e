/*
 * Shows a combo box whose entries can each be checked, with the checked texts joined as its label.
 * The check states live in the item model, and `ids` runs parallel to its rows. A click in the
 * pop-up or a call to SetChecked changes an item; the model's itemChanged then repaints the box
 * and emits SglCheckedChanged.
 */
#include "Utils/MultipleComboBox.h"

#include <QAbstractItemView>
#include <QListView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

MultipleComboBox::MultipleComboBox(QWidget* parent)
    : QComboBox(parent)
{
    entries = new QStandardItemModel(this);
    setModel(entries);
    setView(new QListView(this));
    // The filter goes on after setView, since view() must already return the new list, whose
    // viewport gets the mouse events.
    view()->viewport()->installEventFilter(this);
    connect(entries, &QStandardItemModel::itemChanged, this, [this] {
        update();
        emit SglCheckedChanged();
    });
}

MultipleComboBox::~MultipleComboBox() = default;

void MultipleComboBox::SetData(const QList<std::shared_ptr<Data>>& list)
{
    // The model's signals are held while it is filled, so loading a list does not emit
    // SglCheckedChanged.
    const QSignalBlocker blocker(entries);
    entries->clear();
    ids.clear();
    for (const auto& entry : list) {
        // A null entry adds neither a row nor an id, which keeps row n and ids[n] together.
        if (!entry)
            continue;
        auto* item = new QStandardItem(entry->text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(entry->checked ? Qt::Checked : Qt::Unchecked);
        entries->appendRow(item);
        ids.append(entry->id);
    }
    update();
}

QList<int> MultipleComboBox::GetCheckedIds() const
{
    QList<int> result;
    for (int row = 0; row < entries->rowCount(); ++row)
        if (entries->item(row)->checkState() == Qt::Checked)
            result.append(ids.value(row));
    return result;
}

void MultipleComboBox::SetChecked(int row, bool checked)
{
    // item() gives null for a row outside the model, so such a call does nothing.
    if (auto* item = entries->item(row))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QString MultipleComboBox::DisplayText() const
{
    QStringList texts;
    for (int row = 0; row < entries->rowCount(); ++row)
        if (entries->item(row)->checkState() == Qt::Checked)
            texts.append(entries->item(row)->text());
    return texts.isEmpty() ? emptyText : texts.join(QStringLiteral(", "));
}

bool MultipleComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // A click in the pop-up toggles the entry and keeps the pop-up open.
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = view()->indexAt(mouse->pos());
        if (auto* item = entries->itemFromIndex(index))
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        // The release is consumed even where no entry lies under the mouse; passed on, it could
        // choose a row and close the pop-up.
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void MultipleComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style would draw the current item's text; the joined texts, or emptyText when nothing is
    // checked, take its place.
    option.currentText = DisplayText();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
