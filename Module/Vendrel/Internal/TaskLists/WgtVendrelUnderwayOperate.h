#pragma once
// The "操作" cell of an underway row: pause, continue, upload again or cancel
// for an upload; the frame list and the row menu for a render task; nothing
// for a group row.
#include <QWidget>

#include <functional>
#include <memory>

#include "Model/TaskUnderway.h"
#include "TmplTable.h"

namespace Ui {
class WgtVendrelUnderwayOperate;
}

class WgtVendrelUnderwayOperate : public QWidget, public TmplTable<std::shared_ptr<Model::TaskUnderway>>::Cell {
    Q_OBJECT

public:
    WgtVendrelUnderwayOperate(std::function<void(const Model::TaskRender::Type&)> showSlave, QWidget* parent = nullptr);
    ~WgtVendrelUnderwayOperate() override;

    void SetData(const std::shared_ptr<Model::TaskUnderway>& row) override;

private:
    void ReUpload();
    void StopOrContinue();
    void CancelUpload();
    // Queues a new job for the row's upload, from its first state.
    void PushAgain();

    Ui::WgtVendrelUnderwayOperate* ui;
    std::shared_ptr<Model::TaskUnderway> row;
};
