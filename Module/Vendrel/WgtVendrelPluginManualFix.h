#pragma once
// Lets the customer name a DCC installation the automatic run did not find:
// its kind, version (from the service's software catalogue) and folder; the
// start-up script is installed into it and the folder recorded.
#include <QList>
#include <QMap>

#include <Utils/Dialog.h>

#include "bs_proto.pb.h"

namespace Ui {
class WgtVendrelPluginManualFix;
}

class WgtVendrelPluginManualFix : public Dialog {
    Q_OBJECT

public:
    WgtVendrelPluginManualFix();
    ~WgtVendrelPluginManualFix() override;

private slots:
    void SlotAppTypeChanged();
    void SlotBtnOk();

private:
    Ui::WgtVendrelPluginManualFix* ui;
    QMap<int, QList<bs::FindRenderConfigResp_Software>> softwareByAppType;
};
