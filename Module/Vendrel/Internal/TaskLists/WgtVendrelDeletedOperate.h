#pragma once
// The "操作" cell of a deleted row: clone the task, or copy its order number.
// A group row shows neither.
#include <QWidget>

#include <memory>

#include "Model/TaskRender.h"
#include "TmplTable.h"

namespace Ui {
class WgtVendrelDeletedOperate;
}

class WgtVendrelDeletedOperate : public QWidget, public TmplTable<std::shared_ptr<Model::TaskRender>>::Cell {
    Q_OBJECT

public:
    explicit WgtVendrelDeletedOperate(QWidget* parent = nullptr);
    ~WgtVendrelDeletedOperate() override;

    void SetData(const std::shared_ptr<Model::TaskRender>& row) override;

private:
    Ui::WgtVendrelDeletedOperate* ui;
    Model::TaskRender::Type row;
};
