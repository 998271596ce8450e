/*
 * Collects the choices for one task in a modal dialog and returns them as a Model::RenderEnv. The
 * constructor fills lookup maps by id, and the boxes carry just these ids; the change handlers
 * turn an id back into version, path, plug-in lists or tip. SlotBtnOk refuses to close an
 * incomplete form, so SelectRenderEnv reads the widgets after the dialog was accepted. New
 * environments arrive through the controller's signal while the dialog is open.
 */
#include "TaskEditor/WgtVendrelRenderEnvSelector.h"

#include "ui_WgtVendrelRenderEnvSelector.h"

#include <QStandardItemModel>

#include <glog/logging.h>

#include <Utils/FileSystem.h>
#include <Utils/Settings.h>

#include "Analysis/PluginManager.h"
#include "Common/AppFolder.h"
#include "Controller/Controller.h"
#include "Session/Session.h"
#include "TaskEditor/NodeTypeItemDelegate.h"
#include "TaskEditor/WgtVendrelRenderEnvEditor.h"

namespace {

// For this type the path row is hidden, OK does not ask for a path, and the executable comes from
// the application's own folder.
constexpr int kCvAppType = 7;
// WgtTool::Position of the node type's tip.
constexpr int kTipPosition = 2;

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

int CurrentId(const QComboBox* box)
{
    return box->currentData(Qt::UserRole).toInt();
}

} // namespace

// The maps must be filled before the first run of SlotRenderConfigChanged, which looks up the
// environment, its software and the install path in them.
WgtVendrelRenderEnvSelector::WgtVendrelRenderEnvSelector(
    int appType, const google::protobuf::RepeatedPtrField<pb::UsableNodeType>& nodeTypeList)
    : Dialog(Controller::Instance()->GetWidget(), false)
    , ui(new Ui::WgtVendrelRenderEnvSelector)
    , appType(appType)
{
    ui->setupUi(this);
    ui->leAppPath->selectType = PathSelectLineEdit::Folder;
    ui->leAppPath->nameFilter.clear();
    for (QListWidget* list : {ui->lwRender, ui->lwPlugin}) {
        list->setFocusPolicy(Qt::NoFocus);
        list->setSelectionMode(QAbstractItemView::NoSelection);
    }
    connect(ui->btnCancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnOk, &QToolButton::clicked, this, &WgtVendrelRenderEnvSelector::SlotBtnOk);
    const auto changed = qOverload<int>(&QComboBox::currentIndexChanged);
    connect(ui->cbNodeType, changed, this, &WgtVendrelRenderEnvSelector::SlotNodeTypeChanged);

    FillNodeTypes(nodeTypeList);
    installed = PluginManager::Instance()->InstallPaths(appType);
    for (const auto& entry : Session::Instance()->GetSoftwareList()) {
        if (entry.app_type() == appType)
            software[entry.id()] = entry;
    }
    FillRenderEnvs(QStringLiteral(" [默认]"));
    // Connected after the filling, so the details are worked out once, by the emit below, which
    // also covers an empty box.
    connect(ui->cbRenderEnv, changed, this, &WgtVendrelRenderEnvSelector::SlotRenderConfigChanged);
    emit ui->cbRenderEnv->currentIndexChanged(0);
    FillProjectGroups();

    connect(ui->btnCreateEnv, &QToolButton::clicked, this, &WgtVendrelRenderEnvSelector::SlotBtnCreateEnv);
    // The signal refills the box after an environment was created from here or changed elsewhere.
    connect(Controller::Instance(), &Controller::SglRenderEnvChanged, this,
            &WgtVendrelRenderEnvSelector::SlotRenderEnvChanged);
    if (appType == kCvAppType)
        ui->wgtAppPath->hide();
}

WgtVendrelRenderEnvSelector::~WgtVendrelRenderEnvSelector()
{
    delete ui;
}

// Puts the node types into a model whose extra roles feed the delegate, while the plain item text
// serves where the delegate does not paint.
void WgtVendrelRenderEnvSelector::FillNodeTypes(const google::protobuf::RepeatedPtrField<pb::UsableNodeType>& list)
{
    auto* model = new QStandardItemModel(ui->cbNodeType);
    int firstSelectable = -1;
    for (const pb::UsableNodeType& entry : list) {
        nodeTypes[entry.node_type()] = entry;
        const QString title = Text(entry.title());
        const QString status = Text(entry.status_text());
        // Both values go into one arg call, so a "%2" inside the title is not taken for a
        // placeholder.
        auto* item = new QStandardItem(QString("%1    %2").arg(title, status));
        // CurrentId reads the type back through Qt::UserRole, so TypeRole has to be that role.
        item->setData(static_cast<int>(entry.node_type()), NodeTypeItemDelegate::TypeRole);
        item->setData(title, NodeTypeItemDelegate::TitleRole);
        item->setData(status, NodeTypeItemDelegate::StatusTextRole);
        item->setData(Text(entry.status_color()), NodeTypeItemDelegate::StatusColorRole);
        // rowCount is taken before the append and is thus this entry's own row. If the first of
        // three types is blocked and the second is free, firstSelectable becomes 1; if all are
        // blocked it stays -1 and row 0 is used.
        if (entry.cannot_selected())
            item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        else if (firstSelectable < 0)
            firstSelectable = model->rowCount();
        model->appendRow(item);
    }
    ui->cbNodeType->setModel(model);
    ui->cbNodeType->setItemDelegate(new NodeTypeItemDelegate(this));
    // A type that cannot be picked is never the initial choice either.
    if (model->rowCount() > 0)
        ui->cbNodeType->setCurrentIndex(firstSelectable < 0 ? 0 : firstSelectable);
    // Called directly, because no signal comes if the index was already the right one.
    SlotNodeTypeChanged(ui->cbNodeType->currentIndex());
}

