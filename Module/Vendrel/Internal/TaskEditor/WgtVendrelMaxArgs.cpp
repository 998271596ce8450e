/*
 * Carries the V-Ray or Corona settings of a task between its document and the panel's widgets.
 * Load and save each read SceneInfo.CurrentRender afresh and take the same branch for it, so the
 * panel stores no renderer of its own. Between the two calls the widgets are the sole holders of
 * the edited values, so a save without a load before it would write the form's initial state.
 * Setting the boxes during a load also fires the constructor's handlers, which bring the enabled
 * rows into line.
 */
#include "TaskEditor/WgtVendrelMaxArgs.h"

#include "ui_WgtVendrelMaxArgs.h"

#include <QButtonGroup>

namespace {

const QString kVray = "Vray";
const QString kCorona = "Corona";
const QString kVrayKey = "MaxVrayAnimationRender";
const QString kCoronaKey = "MaxCoronaAnimationRender";

// A missing entry reads as an empty text, which matches neither renderer: both groups are then
// hidden and a save changes nothing.
QString CurrentRender(const QVariantMap& taskInfo)
{
    return TaskDoc::SubMap(taskInfo, "SceneInfo").value("CurrentRender").toString();
}

// A text that is no item leaves the box as it was.
void SetCurrentText(QComboBox* box, const QString& text)
{
    // findText compares the whole text with case by default, so a stored "from file" does not
    // select "From file".
    const int index = box->findText(text);
    if (index >= 0)
        box->setCurrentIndex(index);
}

} // namespace

WgtVendrelMaxArgs::WgtVendrelMaxArgs(QWidget* parent)
    : WgtVendrelAppArgs(parent)
    , ui(new Ui::WgtVendrelMaxArgs)
{
    ui->setupUi(this);
    // The group makes the five buttons exclusive wherever they sit in the form, so checking one
    // clears the others and a save finds a single size.
    auto* sizes = new QButtonGroup(this);
    for (QRadioButton* button : {ui->rb1, ui->rb2, ui->rb3, ui->rb4, ui->rb6})
        sizes->addButton(button);

    // The rows only guide the customer; a save writes every value.
    ui->wgtLc1->setEnabled(false);
    ui->wgtIrMap2->setEnabled(false);
    ui->wgtLc2->setEnabled(false);
    connect(ui->cbEngine1, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        ui->wgtIrMap1->setEnabled(index == 0);
        // The cbIrMap handler below switches this row too; whichever box changed last decides its
        // state.
        ui->wgtIrMap2->setEnabled(index == 0);
    });
    connect(ui->cbEngine2, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { ui->wgtLc1->setEnabled(index == 2); });
    // These texts are compared literally, so they must stay equal to the items in the form.
    connect(ui->cbIrMap, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        ui->wgtIrMap2->setEnabled(text == "From file" || text == "Animation (rendering)");
        ui->spIrMapNFrame->setEnabled(text == "Multiframe incremental" || text == "Incremental add to current map");
    });
    connect(ui->cbLightCache, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { ui->wgtLc2->setEnabled(text == "From file"); });
}

WgtVendrelMaxArgs::~WgtVendrelMaxArgs()
{
    delete ui;
}

void WgtVendrelMaxArgs::LoadTaskInfo(const QVariantMap& taskInfo)
{
    const QString render = CurrentRender(taskInfo);
    ui->gbVr->setVisible(render == kVray);
    ui->gbCr->setVisible(render == kCorona);
    if (render == kVray) {
        const QVariantMap vray = TaskDoc::SubMap(taskInfo, kVrayKey);
        ui->cbGi->setChecked(vray.value("GIOn").toBool());
        // The engines are set before the map modes, so a changed map mode has the last word on the
        // rows both handlers switch.
        SetCurrentText(ui->cbEngine1, vray.value("PrimaryEngine").toString());
        SetCurrentText(ui->cbEngine2, vray.value("SecondaryEngine").toString());
        SetCurrentText(ui->cbIrMap, vray.value("ImLightMapMode").toString());
        SetCurrentText(ui->cbLightCache, vray.value("LcLightMapMode").toString());
        ui->spIrMapNFrame->setValue(vray.value("IrmapNFrame").toInt());
        // An absent size reads as 0 and ends in the default branch, as does an unlisted one: a
        // stored 5 shows as 1 and is saved back as 1.
        switch (vray.value("VRayIrmapSize").toInt()) {
        case 2:
            ui->rb2->setChecked(true);
            break;
        case 3:
            ui->rb3->setChecked(true);
            break;
        case 4:
            ui->rb4->setChecked(true);
            break;
        case 6:
            ui->rb6->setChecked(true);
            break;
        default:
            ui->rb1->setChecked(true);
            break;
        }
        ui->leImPath->setText(vray.value("ImFile").toString());
        ui->leLcPath->setText(vray.value("LcFile").toString());
    } else if (render == kCorona) {
        const QVariantMap corona = TaskDoc::SubMap(taskInfo, kCoronaKey);
        ui->spTimeLimit->setValue(corona.value("TimeLimit").toDouble());
        ui->spPassLimit->setValue(corona.value("PassLimit").toInt());
        ui->spNoiseLevel->setValue(corona.value("NoiseLevel").toDouble());
    }
}

std::expected<void, QString> WgtVendrelMaxArgs::SaveTaskInfo(QVariantMap& taskInfo)
{
    const QString render = CurrentRender(taskInfo);
    if (render == kVray) {
        // Starts from the stored section, so keys this panel does not edit survive. It is a copy
        // and takes effect with the insert into taskInfo at the end of the branch.
        QVariantMap vray = TaskDoc::SubMap(taskInfo, kVrayKey);
        vray.insert("GIOn", ui->cbGi->isChecked());
        vray.insert("PrimaryEngine", ui->cbEngine1->currentText());
        vray.insert("SecondaryEngine", ui->cbEngine2->currentText());
        vray.insert("ImLightMapMode", ui->cbIrMap->currentText());
        vray.insert("LcLightMapMode", ui->cbLightCache->currentText());
        vray.insert("IrmapNFrame", ui->spIrMapNFrame->value());
        const std::pair<QRadioButton*, int> sizes[] = {
            {ui->rb1, 1}, {ui->rb2, 2}, {ui->rb3, 3}, {ui->rb4, 4}, {ui->rb6, 6}};
        for (const auto& [button, size] : sizes) {
            if (button->isChecked()) {
                vray.insert("VRayIrmapSize", size);
                break;
            }
        }
        vray.insert("ImFile", ui->leImPath->text());
        vray.insert("LcFile", ui->leLcPath->text());
        taskInfo.insert(kVrayKey, vray);
    } else if (render == kCorona) {
        QVariantMap corona = TaskDoc::SubMap(taskInfo, kCoronaKey);
        const double timeLimit = ui->spTimeLimit->value();
        const int passLimit = ui->spPassLimit->value();
        const double noiseLevel = ui->spNoiseLevel->value();
        // Zero in all three means no limit would ever end the render. The check precedes the
        // inserts, so a refusal leaves taskInfo unchanged; 0, 0 and 0.5 pass, since one limit is
        // enough.
        if (timeLimit == 0.0 && passLimit == 0 && noiseLevel == 0.0)
            return std::unexpected(QString("没有渲染终止条件, 请设置迭代次数、渲染时间、噪波级别。"));
        corona.insert("TimeLimit", timeLimit);
        corona.insert("PassLimit", passLimit);
        corona.insert("NoiseLevel", noiseLevel);
        taskInfo.insert(kCoronaKey, corona);
    }
    // Another renderer also gets here, as a success with taskInfo untouched.
    return {};
}
