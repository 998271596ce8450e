#pragma once
// The "已完成" page: the completed render tasks in a paged table with search,
// sort order, folding of the tasks of one upload, batch delete, a row menu
// and the frame page of a task. It announces tasks that newly appear in the
// completed list with a desktop notice. GUI thread only.
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <memory>

#include "CentredLabel.h"
#include "Model/TaskRender.h"
#include "PillLineCell.h"
#include "SceneNameText.h"
#include "TmplTable.h"
#include "WgtVendrelGroupArrow.h"
#include "WgtVendrelSyncDownload.h"
#include "bs_proto.pb.h"

class QMenu;

namespace Ui {
class WgtVendrelCompleted;
}

class WgtVendrelCompleted : public QWidget {
    Q_OBJECT

public:
    using Row = Model::TaskRender::Type;
    using Table = TmplTable<Row>;
    using TaskList = QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>>;

    // The row cells; the deleted page shows the same kinds.
    class GroupArrow : public WgtVendrelGroupArrow, public Table::Cell {
    public:
        explicit GroupArrow(const std::function<void()>& onToggled);
        void SetData(const Row& row) override;
    };

    // Remark in green brackets above the scene name; both escaped.
    class SceneNameLabel : public SceneNameText, public Table::Cell {
    public:
        void SetData(const Row& row) override;
    };

    // A read-only line that a group row draws on a grey pill.
    class PillLineEdit : public PillLineCell, public Table::Cell {
    protected:
        void Show(const Row& row, const QString& text);
    };

    class CameraNameLabel : public PillLineEdit {
    public:
        void SetData(const Row& row) override;
    };

    class RenderRangeLabel : public PillLineEdit {
    public:
        void SetData(const Row& row) override;
    };

    // Succeeded and failed frames side by side; failures in red.
    class WgtFrameStatistics : public QWidget, public Table::Cell {
    public:
        WgtFrameStatistics();
        void SetData(const Row& row) override;

    protected:
        void resizeEvent(QResizeEvent* event) override;

    private:
        QLabel* labSucceed;
        QLabel* labFailure;
    };

    class WgtVendrelCompletedSyncDownload : public WgtVendrelSyncDownload, public Table::Cell {
    public:
        void SetData(const Row& row) override { SetTask(row); }
    };

    class CreateTimeLabel : public CentredLabel<Table::Cell> {
    public:
        void SetData(const Row& row) override;
    };

    class RenderDurationLabel : public CentredLabel<Table::Cell> {
    public:
        void SetData(const Row& row) override;
    };

    class VirtualConsumeLabel : public CentredLabel<Table::Cell> {
    public:
        void SetData(const Row& row) override;
    };

    // The columns of a completed or deleted table: arrow (refreshing with
    // `refresh`), scene titled `sceneTitle`, camera, range, frames, download,
    // submit time, the render time when `withDuration`, both consumptions and
    // the operate cell that `operate` makes.
    static QList<std::shared_ptr<TmplTableHeaderItem>> Columns(const std::function<void()>& refresh,
                                                               const QString& sceneTitle, bool withDuration,
                                                               const std::function<QWidget*()>& operate);

    explicit WgtVendrelCompleted(QWidget* parent = nullptr);
    ~WgtVendrelCompleted() override;

    // The row menu of `task` (a group or a task row), built anew; the caller
    // runs and deletes it. Its entries hold what they need of the row.
    QMenu* BuildContextMenu(const Row& task);

    Table* TaskTable() const { return table; }
    const QList<Row>& Tasks() const { return tasks; }

public slots:
    void SlotUpdateForm();
    void SlotTableCheckStateChanged();
    void SlotTableDoubleClicked(int row);
    void SlotBtnBatchDelete();
    void SlotShowSlave(Model::TaskRender::Type task);
    void SlotTableContextMenuRequest(const QPoint& pos);

private:
    void SlotCompletedTaskChanged(TaskList records);
    void SlotShowContextMenu(const Model::TaskRender::Type& task);
    void AnnounceNewTasks(const TaskList& records) const;

    Ui::WgtVendrelCompleted* ui;
    Table* table = nullptr;
    QList<Row> tasks;
};
