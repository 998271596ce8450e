/*
 * Turns a task list into the rows of one table page. Refresh runs the steps in order: Build groups
 * and filters, PageOf cuts, Load fills the table, and Arrange sets boxes and spans. What the user
 * opened or checked is read back from the table's old rows, so Build and the start of Load must
 * see them before SetData replaces them.
 */
#include "TaskRenderView.h"

#include <QCheckBox>
#include <QSet>

#include <Utils/Pager.h>

#include "Controller/Controller.h"

namespace TaskRenderView {

namespace {

constexpr int kArrowColumn = 1;

} // namespace

QString Key(const Row& row)
{
    return row ? row->GetTaskId() : QString();
}

Built Build(const QList<Row>& tasks, bool fold, const QList<Row>& shown, const QString& query, int appType)
{
    // A row is a member only while grouping lists it under its group.
    for (const Row& row : tasks)
        row->inExpandedGroup = false;
    Built built;
    QList<Row> rows = tasks;
    if (fold) {
        QSet<QString> expanded;
        for (const Row& row : shown)
            if (row && row->isGroup && row->expanded)
                expanded.insert(Key(row));
        rows = Model::TaskRender::Group(tasks, expanded);
        built.hideArrows = rows.size() == tasks.size();
    }
    // Filtering comes after grouping, so group rows and member rows are each matched on their own.
    const QString text = query.trimmed();
    for (const Row& row : rows)
        if (row->Match(text) && (appType == -1 || row->GetAppType() == appType))
            built.rows << row;
    return built;
}

QList<Row> PageOf(Pager* pager, const QList<Row>& rows)
{
    Pager::Data data = pager->GetData();
    const int size = std::max(1, data.pageSize);
    const int count = static_cast<int>(rows.size());
    data.pageSize = size;
    // Rounds up: 21 rows at 10 a page give 20 / 10 + 1 = 3 pages, 20 rows give 19 / 10 + 1 = 2.
    // The clamp below gives page 1 for an empty list too.
    data.pageCount = (count - 1) / size + 1;
    data.currentPage = std::max(1, std::min(data.currentPage, data.pageCount));
    data.totalCount = count;
    pager->SetData(data);
    return rows.mid(size * (data.currentPage - 1), size);
}

QSet<int> Load(Table* table, const QList<Row>& slice)
{
    QSet<QString> checkedKeys;
    for (const Row& row : table->CheckedRows())
        checkedKeys.insert(Key(row));
    QSet<int> checked;
    for (int i = 0; i < slice.size(); ++i)
        if (checkedKeys.contains(Key(slice[i])))
            checked.insert(i);
    table->SetData(slice, checked);
    return checked;
}

void Arrange(Table* table, bool fold, const QSet<int>& checked)
{
    table->clearSpans();
    const QList<Row>& rows = table->Rows();
    for (int i = 0; i < table->rowCount() && i < rows.size(); ++i) {
        const Row& row = rows[i];
        const bool member = fold && !row->isGroup && row->inExpandedGroup;
        // Asked before RemoveCheckBox, which may change the cell: only a box that was absent until
        // now needs its mark set here.
        const bool hadBox = table->cellWidget(i, 0) != nullptr;
        table->RemoveCheckBox(i, member);
        if (!hadBox && checked.contains(i))
            if (auto* box = qobject_cast<QCheckBox*>(table->cellWidget(i, 0)))
                box->setChecked(true);
        if (!fold || row->isGroup)
            continue;
        // A member joins columns 2 and 3, another task row columns 1 and 2; group rows were
        // skipped above and keep theirs apart.
        if (member)
            table->setSpan(i, 2, 1, 2);
        else
            table->setSpan(i, 1, 1, 2);
    }
}

bool Refresh(Table* table, Pager* pager, const QList<Row>& tasks, bool fold, const QString& query,
             const ConsumeColumns& columns)
{
    const Controller* controller = Controller::Instance();
    const Built built = Build(tasks, fold, table->Rows(), query, controller->GetAppType());
    const QSet<int> checked = Load(table, PageOf(pager, built.rows));
    const bool real = controller->GetShowRealConsume();
    table->setColumnHidden(columns.virtualConsume, real);
    table->setColumnHidden(columns.realConsume, !real);
    table->setColumnHidden(kArrowColumn, built.hideArrows);
    // Only an empty task list counts as no tasks; a search without a match leaves an empty table
    // and returns true.
    if (tasks.isEmpty()) {
        table->setRowCount(0);
        return false;
    }
    Arrange(table, fold, checked);
    return true;
}

} // namespace TaskRenderView
