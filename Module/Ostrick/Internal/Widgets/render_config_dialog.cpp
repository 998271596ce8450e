/*
 * Fills and reads the form for one render configuration. The software combo box carries an index
 * into the software list, and the same index finds that software's plug-ins, which are split
 * between a renderer selector and a selector for the rest. setSoftwareList has to run first,
 * because setConfig looks up the saved software in that list and then marks versions among the
 * plug-ins loaded for it. After the dialog is accepted, config() gathers the result from the
 * widgets.
 */
#include "Widgets/render_config_dialog.h"

#include <QGraphicsDropShadowEffect>
#include <glog/logging.h>

#include "Common/controller.h"
#include "Widgets/down_list_view.h"
#include "Widgets/message_dialog.h"
#include "Widgets/theme.h"
#include "ui_render_config_dialog.h"

namespace {

// The catalogue names one application once per version ("3ds Max" for 2020
// and for 2022): the version tells the entries apart.
QString shownName(const SessionRe::RenderSoftware& software)
{
    // "3ds Max" with version " 2022 " becomes "3ds Max 2022", while a name that already ends in
    // "2022" is left as it is.
    const QString version = software.version.trimmed();
    if (version.isEmpty() || software.name.endsWith(version))
        return software.name;
    return software.name + QLatin1Char(' ') + version;
}

} // namespace

RenderConfigDialog::RenderConfigDialog()
    : Dialog(Controller::instance()->root, false)
    , ui(std::make_unique<Ui::RenderConfigDialog>())
{
    ui->setupUi(this);
    // Its full height where the screen has room; on a lower screen the
    // plug-in lists give way (they scroll) and the buttons stay in sight.
    ui->back->setMinimumHeight(0);
    theme::applySkin(this, QStringLiteral("render_config_dialog"));
    auto* shadow = new QGraphicsDropShadowEffect(ui->back);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 0);
    ui->back->setGraphicsEffect(shadow);
    for (QListWidget* list : {ui->listRendererLeft, ui->listRendererRight, ui->listOtherLeft, ui->listOtherRight}) {
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    for (QComboBox* combo : {ui->cbSoftVer, ui->cbRenderPlugin, ui->cbOtherPlugin})
        combo->setView(new DownListView(combo));
    // The values follow the field order of PluginSelector: the left list holds the available
    // versions and the right one the chosen, so the left arrow removes and the right arrow adds.
    renderers = PluginSelector{ui->listRendererLeft, ui->listRendererRight, ui->btnRenderLeftShift,
                               ui->btnRenderRightShift, ui->cbRenderPlugin};
    others = PluginSelector{ui->listOtherLeft, ui->listOtherRight, ui->btnOtherLeftShift, ui->btnOtherRightShift,
                            ui->cbOtherPlugin};
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &RenderConfigDialog::confirm);
}

RenderConfigDialog::~RenderConfigDialog() = default;

void RenderConfigDialog::setSoftwareList(const QList<SessionRe::RenderSoftware>& softwares,
                                         const QList<QList<SessionRe::RenderPlugin>>& lists)
{
    softwareList = softwares;
    pluginLists = lists;
    for (int index = 0; index < softwareList.size(); ++index)
        ui->cbSoftVer->addItem(QIcon(), shownName(softwareList[index]), index);
    // Connected after the filling, because the first item added to an empty combo box already
    // changes the current index. The direct call below then loads the plug-ins once, and also
    // covers an empty software list.
    connect(ui->cbSoftVer, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RenderConfigDialog::slotChangeSoftware);
    slotChangeSoftware(0);
}

void RenderConfigDialog::slotChangeSoftware(int)
{
    // The index comes from the current item's data, not from the argument. With no item it is -1,
    // and both selectors get empty lists; the same happens when pluginLists has no entry for the
    // software.
    const QVariant data = ui->cbSoftVer->currentData();
    const int index = data.isValid() ? data.toInt() : -1;
    const QList<SessionRe::RenderPlugin> all =
        index >= 0 && index < pluginLists.size() ? pluginLists[index] : QList<SessionRe::RenderPlugin>();
    QList<SessionRe::RenderPlugin> rendererList;
    QList<SessionRe::RenderPlugin> otherList;
    // Type 1 goes to the renderers and type 2 to the others; a plug-in of another type is logged
    // and not offered.
    for (const SessionRe::RenderPlugin& plugin : all) {
        if (plugin.type == 1)
            rendererList << plugin;
        else if (plugin.type == 2)
            otherList << plugin;
        else
            LOG(INFO) << "未知的插件! pluginID: " << plugin.id;
    }
    renderers.setPlugins(rendererList);
    others.setPlugins(otherList);
}

void RenderConfigDialog::setTitle(const QString& title)
{
    ui->labNew->setText(title);
}

void RenderConfigDialog::setConfig(SessionRe::CreateConfig config)
{
    ui->editConfigName->setText(config.name);
    // Changing the index runs slotChangeSoftware at once, so the selectors hold this software's
    // plug-ins before the versions are selected below. An id that is not in the list leaves the
    // current software in place.
    for (int index = 0; index < softwareList.size(); ++index) {
        if (softwareList[index].id == config.softwareId) {
            ui->cbSoftVer->setCurrentIndex(index);
            break;
        }
    }
    // The saved configuration keeps renderer and other versions in one list, so both selectors
    // receive all the ids.
    renderers.selectVersions(config.plugins);
    others.selectVersions(config.plugins);
    editedDefault = config.isDefault;
}

SessionRe::CreateConfig RenderConfigDialog::config() const
{
    SessionRe::CreateConfig result;
    result.name = ui->editConfigName->text();
    const QVariant data = ui->cbSoftVer->currentData();
    const int index = data.isValid() ? data.toInt() : -1;
    if (index >= 0 && index < softwareList.size()) {
        result.softwareId = softwareList[index].id;
        result.softwareType = softwareList[index].type;
    }
    // Renderer versions come first: renderers 11 and others 21 and 22 give 11, 21, 22.
    result.plugins = renderers.selectedVersionIds() + others.selectedVersionIds();
    // An edit keeps the default mark of the configuration it started from.
    result.isDefault = editedDefault;
    return result;
}

// Accepts only with a name and at least one chosen renderer; other plug-ins are optional. A failed
// check warns and returns, so the dialog stays open with its input.
void RenderConfigDialog::confirm()
{
    if (ui->editConfigName->text().isEmpty()) {
        MessageDialog::showWarning(QStringLiteral("输入错误"), QStringLiteral("请输入配置名称"));
        return;
    }
    if (renderers.selected->count() == 0) {
        MessageDialog::showWarning(QStringLiteral("配置选择错误"), QStringLiteral("请至少选择一个渲染器"));
        return;
    }
    accept();
}
