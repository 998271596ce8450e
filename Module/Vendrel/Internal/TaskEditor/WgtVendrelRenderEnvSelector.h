#pragma once
// Asks, before a local analysis, which render environment, project group and
// node type the task uses and where the DCC application is installed; on OK
// the installation is checked and repaired and the group remembered.
#include <QMap>
#include <QString>

#include <memory>

#include <google/protobuf/repeated_field.h>

#include <Utils/Dialog.h>

#include "Model/RenderEnv.h"
#include "bs_proto.pb.h"
#include "pb.pb.h"

namespace Ui {
class WgtVendrelRenderEnvSelector;
}

class WgtVendrelRenderEnvSelector : public Dialog {
    Q_OBJECT

public:
    WgtVendrelRenderEnvSelector(int appType, const google::protobuf::RepeatedPtrField<pb::UsableNodeType>& nodeTypes);
    ~WgtVendrelRenderEnvSelector() override;

    // Runs the dialog once; empty when cancelled or closed.
    std::shared_ptr<Model::RenderEnv> SelectRenderEnv();

    // Settings key (group "Vendrel") of the project group chosen last.
    static constexpr char kLastProjectGroup[] = "last_used_project_group_id";

private slots:
    void SlotRenderConfigChanged(int);
    void SlotNodeTypeChanged(int);
    void SlotBtnCreateEnv();
    void SlotRenderEnvChanged();
    void SlotBtnOk();

private:
    void FillNodeTypes(const google::protobuf::RepeatedPtrField<pb::UsableNodeType>& nodeTypes);
    void FillRenderEnvs(const QString& defaultMark);
    void FillProjectGroups();

    Ui::WgtVendrelRenderEnvSelector* ui;
    int appType;
    QMap<int, bs::FindRenderConfigResp_RenderEnv> envs;
    QMap<int, bs::FindRenderConfigResp_Software> software;
    QMap<QString, QString> installed;
    QMap<int, pb::UsableNodeType> nodeTypes;
};
