/*
 * Builds a render environment through a cascade of boxes: the application type fills the versions,
 * a version fills the renderers and plug-ins, and each of those fills a list of available
 * versions. The user moves entries between the available and the chosen lists, and the chosen ones
 * go into the request. Changing the type or version empties the chosen lists, so existing data
 * must be loaded from the top of the cascade down. The member id decides at the end whether OK
 * creates or updates.
 */
#include "TaskEditor/WgtVendrelRenderEnvEditor.h"

#include "ui_WgtVendrelRenderEnvEditor.h"

#include <Utils/ScreenFit.h>

#include "Common/ModuleTables.h"
#include "Controller/Controller.h"
#include "Session/Session.h"

namespace {

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// An empty box has no current data, which reads as id 0.
int CurrentId(const QComboBox* box)
{
    return box->currentData(Qt::UserRole).toInt();
}

// The item has no owner until it is added to a list, which then deletes it.
QListWidgetItem* NewItem(const QString& text, int id)
{
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, id);
    return item;
}

QList<int> Ids(const QListWidget* list)
{
    QList<int> ids;
    for (int row = 0; row < list->count(); ++row)
        ids << list->item(row)->data(Qt::UserRole).toInt();
    return ids;
}

} // namespace

// The order matters: fill the types, connect the cascade, run it once, and only then load or
// preselect, since both of these rely on the handlers to fill the lower boxes.
WgtVendrelRenderEnvEditor::WgtVendrelRenderEnvEditor(const bs::FindRenderConfigResp_RenderEnv* env, int appType)
    : Dialog(Controller::Instance()->GetWidget(), false)
    , ui(new Ui::WgtVendrelRenderEnvEditor)
{
    ui->setupUi(this);
    // On a low screen the form scrolls; the bottom bar's buttons stay in sight.
    ScreenFit::ScrollWhenLow(ui->wgtContent, "scrollContent");
    connect(ui->btnCancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnOk, &QToolButton::clicked, this, &WgtVendrelRenderEnvEditor::SlotBtnOk);
    ui->leOutputDir->selectType = PathSelectLineEdit::Folder;
    ui->leOutputDir->nameFilter.clear();

    Session* session = Session::Instance();
    for (int type : AppTypeList)
        ui->cbAppType->addItem(session->GetAppTypeName(type), type);

    // Connected only now, so that filling the types starts no cascade.
    const auto changed = qOverload<int>(&QComboBox::currentIndexChanged);
    connect(ui->cbAppType, changed, this, &WgtVendrelRenderEnvEditor::SlotAppTypeChanged);
    connect(ui->cbAppVer, changed, this, &WgtVendrelRenderEnvEditor::SlotAppVerChanged);
    connect(ui->cbRender, changed, this, &WgtVendrelRenderEnvEditor::SlotRenderChanged);
    connect(ui->cbPlugin, changed, this, &WgtVendrelRenderEnvEditor::SlotPluginChanged);
    ui->cbAppType->setCurrentIndex(0);
    // Adding the first type already made index 0 current, so setCurrentIndex(0) changes nothing
    // and sends no signal. Without this emit the lower boxes would start empty.
    emit ui->cbAppType->currentIndexChanged(0);

    // The handlers work on the list's current row, so a double click and the buttons share them.
    connect(ui->lwRenderSrc, &QListWidget::doubleClicked, this, [this] { SlotAddRenderVersion(); });
    connect(ui->lwPluginSrc, &QListWidget::doubleClicked, this, [this] { SlotAddPluginVersion(); });
    connect(ui->lwRenderDst, &QListWidget::doubleClicked, this, [this] { SlotRemRenderVersion(); });
    connect(ui->lwPluginDst, &QListWidget::doubleClicked, this, [this] { SlotRemPluginVersion(); });
    connect(ui->btnRenderAdd, &QToolButton::clicked, this, &WgtVendrelRenderEnvEditor::SlotAddRenderVersion);
    connect(ui->btnPluginAdd, &QToolButton::clicked, this, &WgtVendrelRenderEnvEditor::SlotAddPluginVersion);
    connect(ui->btnRenderRem, &QToolButton::clicked, this, &WgtVendrelRenderEnvEditor::SlotRemRenderVersion);
    connect(ui->btnPluginRem, &QToolButton::clicked, this, &WgtVendrelRenderEnvEditor::SlotRemPluginVersion);

    // The environment is read only during this call; afterwards the widgets and id carry its data,
    // so the caller's object may go away.
    if (env) {
        LoadEnv(*env);
        return;
    }
    ui->labTitle->setText(QStringLiteral("渲染环境（新增）"));
    // If both are -1, the first type stays selected.
    const int type = appType == -1 ? Controller::Instance()->GetAppType() : appType;
    if (type != -1)
        SelectAppType(type);
}

WgtVendrelRenderEnvEditor::~WgtVendrelRenderEnvEditor()
{
    delete ui;
}

