/*
 * Gathers the input for a cloud analysis in one dialog and returns it as a
 * Model::CloudAnalyseArgs. The chosen software type drives the rest: SlotAppTypeChanged refills
 * the render environments from the Session, requests the node types in the background and shows
 * the project path for Maya alone. SlotBtnOk checks the widgets and accepts only when they pass,
 * and SelectArgs reads them after that. The widgets hold the input throughout, so the result is
 * built only once the dialog has been accepted.
 */
#include "TaskEditor/WgtUseCloudAnalyse.h"

#include "ui_WgtUseCloudAnalyse.h"

#include <QDir>
#include <QFileInfo>

#include <Utils/FilePicker.h>
#include <Utils/Settings.h>

#include "Common/ModuleTables.h"
#include "Controller/Controller.h"
#include "Session/Session.h"
#include "TaskEditor/WgtVendrelRenderEnvEditor.h"

namespace {

// These numbers are the combo box data and are cast to pb::AppType for the node-type request, so
// they have to match that enum.
constexpr int kMaya = 2;
constexpr int kBlender = 3;

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// Works on its own copy of the path: "D:\proj\a.mb" comes back as "D:/proj/a.mb".
QString Slashes(QString path)
{
    return path.replace('\\', '/');
}

void Refuse(const QString& text)
{
    Controller::Instance()->ShowError(QStringLiteral("提交失败"), text);
}

} // namespace

WgtUseCloudAnalyse::WgtUseCloudAnalyse()
    : Dialog(Controller::Instance()->GetWidget(), false)
    , ui(new Ui::WgtUseCloudAnalyse)
{
    ui->setupUi(this);
    connect(ui->btnCancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnOk, &QToolButton::clicked, this, &WgtUseCloudAnalyse::SlotBtnOk);
    // Connected before the types are added: the first entry added to an empty combo box becomes
    // current, which runs the slot and fills the lists for Blender. Adding Maya next leaves the
    // index alone.
    connect(ui->cbAppType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &WgtUseCloudAnalyse::SlotAppTypeChanged);
    Session* session = Session::Instance();
    for (int type : {kBlender, kMaya})
        ui->cbAppType->addItem(session->GetAppTypeName(type), type);
    for (const auto& group : session->GetProjectGroupList())
        ui->cbProjectGroup->addItem(Text(group.display_name()), group.id());
    connect(ui->btnCreateEnv, &QToolButton::clicked, this, &WgtUseCloudAnalyse::SlotBtnCreateEnv);
    // The same slot serves here, so a changed set of environments rebuilds both lists for the type
    // now selected.
    connect(Controller::Instance(), &Controller::SglRenderEnvChanged, this, &WgtUseCloudAnalyse::SlotAppTypeChanged);
    connect(ui->btnAddFiles, &QToolButton::clicked, this, &WgtUseCloudAnalyse::SlotBtnAddFiles);
    connect(ui->btnSelectScene, &QToolButton::clicked, this, &WgtUseCloudAnalyse::SlotSelectScene);
    connect(ui->btnSelectWorkSpace, &QToolButton::clicked, this, &WgtUseCloudAnalyse::SlotSelectWorkSpace);
}

WgtUseCloudAnalyse::~WgtUseCloudAnalyse()
{
    delete ui;
}

int WgtUseCloudAnalyse::AppType() const
{
    return ui->cbAppType->currentData(Qt::UserRole).toInt();
}

void WgtUseCloudAnalyse::SlotAppTypeChanged()
{
    ui->cbRenderEnv->clear();
    const int type = AppType();
    for (const auto& env : Session::Instance()->GetRenderEnvListByAppType(type)) {
        const QString name = Text(env.display_name()) + (env.is_default() ? QStringLiteral("(默认)") : QString());
        ui->cbRenderEnv->addItem(name, env.id());
    }
    // Emptied at once, so entries of the former type cannot be picked while the request is under
    // way.
    ui->cbNodeType->clear();
    FetchNodeTypes(type);
    ui->wgtWorkSpace->setVisible(type == kMaya);
}

void WgtUseCloudAnalyse::FetchNodeTypes(int appType)
{
    // Off the GUI thread; only the reply to the latest request fills the
    // list, so a slow reply for an earlier type cannot land under a new one.
    const int request = ++nodeTypeRequest;
    // Captures the type by value and touches no widget, as this part runs off the GUI thread.
    const std::function<bs::FindUsableNodeTypeListResp()> work = [appType] {
        return Session::Instance()->FindUsableNodeTypeList(static_cast<pb::AppType>(appType));
    };
    const std::function<void(bs::FindUsableNodeTypeListResp*)> done = [this,
                                                                       request](bs::FindUsableNodeTypeListResp* reply) {
        // Switching from Blender to Maya during request 1 raises the counter to 2; reply 1 then
        // fails to match and only reply 2 fills the list.
        if (request != nodeTypeRequest)
            return;
        ui->cbNodeType->clear();
        for (const auto& entry : reply->node_type_list())
            ui->cbNodeType->addItem(QString("%1    %2").arg(Text(entry.title()), Text(entry.status_text())),
                                    static_cast<int>(entry.node_type()));
    };
    Controller::Instance()->RunWithWait<bs::FindUsableNodeTypeListResp>(this, work, done);
}

