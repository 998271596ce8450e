/*
 * Ties two combo boxes together: the chosen type decides which catalogue entries fill the version
 * box, and OK passes type, version and folder to PluginManager. The catalogue is grouped by type
 * once, in the constructor, so a later switch of type reads only the map. A success closes the
 * dialog, while a failure leaves it open with its entries for another try.
 */
#include "WgtVendrelPluginManualFix.h"

#include "ui_WgtVendrelPluginManualFix.h"

#include <glog/logging.h>

#include "Analysis/PluginManager.h"
#include "Common/ModuleTables.h"
#include "Controller/Controller.h"
#include "Session/Session.h"

WgtVendrelPluginManualFix::WgtVendrelPluginManualFix()
    : Dialog(Controller::Instance()->GetWidget(), false)
    , ui(new Ui::WgtVendrelPluginManualFix)
{
    ui->setupUi(this);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnCancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnOk, &QToolButton::clicked, this, &WgtVendrelPluginManualFix::SlotBtnOk);
    ui->lePath->selectType = PathSelectLineEdit::Folder;
    ui->lePath->nameFilter = QString();

    // SketchUp and the last type have no executable to check.
    for (int appType : AppTypeList) {
        if (appType != 5 && appType != 7)
            ui->cbAppType->addItem(Session::Instance()->GetAppTypeName(appType), appType);
    }
    for (const auto& software : Session::Instance()->GetSoftwareList())
        softwareByAppType[software.app_type()] << software;

    connect(ui->cbAppType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &WgtVendrelPluginManualFix::SlotAppTypeChanged);
    // The box already stands at 0 after its first item was added, before the slot was connected,
    // so setCurrentIndex(0) emits nothing. The explicit signal fills the version box for the first
    // type.
    ui->cbAppType->setCurrentIndex(0);
    emit ui->cbAppType->currentIndexChanged(0);
}

WgtVendrelPluginManualFix::~WgtVendrelPluginManualFix()
{
    delete ui;
}

// A type without catalogue entries gives an empty list and so an empty version box; SlotBtnOk()
// then passes an empty version.
void WgtVendrelPluginManualFix::SlotAppTypeChanged()
{
    const int appType = ui->cbAppType->currentData().toInt();
    ui->cbAppVer->clear();
    for (const auto& software : softwareByAppType.value(appType))
        ui->cbAppVer->addItem(QString::fromStdString(software.display_name()),
                              QString::fromStdString(software.app_ver()));
}

void WgtVendrelPluginManualFix::SlotBtnOk()
{
    const QString folder = ui->lePath->text().trimmed();
    const int appType = ui->cbAppType->currentData().toInt();
    // The version is the item's data (app_ver), not the display name shown in the box.
    const QString version = ui->cbAppVer->currentData().toString();
    const auto fixed = PluginManager::Instance()->ManualFix(appType, version, folder);
    if (fixed) {
        accept();
        Controller::Instance()->ShowError(QStringLiteral("修复成功"),
                                          QStringLiteral("手动修复成功 ") + ui->cbAppVer->currentText());
        return;
    }
    LOG(INFO) << "修复失败 " << fixed.error().toStdString();
    Controller::Instance()->ShowError(QStringLiteral("修复失败"), fixed.error());
}
