#pragma once
// The task argument editor: the customer confirms what a task renders
// (cameras or layers with size, frames and output, the test-frame policy,
// limits, further files and the DCC's own arguments) before it is uploaded.
// It works on taskInfo.json held as one map; OK writes "OtherFiles",
// taskInfo.json and "LightMapFiles" into the task folder and accepts. The
// static entries open it for an analysed task, a clone or the failed frames
// of a task, and announce the confirmed task for upload.
#include <QVariantList>
#include <QVariantMap>

#include <expected>
#include <memory>

#include <Utils/Dialog.h>

#include "Model/TaskAnalysis.h"
#include "bs_proto.pb.h"
#include "pb.pb.h"

namespace Ui {
class WgtVendrelTaskArgsEditor;
}

class WgtVendrelAppArgs;

class WgtVendrelTaskArgsEditor : public Dialog {
    Q_OBJECT

public:
    WgtVendrelTaskArgsEditor(const QVariantMap& taskInfo, pb::AppType appType, const QString& taskDir);
    ~WgtVendrelTaskArgsEditor() override;

    // The entries; each ends, once the customer confirms, in
    // Controller::SglUploadNewTask.
    static void EditAnalysedTask(const std::shared_ptr<Model::TaskAnalysis>& task);
    static void Clone(const std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>& task);
    static void ResubmitFailureFrame(const std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>& task);

    // The settings key (group "Vendrel") of the one user id that gets the
    // Unreal panel; empty gives every user the base panel.
    static const char* const kUnrealPanelUser;

private slots:
    void SlotTabBarChanged(int index);
    void SlotTableDoubleClicked(int row, int col);
    void SlotBtnOk();
    void SlotTestStateChanged(int);
    void SlotTurnSelectCamera();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void CloneImpl(const std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>& task, const QString& frameRange);

    void SetUpTable();
    void InitTable();
    void SaveTable();
    void SetAllChecked(bool checked);
    // Whether row `row` renders: checked and, with tabs, on the current tab.
    bool IsRowActive(int row, int tab) const;
    WgtVendrelAppArgs* MakePanel();
    // The light maps directly in `folder` as {"Local", "Server"} entries.
    static QVariantList CollectLightMapFiles(const QString& folder);
    // Writes `list` to the side file `name`, or removes a stale one when the
    // list is empty.
    std::expected<void, QString> WriteSideFile(const QString& name, const QVariantList& list) const;

    Ui::WgtVendrelTaskArgsEditor* ui;
    QVariantMap taskInfo;
    pb::AppType appType;
    QString taskDir;
    bool isVray = false;
    int dragStartX = 0;
};
