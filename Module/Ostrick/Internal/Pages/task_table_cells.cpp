/*
 * Handles clicks on shared table cells and copies task ids.
 */
#include "Pages/task_table_cells.h"

#include <QTimer>

#include "Common/ostrick_timing.h"
#include "Common/sysutil.h"
#include "Widgets/message_dialog.h"
#include "Widgets/tool_tip.h"

namespace taskTableCells {

bool clickShared(const TableWidget::DataForItem& item, int col,
                 const std::function<void(const QString& taskId, bool checked)>& check)
{
    switch (col) {
    case 0:
        // Passes the state wanted, the opposite of the row's present one.
        check(item.taskId, !item.checked);
        return true;
    case 2:
        if (item.hasTip)
            MessageDialog::showWarning(QStringLiteral("任务预警"), item.tip);
        // Counts as handled even when there is no warning to show.
        return true;
    default:
        return false;
    }
}

void copyTaskId(const QString& taskId)
{
    sysutil::setClipboardText(taskId);
    ToolTip::showTip(QStringLiteral("复制成功"));
    // The lambda captures nothing, so it may outlive the page.
    QTimer::singleShot(OstrickTiming::Get().copyTipPause, [] { ToolTip::hideTip(); });
}

} // namespace taskTableCells