// Appends to the box, so a refill must clear it first. The map keeps older entries, which do no
// harm as it is read by ids from the box.
void WgtVendrelRenderEnvSelector::FillRenderEnvs(const QString& defaultMark)
{
    for (const auto& env : Session::Instance()->GetRenderEnvListByAppType(appType)) {
        // Stored before addItem: on a refill the first added item becomes current and at once
        // triggers the handler that looks it up.
        envs[env.id()] = env;
        const QString name = Text(env.display_name()) + (env.is_default() ? defaultMark : QString());
        ui->cbRenderEnv->addItem(name, env.id());
    }
}

void WgtVendrelRenderEnvSelector::FillProjectGroups()
{
    // A missing or unreadable setting counts as 0.
    bool isNumber = false;
    int stored = Settings::Instance()->Get(Controller::ModuleKey(), kLastProjectGroup).toInt(&isNumber);
    if (!isNumber)
        stored = 0;
    int current = 0;
    for (const auto& group : Session::Instance()->GetProjectGroupList()) {
        // count() is the row the group is about to get. With groups 5, 8 and 9 and 8 stored,
        // current becomes 1; a group that no longer exists leaves the first one selected.
        if (group.id() == stored)
            current = ui->cbProjectGroup->count();
        ui->cbProjectGroup->addItem(Text(group.display_name()), group.id());
    }
    ui->cbProjectGroup->setCurrentIndex(current);
}

// Goes from the environment to its software and from the software's version to the install path.
// Missing keys give default values, so a version that is not installed shows an empty path, which
// SlotBtnOk then rejects. A path typed by hand is replaced on each change.
void WgtVendrelRenderEnvSelector::SlotRenderConfigChanged(int)
{
    const auto env = envs.value(CurrentId(ui->cbRenderEnv));
    const auto entry = software.value(static_cast<int>(env.app_id()));
    ui->leAppVer->setText(Text(entry.display_name()));
    ui->leAppPath->setText(installed.value(Text(entry.app_ver())));
    QStringList renderers, plugins;
    Session* session = Session::Instance();
    for (int versionId : env.plugin_version_id_list()) {
        const Session::PluginVersion version = session->GetPluginVersion(versionId);
        (version.isRender ? renderers : plugins) << version.displayName;
    }
    ui->lwRender->clear();
    ui->lwRender->addItems(renderers);
    ui->lwPlugin->clear();
    ui->lwPlugin->addItems(plugins);
}

void WgtVendrelRenderEnvSelector::SlotNodeTypeChanged(int)
{
    const int type = CurrentId(ui->cbNodeType);
    ui->btnNodeTypeDesc->SetTip(Text(nodeTypes.value(type).detail()), kTipPosition);
}

void WgtVendrelRenderEnvSelector::SlotBtnCreateEnv()
{
    // The result of exec is not needed: a saved environment reaches the box through
    // SglRenderEnvChanged.
    WgtVendrelRenderEnvEditor editor(nullptr, appType);
    editor.exec();
}

// The change handler is connected by now, so refilling the box updates the details without an
// extra emit. The first environment becomes the current one.
void WgtVendrelRenderEnvSelector::SlotRenderEnvChanged()
{
    ui->cbRenderEnv->clear();
    FillRenderEnvs(QStringLiteral("(默认)"));
}

void WgtVendrelRenderEnvSelector::SlotBtnOk()
{
    if (ui->cbRenderEnv->count() == 0) {
        Controller::Instance()->ShowError(
            QStringLiteral("提交失败"),
            QStringLiteral("请先配置渲染环境，点击渲染环境选择框右侧的添加按钮可快速配置。"));
        return;
    }
    // A path of blanks counts as none, in line with the trimming in SelectRenderEnv.
    if (ui->leAppPath->text().trimmed().isEmpty() && appType != kCvAppType) {
        Controller::Instance()->ShowError(
            QStringLiteral("提交失败"),
            QStringLiteral(
                "没有在您的电脑上找到 '%1' 的安装路径，请到设置页面点击【修复插件】后再执行操作，或直接填入软件路径。")
                .arg(ui->leAppVer->text()));
        return;
    }
    accept();
}

// The widgets outlive exec, so the choices are read from them after the dialog has closed.
std::shared_ptr<Model::RenderEnv> WgtVendrelRenderEnvSelector::SelectRenderEnv()
{
    if (exec() != QDialog::Accepted)
        return nullptr;
    auto choice = std::make_shared<Model::RenderEnv>();
    const QString folder = ui->leAppPath->text().trimmed();
    choice->executable = PluginManager::AppExecutable(appType, folder);
    choice->renderEnvId = CurrentId(ui->cbRenderEnv);
    choice->projectGroupId = CurrentId(ui->cbProjectGroup);
    choice->nodeType = CurrentId(ui->cbNodeType);
    if (appType == kCvAppType) {
        choice->executable = FileSystem::Join({AppFolder(), "scripts", "cv", "cvAnalyzer.exe"});
    } else {
        // Repairs the plug-in for the folder on the form, which may differ from the one found. A
        // failure is just logged, and the choice is still returned.
        const auto entry = software.value(static_cast<int>(envs.value(choice->renderEnvId).app_id()));
        const auto fixed = PluginManager::Instance()->ManualFix(entry.app_type(), Text(entry.app_ver()), folder);
        if (!fixed)
            LOG(WARNING) << "修复失败 " << fixed.error().toStdString();
    }
    // Reached after OK alone, so cancelling keeps the former group. Stored as text, which
    // FillProjectGroups parses back into a number.
    Settings::Instance()->Set(Controller::ModuleKey(), kLastProjectGroup, QString::number(choice->projectGroupId));
    return choice;
}
