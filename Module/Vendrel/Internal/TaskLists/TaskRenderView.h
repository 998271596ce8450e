#pragma once
// The refresh steps that the completed and deleted pages share: their render
// rows grouped or plain, searched and filtered by app type, cut to the
// pager's page, loaded with their check marks kept by key, and laid out with
// the check boxes and spans of their kind.
#include <QList>
#include <QSet>
#include <QString>

#include "Model/TaskRender.h"
#include "TmplTable.h"

class Pager;

namespace TaskRenderView {

using Row = Model::TaskRender::Type;
using Table = TmplTable<Row>;

// What a row is known by from one refresh to the next: the group id or the
// task id.
QString Key(const Row& row);

struct Built {
    QList<Row> rows;
    // No group row among them: the arrow column has nothing to show.
    bool hideArrows = true;
};

// The rows to show before paging. With `fold` the tasks of one upload make
// a group row, opened when the same group is opened among `shown`; without
// it every task is a plain row. Then the trimmed, case-sensitive `query` and
// the app type (-1 for all) filter them.
Built Build(const QList<Row>& tasks, bool fold, const QList<Row>& shown, const QString& query, int appType);

// Puts the pager on a page that exists for `rows` (a page size of 0 counts
// as 1) and returns that page's rows.
QList<Row> PageOf(Pager* pager, const QList<Row>& rows);

// Shows `slice`; a row stays checked when a row of the same key was. Returns
// the indexes of the checked rows.
QSet<int> Load(Table* table, const QList<Row>& slice);

// Check boxes and spans: with `fold`, member rows lose their box and their
// camera cell covers the scene column, other rows keep a box and their scene
// cell covers the arrow column; without it every row has a box, no spans. A
// box given back to a row in `checked` is checked.
void Arrange(Table* table, bool fold, const QSet<int>& checked);

// The consumption columns of a page; the one not chosen is hidden.
struct ConsumeColumns {
    int virtualConsume;
    int realConsume;
};

// One whole refresh of a page's table from its task rows: built, paged,
// loaded, columns shown or hidden, arranged. False when there are no tasks
// at all: the table is then emptied and the page shows its empty view.
bool Refresh(Table* table, Pager* pager, const QList<Row>& tasks, bool fold, const QString& query,
             const ConsumeColumns& columns);

} // namespace TaskRenderView
