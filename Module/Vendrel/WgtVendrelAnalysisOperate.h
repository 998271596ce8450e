#pragma once
// The "操作" cell of an analysis row: asset list, errors, upload through the
// task editor and cancel, shown by the task's state.
#include <QWidget>

#include <memory>

#include "Model/TaskAnalysis.h"
#include "TmplTable.h"

namespace Ui {
class WgtVendrelAnalysisOperate;
}

class WgtVendrelAnalysisOperate : public QWidget, public TmplTable<Model::TaskAnalysis::Type>::Cell {
    Q_OBJECT

public:
    explicit WgtVendrelAnalysisOperate(QWidget* parent = nullptr);
    ~WgtVendrelAnalysisOperate() override;

    void SetData(const Model::TaskAnalysis::Type& task) override;

private:
    void Cancel();

    Ui::WgtVendrelAnalysisOperate* ui;
    Model::TaskAnalysis::Type task;
};
