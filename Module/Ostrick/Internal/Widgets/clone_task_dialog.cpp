/*
 * start() drives the dialog: it fetches the clone parameters, fills the form, connects the submit
 * button and then blocks in exec(). Form and data are tied by position: nodeTypes and
 * renderConfigs hold their entries in the order of the combo box rows, and listPlugins() and
 * submit() look a choice up by its row. submit() copies a choice into the order only when its
 * check box is ticked. It accepts the dialog only after the order succeeded, so a failed one
 * leaves the form open for another try.
 */
#include "Widgets/clone_task_dialog.h"

#include <glog/logging.h>

#include "Common/controller.h"
#include "Logic/functions.h"
#include "Widgets/down_list_view.h"
#include "Widgets/message_dialog.h"
#include "Widgets/theme.h"
#include "application/application.h"
#include "ui_clone_task_dialog.h"

namespace {

const QString kFetchFailed = QStringLiteral("获取克隆任务信息失败");
const QString kCloneFailed = QStringLiteral("克隆失败");

} // namespace

CloneTaskDialog::CloneTaskDialog(const QString& taskId)
    : Dialog(Functions::rootWidget(), false)
    , ui(std::make_unique<Ui::CloneTaskDialog>())
    , taskId(taskId)
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("clone_task_dialog"));
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    ui->listRenderCoonfig->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->listRenderCoonfig->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each combo box takes ownership of the view it is given.
    ui->cbRenderConfigList->setView(new DownListView());
    ui->cbMachineList->setView(new DownListView());

    // toggled fires only on a change, so the hidden state at the start has to be set by hand.
    ui->widget_2->hide();
    ui->widget->hide();
    connect(ui->cbbChangeRenderConfig, &QCheckBox::toggled, ui->widget_2, &QWidget::setVisible);
    connect(ui->cbbChangeRenderNode, &QCheckBox::toggled, ui->widget, &QWidget::setVisible);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
}

CloneTaskDialog::~CloneTaskDialog() = default;

void CloneTaskDialog::start()
{
    SessionRe::TaskCloneParam param;
    QString error;
    // The lambda writes param, error and fetched by reference, so they may be read only once
    // showWait() has returned.
    bool fetched = false;
    // The GUI thread never waits on the network: the call runs behind the
    // wait box while the event loop turns.
    Controller::instance()->showWait(
        [&] { fetched = SessionRe::instance()->findTaskCloneParam(taskId, &param, &error); });
    if (!fetched) {
        MessageDialog::showError(kFetchFailed, error);
        return;
    }

    ui->cbMachineList->clear();
    for (const SessionRe::UsableNodeType& node : param.nodeTypes)
        ui->cbMachineList->addItem(node.title, node.id);
    // submit() picks the node type from this list by combo row, not by the id stored in the row,
    // so the list must keep the order in which the rows were added.
    nodeTypes = param.nodeTypes;

    ui->cbRenderConfigList->clear();
    // -1 stands for "not found". Type and version must both match, and the first match wins.
    int softwareId = -1;
    for (const SessionRe::RenderSoftware& software : SessionRe::instance()->renderSoftwareList()) {
        if (software.type == param.appType && software.version == param.appVersion) {
            softwareId = software.id;
            break;
        }
    }
    if (softwareId == -1) {
        MessageDialog::showError(kFetchFailed, QStringLiteral("得到错误的软件信息：") + param.appVersion);
        return;
    }
    // Each matching configuration goes into the combo box and renderConfigs together, which keeps
    // their positions equal. With softwareId 7 and configurations of software 7, 9 and 7, the
    // first and third become row 0 and 1 in both.
    for (const SessionRe::RenderConfig& config : SessionRe::instance()->cachedRenderConfigs(param.appType)) {
        if (config.softwareId != softwareId)
            continue;
        ui->cbRenderConfigList->addItem(config.name, config.id);
        renderConfigs << config;
    }

    ui->listRenderCoonfig->clear();
    // The placeholder row goes into the combo box only and renderConfigs stays empty. That is why
    // submit() tests renderConfigs: the combo box would report row 0 as if it were a real choice.
    if (renderConfigs.isEmpty()) {
        ui->cbRenderConfigList->addItem(QStringLiteral("无"));
        ui->cbRenderConfigList->setEnabled(false);
        ui->listRenderCoonfig->addItem(QStringLiteral("请到渲染环境中配置插件"));
    } else {
        listPlugins(0);
    }

    // Connected after the filling on purpose: the first addItem() moves the current index from -1
    // to 0 and would call listPlugins() before renderConfigs has that entry. The first row is
    // therefore listed by the direct call above.
    connect(ui->cbRenderConfigList, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CloneTaskDialog::listPlugins);
    connect(ui->btnSubmit, &QPushButton::clicked, this, &CloneTaskDialog::submit);
    exec();
}

void CloneTaskDialog::listPlugins(int configIndex)
{
    ui->listRenderCoonfig->clear();
    // A combo box without a current row reports -1; the list, already cleared, then stays empty.
    if (configIndex < 0 || configIndex >= renderConfigs.size())
        return;
    for (const SessionRe::PluginVersion& plugin : renderConfigs.at(configIndex).plugins)
        ui->listRenderCoonfig->addItem(plugin.name);
}

void CloneTaskDialog::submit()
{
    SessionRe::CloneTaskInfo info;
    info.taskId = taskId;
    if (ui->cbbChangeRenderNode->isChecked()) {
        const int index = ui->cbMachineList->currentIndex();
        // Without a node type on offer there is nothing to change to: the
        // order would silently go out unchanged.
        if (index < 0 || index >= nodeTypes.size()) {
            MessageDialog::showError(kCloneFailed, QStringLiteral("没有可选的渲染机型，不能更改渲染机型。"));
            return;
        }
        info.nodeType = nodeTypes.at(index);
    }
    if (ui->cbbChangeRenderConfig->isChecked()) {
        if (renderConfigs.isEmpty()) {
            MessageDialog::showError(kCloneFailed, QStringLiteral("不能在没有配置渲染环境的情况下选择更改渲染环境。\n"
                                                                  "请检查渲染环境中是否存在对应版本的配置项。"));
            return;
        }
        // The list is not empty here, so the upper bound is at least 0. With three configurations,
        // -1 becomes 0 and 5 would become 2.
        const int index = qBound(0, ui->cbRenderConfigList->currentIndex(), renderConfigs.size() - 1);
        // The order carries each plugin's installName, whereas listPlugins() shows its name.
        for (const SessionRe::PluginVersion& plugin : renderConfigs.at(index).plugins)
            info.renderConfigJsonList << plugin.installName;
    }

    bool cloned = false;
    QString error;
    // A second press while the order is on its way would send it twice.
    ui->btnSubmit->setEnabled(false);
    Controller::instance()->showWait([&] { cloned = SessionRe::instance()->userCloneTask(info, &error); });
    // Enabled again before the result is examined, so the customer can retry after an error.
    ui->btnSubmit->setEnabled(true);
    if (!cloned) {
        MessageDialog::showError(kCloneFailed, error);
        return;
    }
    LOG(INFO) << "克隆任务成功: " << taskId.toStdString();
    MessageDialog::showInfo(QStringLiteral("克隆成功"), QString());
    if (Application* application = Application::instance())
        application->slotSyncAssets();
    // Ends the exec() in which start() is blocked, so start() returns to its caller.
    accept();
}
