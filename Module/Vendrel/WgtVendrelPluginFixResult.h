#pragma once
// The outcome of a start-up script installation run: one row per DCC
// installation with its version, folder and a status button; a failed row's
// button shows its error.
#include <QList>

#include <memory>

#include <Utils/Dialog.h>

#include "Model/InstallPluginResult.h"

namespace Ui {
class WgtVendrelPluginFixResult;
}

class WgtVendrelPluginFixResult : public Dialog {
    Q_OBJECT

public:
    explicit WgtVendrelPluginFixResult(const QList<std::shared_ptr<Model::InstallPluginResult>>& results);
    ~WgtVendrelPluginFixResult() override;

private:
    void AddRow(const std::shared_ptr<Model::InstallPluginResult>& result);

    Ui::WgtVendrelPluginFixResult* ui;
};
