#pragma once
// The one-value panels of Blender, Cinema 4D, Maya and Unreal.
#include "TaskEditor/WgtVendrelAppArgs.h"

namespace Ui {
class WgtVendrelBlenderArgs;
class WgtVendrelC4dArgs;
class WgtVendrelMayaArgs;
class WgtVendrelUeArgs;
} // namespace Ui

// Blender: render through the user interface (SceneInfo.UiRenderEnabled).
class WgtVendrelBlenderArgs : public WgtVendrelAppArgs {
    Q_OBJECT

public:
    explicit WgtVendrelBlenderArgs(QWidget* parent = nullptr);
    ~WgtVendrelBlenderArgs() override;
    void LoadTaskInfo(const QVariantMap& taskInfo) override;
    std::expected<void, QString> SaveTaskInfo(QVariantMap& taskInfo) override;

private:
    Ui::WgtVendrelBlenderArgs* ui;
};

// Cinema 4D: render through the user interface (NewUIRender.Enabled).
class WgtVendrelC4dArgs : public WgtVendrelAppArgs {
    Q_OBJECT

public:
    explicit WgtVendrelC4dArgs(QWidget* parent = nullptr);
    ~WgtVendrelC4dArgs() override;
    void LoadTaskInfo(const QVariantMap& taskInfo) override;
    std::expected<void, QString> SaveTaskInfo(QVariantMap& taskInfo) override;

private:
    Ui::WgtVendrelC4dArgs* ui;
};

// Maya: every render layer includes all lights (OptionVar.RenderIncludeAllLights, 1 or 0).
class WgtVendrelMayaArgs : public WgtVendrelAppArgs {
    Q_OBJECT

public:
    explicit WgtVendrelMayaArgs(QWidget* parent = nullptr);
    ~WgtVendrelMayaArgs() override;
    void LoadTaskInfo(const QVariantMap& taskInfo) override;
    std::expected<void, QString> SaveTaskInfo(QVariantMap& taskInfo) override;

private:
    Ui::WgtVendrelMayaArgs* ui;
};

// Unreal: a free custom string (OptionVar.CustomStr).
class WgtVendrelUeArgs : public WgtVendrelAppArgs {
    Q_OBJECT

public:
    explicit WgtVendrelUeArgs(QWidget* parent = nullptr);
    ~WgtVendrelUeArgs() override;
    void LoadTaskInfo(const QVariantMap& taskInfo) override;
    std::expected<void, QString> SaveTaskInfo(QVariantMap& taskInfo) override;

private:
    Ui::WgtVendrelUeArgs* ui;
};
