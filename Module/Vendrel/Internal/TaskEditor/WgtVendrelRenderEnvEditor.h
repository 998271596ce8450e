#pragma once
// Creates or modifies one render environment: a DCC version with renderer
// and plug-in versions, a result folder and the default flag, chosen from the
// render configuration the session keeps. Saving goes through the session,
// which refreshes its list and announces the change.
#include <Utils/Dialog.h>

#include "bs_proto.pb.h"

namespace Ui {
class WgtVendrelRenderEnvEditor;
}
class QComboBox;
class QListWidget;

class WgtVendrelRenderEnvEditor : public Dialog {
    Q_OBJECT

public:
    // `env` null creates (preselecting `appType`, -1: the module's current
    // one); otherwise modifies a copy of `env`, ignoring `appType`.
    WgtVendrelRenderEnvEditor(const bs::FindRenderConfigResp_RenderEnv* env, int appType);
    ~WgtVendrelRenderEnvEditor() override;

    // The request that OK sends, as the form stands.
    bs::CreateRenderEnvReq_RenderEnv Request() const;

private slots:
    void SlotAppTypeChanged(int);
    void SlotAppVerChanged(int);
    void SlotRenderChanged(int);
    void SlotPluginChanged(int);
    void SlotAddRenderVersion();
    void SlotAddPluginVersion();
    void SlotRemRenderVersion();
    void SlotRemPluginVersion();
    void SlotBtnOk();

private:
    void FillVersions(QComboBox* plugins, QListWidget* source, QListWidget* chosen);
    void AddVersion(QComboBox* plugins, QListWidget* source, QListWidget* chosen);
    void RemoveVersion(QComboBox* plugins, QListWidget* source, QListWidget* chosen);
    void LoadEnv(const bs::FindRenderConfigResp_RenderEnv& env);
    void SelectAppType(int appType);
    template <class Resp>
    void Save(const QString& failureTitle);

    Ui::WgtVendrelRenderEnvEditor* ui;
    int id = -1;
};
