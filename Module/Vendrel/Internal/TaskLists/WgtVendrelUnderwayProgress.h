#pragma once
// The "渲染进度" cell of an underway row: an upload's own progress, a waiting
// animation or its error; a render task's finished share of frames, a
// waiting animation or the test-frame confirmation; nothing for a group row.
#include <QWidget>

#include <memory>

#include "Model/TaskUnderway.h"
#include "TmplTable.h"

namespace Ui {
class WgtVendrelUnderwayProgress;
}

class WgtVendrelUnderwayProgress : public QWidget, public TmplTable<std::shared_ptr<Model::TaskUnderway>>::Cell {
    Q_OBJECT

public:
    explicit WgtVendrelUnderwayProgress(QWidget* parent = nullptr);
    ~WgtVendrelUnderwayProgress() override;

    void SetData(const std::shared_ptr<Model::TaskUnderway>& row) override;

    // The width of the column of these cells: `given`, or wider when the
    // font needs it for "100%" beside the bar.
    static int ColumnWidth(int given);

private:
    void SetUploadData(const std::shared_ptr<Model::TaskUpload>& upload);
    void SetRenderData(const std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>& task);

    Ui::WgtVendrelUnderwayProgress* ui;
    std::shared_ptr<Model::TaskUnderway> row;
};
