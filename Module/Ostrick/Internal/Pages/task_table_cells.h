#pragma once
// What a click does on the cells the completed and underway tables share.
#include <QString>

#include <functional>

#include "TaskView/table_widget.h"

namespace taskTableCells {

// Column 0 ticks or unticks the row through `check`; column 2 shows the
// task's warning. False for every other column.
bool clickShared(const TableWidget::DataForItem& item, int col,
                 const std::function<void(const QString& taskId, bool checked)>& check);
// Puts the task id on the clipboard and says so in a short tip.
void copyTaskId(const QString& taskId);

} // namespace taskTableCells
