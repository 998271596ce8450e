/*
 * Four panels of the same shape, each tying one widget to one key in a section of the task
 * document. Load puts the stored value into the widget and save writes it back under the same
 * section and key, so the two names must match within a panel. The values have nothing to reject,
 * so each save reports success.
 */
#include "TaskEditor/WgtVendrelSimpleArgs.h"

#include "ui_WgtVendrelBlenderArgs.h"
#include "ui_WgtVendrelC4dArgs.h"
#include "ui_WgtVendrelMayaArgs.h"
#include "ui_WgtVendrelUeArgs.h"

WgtVendrelBlenderArgs::WgtVendrelBlenderArgs(QWidget* parent)
    : WgtVendrelAppArgs(parent)
    , ui(new Ui::WgtVendrelBlenderArgs)
{
    ui->setupUi(this);
}

WgtVendrelBlenderArgs::~WgtVendrelBlenderArgs()
{
    delete ui;
}

void WgtVendrelBlenderArgs::LoadTaskInfo(const QVariantMap& taskInfo)
{
    // A missing key reads as false and leaves the box unchecked; the Cinema 4D panel does the
    // same.
    ui->cbUseUI->setChecked(TaskDoc::SubMap(taskInfo, "SceneInfo").value("UiRenderEnabled").toBool());
}

std::expected<void, QString> WgtVendrelBlenderArgs::SaveTaskInfo(QVariantMap& taskInfo)
{
    TaskDoc::SetSubKey(taskInfo, "SceneInfo", "UiRenderEnabled", ui->cbUseUI->isChecked());
    return {};
}

WgtVendrelC4dArgs::WgtVendrelC4dArgs(QWidget* parent)
    : WgtVendrelAppArgs(parent)
    , ui(new Ui::WgtVendrelC4dArgs)
{
    ui->setupUi(this);
}

WgtVendrelC4dArgs::~WgtVendrelC4dArgs()
{
    delete ui;
}

void WgtVendrelC4dArgs::LoadTaskInfo(const QVariantMap& taskInfo)
{
    ui->cbUseUI->setChecked(TaskDoc::SubMap(taskInfo, "NewUIRender").value("Enabled").toBool());
}

std::expected<void, QString> WgtVendrelC4dArgs::SaveTaskInfo(QVariantMap& taskInfo)
{
    TaskDoc::SetSubKey(taskInfo, "NewUIRender", "Enabled", ui->cbUseUI->isChecked());
    return {};
}

WgtVendrelMayaArgs::WgtVendrelMayaArgs(QWidget* parent)
    : WgtVendrelAppArgs(parent)
    , ui(new Ui::WgtVendrelMayaArgs)
{
    ui->setupUi(this);
}

WgtVendrelMayaArgs::~WgtVendrelMayaArgs()
{
    delete ui;
}

void WgtVendrelMayaArgs::LoadTaskInfo(const QVariantMap& taskInfo)
{
    // A stored true counts as 1; texts that are no number read as 0.
    const QVariant value = TaskDoc::SubMap(taskInfo, "OptionVar").value("RenderIncludeAllLights");
    // Other numbers leave the box unchecked, so a stored 2 is saved back as 0.
    ui->cbIncludeAllLights->setChecked(value.toInt() == 1);
}

std::expected<void, QString> WgtVendrelMayaArgs::SaveTaskInfo(QVariantMap& taskInfo)
{
    // Written as a number, not a bool, to keep the document's 1 or 0 form.
    TaskDoc::SetSubKey(taskInfo, "OptionVar", "RenderIncludeAllLights", ui->cbIncludeAllLights->isChecked() ? 1 : 0);
    return {};
}

WgtVendrelUeArgs::WgtVendrelUeArgs(QWidget* parent)
    : WgtVendrelAppArgs(parent)
    , ui(new Ui::WgtVendrelUeArgs)
{
    ui->setupUi(this);
}

WgtVendrelUeArgs::~WgtVendrelUeArgs()
{
    delete ui;
}

void WgtVendrelUeArgs::LoadTaskInfo(const QVariantMap& taskInfo)
{
    // A missing key gives an empty text, and clearing the field stores an empty string instead of
    // removing the key.
    ui->leCustomStr->setText(TaskDoc::SubMap(taskInfo, "OptionVar").value("CustomStr").toString());
}

std::expected<void, QString> WgtVendrelUeArgs::SaveTaskInfo(QVariantMap& taskInfo)
{
    TaskDoc::SetSubKey(taskInfo, "OptionVar", "CustomStr", ui->leCustomStr->text());
    return {};
}
