#pragma once
// The list mode of the task pages: the owner's entries (already filtered and
// ordered) shown ten a page in ten reusable rows, with a pager and a
// "nothing found" state. Row: a QWidget made with the list's viewport as
// parent (where its item puts it), whose size is its item's height, with
// setData(const Entry&). checkedIds also needs isChecked() and taskId() of
// the row. GUI thread only.
#include <QList>
#include <QMutexLocker>
#include <QStringList>
#include <concepts>
#include <vector>

#include "TaskView/list_widget_base.h"

template <typename Row>
concept CheckableRow = requires(const Row& row)
{
    {
        row.isChecked()
        } -> std::convertible_to<bool>;
    {
        row.taskId()
        } -> std::convertible_to<QString>;
};

template <typename Row, typename Entry>
class ListWidget : public ListWidgetBase {
public:
    explicit ListWidget(QWidget* parent)
        : ListWidgetBase(parent)
    {
        for (int i = 0; i < kPageSize; ++i)
            addRow(new Row(rowParent()));
        refresh();
    }

    // Replaces the entries and refills; the current page stays within the
    // new page count.
    void setData(const std::vector<Entry>& newEntries)
    {
        if (&newEntries != &entries)
            entries = newEntries;
        refresh();
    }

    void refresh() override
    {
        QMutexLocker lock(&mutex);
        const int n = int(entries.size());
        const int current = fitPages(n);
        for (int i = 0; i < kPageSize; ++i) {
            const int k = (current - 1) * kPageSize + i;
            const bool shown = current != 0 && k < n;
            setRowShown(i, shown);
            if (shown)
                static_cast<Row*>(rowAt(i))->setData(Entry(entries[size_t(k)]));
        }
    }

    // The ten rows in item order.
    QList<Row*> rows() const
    {
        QList<Row*> all;
        for (int i = 0; i < kPageSize; ++i)
            all << static_cast<Row*>(rowAt(i));
        return all;
    }

    // Task ids of the shown rows whose check box is on, in row order.
    QStringList checkedIds() const requires CheckableRow<Row>
    {
        QStringList ids;
        for (int i = 0; i < kPageSize; ++i) {
            const Row* row = static_cast<const Row*>(rowAt(i));
            if (isRowShown(i) && row->isChecked())
                ids << row->taskId();
        }
        return ids;
    }

private:
    std::vector<Entry> entries;
};
