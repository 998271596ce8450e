#pragma once
// Collects what an analysis in the cloud needs (software type, render
// environment, asset folders, project path, scene file, project group, node
// type), checks it and hands it back; it starts nothing itself.
#include <optional>

#include <Utils/Dialog.h>

#include "Model/CloudAnalyseArgs.h"

namespace Ui {
class WgtUseCloudAnalyse;
}

class WgtUseCloudAnalyse : public Dialog {
    Q_OBJECT

public:
    WgtUseCloudAnalyse();
    ~WgtUseCloudAnalyse() override;

    // Runs the dialog once; empty when cancelled or closed.
    std::optional<Model::CloudAnalyseArgs> SelectArgs();

    // An asset folder on a local drive: a drive path ("D:/...") or an
    // absolute path under "/"; network paths ("//host/...") and bare drives
    // are refused.
    static bool IsLocalFolder(const QString& folder);

private slots:
    void SlotAppTypeChanged();
    void SlotBtnCreateEnv();
    void SlotBtnAddFiles();
    void SlotSelectScene();
    void SlotSelectWorkSpace();
    void SlotBtnOk();

private:
    int AppType() const;
    void FetchNodeTypes(int appType);

    Ui::WgtUseCloudAnalyse* ui;
    // Number of the latest node-type request; older replies are dropped.
    int nodeTypeRequest = 0;
};
