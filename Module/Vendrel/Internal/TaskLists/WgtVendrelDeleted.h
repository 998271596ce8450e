#pragma once
// The "已删除" page: the deleted render tasks, read-only, with search, the
// app-type filter, paging and folding of the tasks of one upload. Each row
// can be cloned and its order number copied. GUI thread only.
#include <QList>
#include <QWidget>

#include <memory>

#include "WgtVendrelCompleted.h"

namespace Ui {
class WgtVendrelDeleted;
}

class WgtVendrelDeleted : public QWidget {
    Q_OBJECT

public:
    using Row = Model::TaskRender::Type;
    using Table = TmplTable<Row>;

    // The completed page's cell kinds.
    using GroupArrow = WgtVendrelCompleted::GroupArrow;
    using SceneNameLabel = WgtVendrelCompleted::SceneNameLabel;
    using CameraNameLabel = WgtVendrelCompleted::CameraNameLabel;
    using RenderRangeLabel = WgtVendrelCompleted::RenderRangeLabel;
    using WgtFrameStatistics = WgtVendrelCompleted::WgtFrameStatistics;
    using WgtVendrelCompletedSyncDownload = WgtVendrelCompleted::WgtVendrelCompletedSyncDownload;
    using CreateTimeLabel = WgtVendrelCompleted::CreateTimeLabel;
    using VirtualConsumeLabel = WgtVendrelCompleted::VirtualConsumeLabel;

    explicit WgtVendrelDeleted(QWidget* parent = nullptr);
    ~WgtVendrelDeleted() override;

    void SlotDeletedTaskChanged(const QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>>& tasks);
    void SlotUpdateForm();
    void SlotTableDoubleClicked(int row, int column);

    Table* TaskTable() const { return table; }

private:
    Ui::WgtVendrelDeleted* ui;
    Table* table = nullptr;
    QList<Row> tasks;
};
