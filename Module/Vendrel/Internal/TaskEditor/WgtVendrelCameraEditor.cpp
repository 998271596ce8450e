/*
 * Edits one camera or layer row: the constructor puts a CameraArgs into the widgets, and
 * GetCameraArgs builds a new one from them. SlotBtnOk stands between the two and accepts the
 * dialog only with a valid frame range. The app type and the light-map flag decide which groups
 * are visible, not which values are loaded or read.
 */
#include "TaskEditor/WgtVendrelCameraEditor.h"

#include "ui_WgtVendrelCameraEditor.h"

#include "Controller/Controller.h"
#include "TaskEditor/CheckFrameRange.h"

WgtVendrelCameraEditor::WgtVendrelCameraEditor(pb::AppType appType, bool lightMap, const CameraArgs& args)
    : Dialog(Controller::Instance()->GetWidget(), false)
    , ui(new Ui::WgtVendrelCameraEditor)
{
    ui->setupUi(this);
    // The camera's name comes from the scene: text only.
    ui->labTitle->setTextFormat(Qt::PlainText);
    ui->leOutputPath->selectType = PathSelectLineEdit::Folder;
    ui->leOutputPath->nameFilter = "";
    for (PathSelectLineEdit* edit : {ui->leIm, ui->leLc}) {
        edit->selectType = PathSelectLineEdit::File;
        edit->nameFilter = "*.vrmap *.vrlmap";
    }
    connect(ui->btnCancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnOk, &QToolButton::clicked, this, &WgtVendrelCameraEditor::SlotBtnOk);

    ui->labTitle->setText(args.name);
    ui->spWidth->setValue(args.width);
    ui->spHeight->setValue(args.height);
    ui->leRenderRange->setText(args.frames);
    ui->leOutputPath->setText(args.outputPath);
    // The light-map files the row carries are shown, so that confirming
    // without a change keeps them.
    ui->leIm->setText(args.imFile);
    ui->leLc->setText(args.lcFile);
    ui->rendUsesamp->setChecked(args.rendUsesamp);
    ui->rendThre->setValue(args.rendThre);
    ui->rendMaxsamp->setValue(args.rendMaxsamp);
    ui->rendMinsamp->setValue(args.rendMinsamp);
    ui->rendTime->setValue(args.rendTime);

    // Hiding does not clear: groups that are not shown keep the values set above, and
    // GetCameraArgs returns those too.
    ui->wgtResolution->setVisible(appType != pb::APP_TYPE_HOUDINI);
    ui->gbLightMap->setVisible(lightMap);
    ui->wgtBlenderArgs->setVisible(appType == pb::APP_TYPE_BLD);
}

WgtVendrelCameraEditor::~WgtVendrelCameraEditor()
{
    delete ui;
}

CameraArgs WgtVendrelCameraEditor::GetCameraArgs() const
{
    // The name stays empty because the dialog only displays it; a caller that writes the result
    // back has to keep the row's own name.
    CameraArgs args;
    args.width = ui->spWidth->value();
    args.height = ui->spHeight->value();
    args.frames = ui->leRenderRange->text().simplified();
    args.outputPath = ui->leOutputPath->text();
    args.imFile = ui->leIm->text();
    args.lcFile = ui->leLc->text();
    args.rendUsesamp = ui->rendUsesamp->isChecked();
    args.rendThre = ui->rendThre->value();
    args.rendMaxsamp = ui->rendMaxsamp->value();
    args.rendMinsamp = ui->rendMinsamp->value();
    args.rendTime = ui->rendTime->value();
    return args;
}

void WgtVendrelCameraEditor::SlotBtnOk()
{
    // Tests the same simplified text that GetCameraArgs returns. "1,3,5-12" passes; an empty field
    // or "1,,3" is refused and the dialog stays open for correction.
    if (CheckFrameRange(ui->leRenderRange->text().simplified())) {
        accept();
        return;
    }
    Controller::Instance()->ShowError("参数错误", "帧范围设置不正确，列: 1,3,5-12 （中间用英文逗号隔开）");
}
