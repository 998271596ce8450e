#pragma once
// The "操作" cell of a completed row: clone the task, or open the row menu.
// A group row shows neither.
#include <QWidget>

#include <memory>

#include "Model/TaskRender.h"
#include "TmplTable.h"

namespace Ui {
class WgtVendrelCompletedOperate;
}

class WgtVendrelCompletedOperate : public QWidget, public TmplTable<std::shared_ptr<Model::TaskRender>>::Cell {
    Q_OBJECT

public:
    explicit WgtVendrelCompletedOperate(QWidget* parent = nullptr);
    ~WgtVendrelCompletedOperate() override;

    void SetData(const std::shared_ptr<Model::TaskRender>& row) override;

private:
    Ui::WgtVendrelCompletedOperate* ui;
    Model::TaskRender::Type row;
};
