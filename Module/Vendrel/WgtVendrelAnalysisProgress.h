#pragma once
// The "进度" cell of an analysis row: a loading animation while the task
// waits or is analysed, the upload's progress during a cloud upload, and the
// outcome icon, which opens the error dialog for a failure or a warning.
#include <QWidget>

#include <memory>

#include "Model/TaskAnalysis.h"
#include "TmplTable.h"

namespace Ui {
class WgtVendrelAnalysisProgress;
}

class WgtVendrelAnalysisProgress : public QWidget, public TmplTable<Model::TaskAnalysis::Type>::Cell {
    Q_OBJECT

public:
    explicit WgtVendrelAnalysisProgress(QWidget* parent = nullptr);
    ~WgtVendrelAnalysisProgress() override;

    void SetData(const Model::TaskAnalysis::Type& task) override;

private:
    Ui::WgtVendrelAnalysisProgress* ui;
    Model::TaskAnalysis::Type task;
};
