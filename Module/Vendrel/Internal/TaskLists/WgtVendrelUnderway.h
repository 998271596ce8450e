#pragma once
// The "进行中" page: local uploads first, then the service's underway render
// tasks, in one paged, searchable table whose tasks of one submission may be
// folded into a group row; a batch confirmation of test frames, the row menu
// and the frame page of a task. It also queues every new task for upload.
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QTextEdit>
#include <QWidget>

#include <memory>

#include <Utils/WgtStatus.h>

#include "CentredLabel.h"
#include "Model/TaskUnderway.h"
#include "PillLineCell.h"
#include "SceneNameText.h"
#include "TmplTable.h"
#include "WgtVendrelGroupArrow.h"
#include "WgtVendrelSyncDownload.h"
#include "bs_proto.pb.h"

class QMenu;

namespace Ui {
class WgtVendrelUnderway;
}

class WgtVendrelUnderway : public QWidget {
    Q_OBJECT

public:
    using Row = std::shared_ptr<Model::TaskUnderway>;
    using Table = TmplTable<Row>;

    // Table columns counted with the check-box column as 0.
    enum Column { ColumnArrow = 1, ColumnVirtualConsume = 14, ColumnRealConsume = 15, ColumnOperate = 16 };

    class GroupArrow : public WgtVendrelGroupArrow, public Table::Cell {
    public:
        using WgtVendrelGroupArrow::WgtVendrelGroupArrow;
        void SetData(const Row& row) override;
    };

    // Scene name with the remark above it; empty on member rows.
    class SceneNameLabel : public SceneNameText, public Table::Cell {
    public:
        void SetData(const Row& row) override;
    };

    // A read-only line that group rows show on a grey pill.
    class PillLine : public PillLineCell, public Table::Cell {
    protected:
        void SetLine(const Row& row, const QString& text);
    };

    class CameraNameLabel : public PillLine {
    public:
        void SetData(const Row& row) override;
    };

    class RenderRangeLabel : public PillLine {
    public:
        void SetData(const Row& row) override;
    };

    class CreateTimeLabel : public CentredLabel<Table::Cell> {
    public:
        void SetData(const Row& row) override;
    };

    class TotalFrameNumberLabel : public CentredLabel<Table::Cell> {
    public:
        void SetData(const Row& row) override;
    };

    class RenderFrameNumberLabel : public CentredLabel<Table::Cell> {
    public:
        void SetData(const Row& row) override;
    };

    class SucceedFrameNumberLabel : public CentredLabel<Table::Cell> {
    public:
        void SetData(const Row& row) override;
    };

    class QueueFrameNumberLabel : public CentredLabel<Table::Cell> {
    public:
        void SetData(const Row& row) override;
    };

    class FailureFrameNumberLabel : public CentredLabel<Table::Cell> {
    public:
        void SetData(const Row& row) override;
    };

    class VirtualConsumeLabel : public CentredLabel<Table::Cell> {
    public:
        void SetData(const Row& row) override;
    };

    // State dot and text, with a banner over paused tasks.
    class StatusWidget : public WgtStatus, public Table::Cell {
    public:
        StatusWidget();
        void SetData(const Row& row) override;
        bool BannerShown() const;

    private:
        QLabel* banner;
    };

    class WgtVendrelUnderwaySyncDownload : public WgtVendrelSyncDownload, public Table::Cell {
    public:
        void SetData(const Row& row) override;
    };

    explicit WgtVendrelUnderway(QWidget* parent = nullptr);
    ~WgtVendrelUnderway() override;

    // Puts a new upload of the task folder first and queues it.
    void UploadNewTask(pb::AppType appType, const QString& tmpDir, const QString& cloneTaskId);

    // The row menu of `task`, its entries bound to the values read now; the
    // page is its parent and the caller deletes it.
    QMenu* BuildContextMenu(const Model::TaskRender::Type& task);

    Table* TaskTable() const { return table; }
    const QList<Row>& Rows() const { return rows; }

public slots:
    void SlotUpdateForm();
    void SlotTableDoubleClicked(int row);
    void SlotTableContextMenuRequest(const QPoint& pos);
    void SlotShowSlave(Model::TaskRender::Type task);
    void SlotTableCheckStateChanged();
    void SlotBtnBatchConfirm();

private:
    void SlotUnderwayTaskChanged(QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>> tasks);
    void SlotShowContextMenu(const Model::TaskRender::Type& task);
    QMenu* BuildGroupMenu(const Model::TaskRender::Type& task);
    QMenu* BuildTaskMenu(const Model::TaskRender::Type& task);
    // Check boxes and spans of the rows just shown.
    void ArrangeRows(bool fold);

    Ui::WgtVendrelUnderway* ui;
    Table* table = nullptr;
    QList<Row> rows;
    // The service's tasks as last listed: a listing of the same tasks leaves
    // the rows, their filter and their layout as they are.
    QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>> listed;
};
