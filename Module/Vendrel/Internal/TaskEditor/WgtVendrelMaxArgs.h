#pragma once
// 3ds Max: the V-Ray or the Corona settings, whichever renderer the scene
// uses (SceneInfo.CurrentRender); other renderers show an empty panel.
#include "TaskEditor/WgtVendrelAppArgs.h"

namespace Ui {
class WgtVendrelMaxArgs;
}

class WgtVendrelMaxArgs : public WgtVendrelAppArgs {
    Q_OBJECT

public:
    explicit WgtVendrelMaxArgs(QWidget* parent = nullptr);
    ~WgtVendrelMaxArgs() override;
    void LoadTaskInfo(const QVariantMap& taskInfo) override;
    std::expected<void, QString> SaveTaskInfo(QVariantMap& taskInfo) override;

private:
    Ui::WgtVendrelMaxArgs* ui;
};