// Follows the cascade: type, then version, then chosen plug-in versions. In another order the
// change handlers would empty the chosen lists again.
void WgtVendrelRenderEnvEditor::LoadEnv(const bs::FindRenderConfigResp_RenderEnv& env)
{
    ui->labTitle->setText(QStringLiteral("渲染环境（修改）"));
    ui->leDisplayName->setText(Text(env.display_name()));
    ui->cbIsDefault->setChecked(env.is_default());
    SelectAppType(env.app_type());
    const int software = ui->cbAppVer->findData(static_cast<int>(env.app_id()));
    // A version the session no longer lists leaves the first one of the type selected.
    if (software >= 0)
        ui->cbAppVer->setCurrentIndex(software);
    Session* session = Session::Instance();
    // The environment stores renderers and plug-ins in one list; isRender sorts them back into the
    // two chosen lists.
    for (int versionId : env.plugin_version_id_list()) {
        const Session::PluginVersion version = session->GetPluginVersion(versionId);
        (version.isRender ? ui->lwRenderDst : ui->lwPluginDst)->addItem(NewItem(version.displayName, versionId));
    }
    // The available lists leave out what was just chosen.
    if (ui->cbRender->count() > 0)
        emit ui->cbRender->currentIndexChanged(0);
    if (ui->cbPlugin->count() > 0)
        emit ui->cbPlugin->currentIndexChanged(0);
    // From here on OK updates this environment; with -1 it would create a new one.
    id = env.id();
    ui->leOutputDir->setText(Text(env.render_output_dir()));
}

// An unknown type keeps the current selection. A type that is already current sends no signal, but
// its lower boxes are filled by then.
void WgtVendrelRenderEnvEditor::SelectAppType(int appType)
{
    const int index = ui->cbAppType->findData(appType);
    if (index >= 0)
        ui->cbAppType->setCurrentIndex(index);
}

void WgtVendrelRenderEnvEditor::SlotAppTypeChanged(int)
{
    ui->cbAppVer->clear();
    const int type = CurrentId(ui->cbAppType);
    for (const auto& software : Session::Instance()->GetSoftwareListCopy(type)) {
        if (software.app_type() == type)
            ui->cbAppVer->addItem(Text(software.display_name()), software.id());
    }
    // Needed when the new type has no versions and the box was empty before: nothing changes then,
    // so no signal comes by itself. The handlers ignore the index and read the box, so 0 is just a
    // filler.
    emit ui->cbAppVer->currentIndexChanged(0);
    ui->lwRenderDst->clear();
    ui->lwPluginDst->clear();
}

// Splits the version's plug-ins by is_render over the two boxes. The chosen entries belonged to
// the former version and are dropped at the end.
void WgtVendrelRenderEnvEditor::SlotAppVerChanged(int)
{
    ui->cbRender->clear();
    ui->cbPlugin->clear();
    const auto software = Session::Instance()->GetSoftware(CurrentId(ui->cbAppVer));
    for (const auto& plugin : software.plugin_list())
        (plugin.is_render() ? ui->cbRender : ui->cbPlugin)->addItem(Text(plugin.display_name()), plugin.id());
    if (ui->cbRender->count() > 0)
        emit ui->cbRender->currentIndexChanged(0);
    if (ui->cbPlugin->count() > 0)
        emit ui->cbPlugin->currentIndexChanged(0);
    ui->lwRenderDst->clear();
    ui->lwPluginDst->clear();
}

void WgtVendrelRenderEnvEditor::SlotRenderChanged(int)
{
    FillVersions(ui->cbRender, ui->lwRenderSrc, ui->lwRenderDst);
}

void WgtVendrelRenderEnvEditor::SlotPluginChanged(int)
{
    FillVersions(ui->cbPlugin, ui->lwPluginSrc, ui->lwPluginDst);
}

// Lists the versions of the plug-in selected in the box, less those already chosen, so that a
// version does not appear on both sides. With versions 11, 12 and 13 and 12 chosen, the source
// shows 11 and 13.
void WgtVendrelRenderEnvEditor::FillVersions(QComboBox* plugins, QListWidget* source, QListWidget* chosen)
{
    const QList<int> taken = Ids(chosen);
    source->clear();
    const auto plugin = Session::Instance()->GetPlugin(CurrentId(plugins));
    for (const auto& version : plugin.version_list()) {
        if (!taken.contains(version.id()))
            source->addItem(NewItem(Text(version.display_name()), version.id()));
    }
}

void WgtVendrelRenderEnvEditor::SlotAddRenderVersion()
{
    AddVersion(ui->cbRender, ui->lwRenderSrc, ui->lwRenderDst);
}

void WgtVendrelRenderEnvEditor::SlotAddPluginVersion()
{
    AddVersion(ui->cbPlugin, ui->lwPluginSrc, ui->lwPluginDst);
}

void WgtVendrelRenderEnvEditor::SlotRemRenderVersion()
{
    RemoveVersion(ui->cbRender, ui->lwRenderSrc, ui->lwRenderDst);
}

