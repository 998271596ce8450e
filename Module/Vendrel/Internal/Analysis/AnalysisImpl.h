#pragma once
// A scene analysed on the customer's machine: runs the chosen DCC executable
// in batch mode with our start-up script and waits for it to end. Meanwhile
// the script asks for the token, writes its findings into a folder and
// reports it (DeliverResult -> SetResultDir). A process that ends without a
// report fails the task.
#include <QString>

#include <memory>

#include "Analysis/CancellableAnalysis.h"

class AnalysisImpl : public CancellableAnalysis {
public:
    AnalysisImpl(std::shared_ptr<Model::TaskAnalysis> task, Update update);

    // Worker thread; returns when the DCC process has ended. No time limit:
    // an analysis takes as long as the scene needs.
    void Exec() override;
    // GUI thread, while Exec waits: reads the reported folder into the task.
    void SetResultDir(QString dir) override;
    QString GetResultDir() const override;
};
