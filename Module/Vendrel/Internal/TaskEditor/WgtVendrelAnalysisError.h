#pragma once
// The result of an analysis that failed or ended with warnings: icon,
// summary and details; after warnings the submission may go on in the task
// editor.
#include <memory>

#include <Utils/Dialog.h>

#include "Model/TaskAnalysis.h"

namespace Ui {
class WgtVendrelAnalysisError;
}

class WgtVendrelAnalysisError : public Dialog {
    Q_OBJECT

public:
    explicit WgtVendrelAnalysisError(std::shared_ptr<Model::TaskAnalysis> task);
    ~WgtVendrelAnalysisError() override;

private:
    Ui::WgtVendrelAnalysisError* ui;
    std::shared_ptr<Model::TaskAnalysis> task;
};