void WgtUseCloudAnalyse::SlotBtnCreateEnv()
{
    WgtVendrelRenderEnvEditor editor(nullptr, AppType());
    // The result is not read: the environment list is refilled when the Controller emits
    // SglRenderEnvChanged.
    editor.exec();
}

void WgtUseCloudAnalyse::SlotBtnAddFiles()
{
    Settings* settings = Settings::Instance();
    const QString folder =
        FilePicker::GetExistingDirectory(this, QStringLiteral("选择资产文件夹"), settings->GetLastUsedPath());
    if (folder.isEmpty())
        return;
    settings->SetLastUsedPath(folder);
    // Keeps a folder from being listed twice. The match respects case, so "D:/Tex" and "D:/tex"
    // count as two folders.
    if (!ui->lwFiles->findItems(folder, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
        return;
    ui->lwFiles->addItem(folder);
}

void WgtUseCloudAnalyse::SlotSelectScene()
{
    const QStringList suffixes = AppTypeSuffixes.value(AppType());
    // The leading "*" completes the first suffix and join() the others: ".ma" and ".mb" give "*.ma
    // *.mb".
    const QString filter = "*" + suffixes.join(" *");
    Settings* settings = Settings::Instance();
    const QString file =
        FilePicker::GetOpenFileName(this, QStringLiteral("选择场景文件进行解析"), settings->GetLastUsedPath(), filter);
    if (file.isEmpty())
        return;
    settings->SetLastUsedPath(QFileInfo(file).absolutePath());
    ui->leScene->setText(file);
}

void WgtUseCloudAnalyse::SlotSelectWorkSpace()
{
    Settings* settings = Settings::Instance();
    const QString folder =
        FilePicker::GetExistingDirectory(this, QStringLiteral("选择工程路径"), settings->GetLastUsedPath());
    if (folder.isEmpty())
        return;
    settings->SetLastUsedPath(folder);
    ui->leWorkSpace->setText(folder);
}

bool WgtUseCloudAnalyse::IsLocalFolder(const QString& folder)
{
    // The size test comes first so that folder[1] exists; "D:/" passes with three characters, "D:"
    // does not.
    const bool drivePath = folder.size() >= 3 && folder[1] == ':';
    const bool rootPath = folder.startsWith('/') && !folder.startsWith("//");
    return drivePath || rootPath;
}

void WgtUseCloudAnalyse::SlotBtnOk()
{
    // An empty combo box has no current data, so this also catches a type without environments.
    if (ui->cbRenderEnv->currentData(Qt::UserRole).isNull()) {
        Refuse(QStringLiteral("请选择渲染环境"));
        return;
    }
    if (ui->leScene->text().isEmpty()) {
        Refuse(QStringLiteral("请选择场景文件"));
        return;
    }
    const bool maya = AppType() == kMaya;
    if (maya && ui->leWorkSpace->text().isEmpty()) {
        Refuse(QStringLiteral("请选择工程路径"));
        return;
    }
    QStringList folders;
    for (int row = 0; row < ui->lwFiles->count(); ++row) {
        const QString folder = ui->lwFiles->item(row)->text();
        if (!IsLocalFolder(folder)) {
            Refuse(QStringLiteral("资产目录必须以本机盘符开头，不能为网络路径。\n%1").arg(folder));
            return;
        }
        folders << folder;
    }
    // The project path counts as a folder here, so Maya users are not asked the question below.
    // The list serves these checks alone; SelectArgs reads the widgets again.
    if (maya)
        folders << ui->leWorkSpace->text();
    if (folders.isEmpty() &&
        !Controller::Instance()->ShowQuestion(
            QStringLiteral("警告"),
            QStringLiteral("没有添加资产目录，如果场景中用到的资产没有选择，会导致渲染效果不正确，是否继续？"),
            QStringLiteral("是")))
        return;
    accept();
}

std::optional<Model::CloudAnalyseArgs> WgtUseCloudAnalyse::SelectArgs()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // The dialog has closed by now, but its widgets still hold the values SlotBtnOk checked.
    Model::CloudAnalyseArgs args;
    args.appType = AppType();
    args.renderEnvId = ui->cbRenderEnv->currentData(Qt::UserRole).toInt();
    args.sceneFile = Slashes(ui->leScene->text());
    for (int row = 0; row < ui->lwFiles->count(); ++row)
        args.assetsDirs << ui->lwFiles->item(row)->text();
    args.projectGroupId = ui->cbProjectGroup->currentData(Qt::UserRole).toInt();
    args.nodeType = ui->cbNodeType->currentData(Qt::UserRole).toInt();
    args.workspace = Slashes(ui->leWorkSpace->text());
    return args;
}