void WgtVendrelRenderEnvEditor::SlotRemPluginVersion()
{
    RemoveVersion(ui->cbPlugin, ui->lwPluginSrc, ui->lwPluginDst);
}

void WgtVendrelRenderEnvEditor::AddVersion(QComboBox* plugins, QListWidget* source, QListWidget* chosen)
{
    // Without a current row this is row -1 and takeItem returns null. Otherwise the item now
    // belongs to this method, until the last line hands it to the chosen list.
    QListWidgetItem* taken = source->takeItem(source->currentRow());
    if (!taken)
        return;
    // One version per plug-in: a second one replaces the first.
    const int plugin = CurrentId(plugins);
    Session* session = Session::Instance();
    for (int row = 0; row < chosen->count(); ++row) {
        // Example: 12 is chosen and 11 of the same plug-in is added. 12 goes back to the end of
        // the source and 11 takes its place among the chosen. Taking an item shifts the later
        // rows, so the loop must end here.
        if (session->GetPluginVersion(chosen->item(row)->data(Qt::UserRole).toInt()).pluginId == plugin) {
            source->addItem(chosen->takeItem(row));
            break;
        }
    }
    chosen->addItem(taken);
}

// Reverses AddVersion. The taken item has no owner, so it must either enter the source list or be
// deleted.
void WgtVendrelRenderEnvEditor::RemoveVersion(QComboBox* plugins, QListWidget* source, QListWidget* chosen)
{
    QListWidgetItem* taken = chosen->takeItem(chosen->currentRow());
    if (!taken)
        return;
    const int versionId = taken->data(Qt::UserRole).toInt();
    // The source shows the versions of the selected plug-in alone, so an entry of another plug-in
    // must not be put there.
    if (Session::Instance()->GetPluginVersion(versionId).pluginId == CurrentId(plugins))
        source->addItem(taken);
    else
        delete taken; // shown again once its plug-in is selected
}

bs::CreateRenderEnvReq_RenderEnv WgtVendrelRenderEnvEditor::Request() const
{
    bs::CreateRenderEnvReq_RenderEnv request;
    request.set_display_name(ui->leDisplayName->text().toStdString());
    request.set_app_type(static_cast<pb::AppType>(CurrentId(ui->cbAppType)));
    request.set_app_id(CurrentId(ui->cbAppVer));
    request.set_is_default(ui->cbIsDefault->isChecked());
    // Renderers come first, then plug-ins, in the single list that LoadEnv splits again.
    for (int versionId : Ids(ui->lwRenderDst) + Ids(ui->lwPluginDst))
        request.add_plugin_version_id_list(versionId);
    request.set_render_output_dir(ui->leOutputDir->text().toStdString());
    return request;
}

// Demands a name and at least one renderer; plug-ins and the output folder may stay empty. A
// failed check leaves the dialog open with its input.
void WgtVendrelRenderEnvEditor::SlotBtnOk()
{
    Controller* controller = Controller::Instance();
    if (ui->leDisplayName->text().isEmpty()) {
        controller->ShowError(QStringLiteral("错误"), QStringLiteral("请输入配置名称"));
        return;
    }
    if (ui->lwRenderDst->count() == 0) {
        controller->ShowError(QStringLiteral("错误"), QStringLiteral("请选择渲染器"));
        return;
    }
    // The reply type chosen here also selects the session call inside Save.
    if (id == -1)
        Save<bs::CreateRenderEnvResp>(QStringLiteral("新增渲染环境失败"));
    else
        Save<bs::UpdateRenderEnvResp>(QStringLiteral("修改渲染环境失败"));
}

// The template can be defined here because both of its uses, in SlotBtnOk, are in the same source
// file.
template <class Resp>
void WgtVendrelRenderEnvEditor::Save(const QString& failureTitle)
{
    const bs::CreateRenderEnvReq_RenderEnv request = Request();
    const int envId = id;
    // Holds copies of the request and the id and does not capture the dialog, so it needs no
    // widget while it runs.
    const std::function<Resp()> work = [request, envId]() -> Resp {
        // The two calls return different types, so the branch that does not fit Resp must be
        // discarded at compile time.
        if constexpr (std::is_same_v<Resp, bs::CreateRenderEnvResp>)
            return Session::Instance()->CreateRenderEnv(request);
        else
            return Session::Instance()->UpdateRenderEnv(envId, request);
    };
    // Skipped when the dialog is gone by the time the reply comes.
    const std::function<void(Resp*)> done = [this, request, failureTitle](Resp* reply) {
        Controller* controller = Controller::Instance();
        // A refused save keeps the dialog open, so the user can correct the form and try again.
        if (!reply->basic().ok()) {
            controller->ShowError(failureTitle, Text(reply->basic().msg()));
            return;
        }
        // Moves the module to the type of the saved environment, unless no single type is set
        // there (-1), which is left as it is.
        if (controller->GetAppType() != -1)
            controller->SetAppType(request.app_type());
        accept();
    };
    Controller::Instance()->RunWithWait<Resp>(this, work, done);
}
