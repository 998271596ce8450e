/*
 * Moves plug-in versions between an available list, which shows the plug-in chosen in the combo
 * box, and a selected list, which gathers versions across plug-ins. setPlugins must run first: it
 * stores the data and makes the connections the other methods depend on. Items carry their plug-in
 * and version ids, and each move takes the item out of one list before it is put into the other or
 * deleted. Adding through select keeps one version per plug-in by sending the earlier one back.
 */
#include "Widgets/plugin_selector.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <glog/logging.h>

ConfigListWidgetItem::ConfigListWidgetItem(int pluginId, int versionId, QListWidget* parent, int type)
    : QListWidgetItem(parent, type)
    , pluginId(pluginId)
    , versionId(versionId)
{
}

namespace {

ConfigListWidgetItem* versionItem(int pluginId, const SessionRe::PluginVersion& version)
{
    // With no parent list the item belongs to nobody until the caller adds it to one.
    auto* item = new ConfigListWidgetItem(pluginId, version.id, nullptr, 0);
    item->setText(version.name);
    return item;
}

} // namespace

void PluginSelector::setPlugins(const QList<SessionRe::RenderPlugin>& list)
{
    // Assigned before the combo box changes: on a later call the connected handler runs during the
    // rebuild and must read the new plug-ins.
    plugins = list;
    selected->clear();
    available->clear();
    combo->clear();
    // The index into plugins is stored as item data, and currentPlugin reads it back.
    for (int index = 0; index < plugins.size(); ++index)
        combo->addItem(QIcon(), plugins[index].name, index);
    if (!plugins.isEmpty())
        combo->setCurrentIndex(0);
    // Connected once only; a second connection would make one click move two items. The lambdas
    // hold this but are tied to the widgets, so the selector must stay in place as long as those
    // can emit.
    if (!connected) {
        QObject::connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), combo, [this] { refreshAvailable(); });
        QObject::connect(addButton, &QPushButton::clicked, addButton, [this] { addCurrent(); });
        QObject::connect(removeButton, &QPushButton::clicked, removeButton, [this] { removeCurrent(); });
        QObject::connect(available, &QListWidget::itemDoubleClicked, available,
                         [this](QListWidgetItem* item) { addItem(item); });
        QObject::connect(selected, &QListWidget::itemDoubleClicked, selected,
                         [this](QListWidgetItem* item) { removeItem(item); });
        connected = true;
    }
    // On the first call index 0 was set before the connection existed, so the signal is sent by
    // hand to fill the available list. The handler ignores the argument and asks the combo box.
    emit combo->currentIndexChanged(0);
}

// Null for an empty combo box. The pointer leads into plugins and holds only until setPlugins
// replaces the list.
const SessionRe::RenderPlugin* PluginSelector::currentPlugin() const
{
    const int index = combo->currentData().isValid() ? combo->currentData().toInt() : -1;
    if (index < 0 || index >= plugins.size())
        return nullptr;
    return &plugins[index];
}

int PluginSelector::currentPluginId() const
{
    const SessionRe::RenderPlugin* plugin = currentPlugin();
    return plugin ? plugin->id : 0;
}

void PluginSelector::refreshAvailable()
{
    available->clear();
    const SessionRe::RenderPlugin* plugin = currentPlugin();
    if (!plugin)
        return;
    // Chosen versions are left out, so a version is not offered twice: of 11, 12 and 13 with 12
    // chosen, 11 and 13 appear.
    const QList<int> chosen = selectedVersionIds();
    for (const SessionRe::PluginVersion& version : plugin->versions) {
        if (!chosen.contains(version.id))
            available->addItem(versionItem(plugin->id, version));
    }
}

QList<int> PluginSelector::selectedVersionIds() const
{
    QList<int> ids;
    for (int row = 0; row < selected->count(); ++row)
        ids << static_cast<ConfigListWidgetItem*>(selected->item(row))->versionId;
    return ids;
}

void PluginSelector::putBack(ConfigListWidgetItem* item)
{
    int row = 0;
    const SessionRe::RenderPlugin* plugin = currentPlugin();
    const int versions = plugin ? plugin->versions.size() : 0;
    // Looks up the version's place in the plug-in's own order. With 11 and 13 available, 12 has
    // place 1 and returns between them. An unknown version goes to the end.
    while (row < versions && plugin->versions[row].id != item->versionId)
        ++row;
    available->insertItem(std::min(row, available->count()), item);
}

void PluginSelector::select(ConfigListWidgetItem* item)
{
    // The available list holds versions of the current plug-in only, so this is the new item's
    // plug-in too.
    const int pluginId = currentPluginId();
    for (int row = 0; row < selected->count(); ++row) {
        auto* chosen = static_cast<ConfigListWidgetItem*>(selected->item(row));
        if (chosen->pluginId == pluginId) {
            putBack(static_cast<ConfigListWidgetItem*>(selected->takeItem(row)));
            // Taking the item shortens the list being walked, so the loop stops here.
            break;
        }
    }
    selected->addItem(item);
}

// The caller has taken the item out of its list, so it must find a new owner here or be deleted.
void PluginSelector::deselect(ConfigListWidgetItem* item)
{
    if (item->pluginId == currentPluginId())
        putBack(item);
    else
        delete item; // shown again when its plug-in is next chosen
}

void PluginSelector::addCurrent()
{
    const int row = available->currentRow();
    if (row < 0)
        return;
    select(static_cast<ConfigListWidgetItem*>(available->takeItem(row)));
}

void PluginSelector::addItem(QListWidgetItem* item)
{
    select(static_cast<ConfigListWidgetItem*>(available->takeItem(available->row(item))));
}

void PluginSelector::removeCurrent()
{
    const int row = selected->currentRow();
    if (row < 0)
        return;
    deselect(static_cast<ConfigListWidgetItem*>(selected->takeItem(row)));
}

void PluginSelector::removeItem(QListWidgetItem* item)
{
    auto* taken = static_cast<ConfigListWidgetItem*>(selected->takeItem(selected->row(item)));
    // Logged before deselect, which may delete the item.
    LOG(INFO) << "item pid:" << taken->pluginId;
    LOG(INFO) << "current pid:" << currentPluginId();
    deselect(taken);
}

void PluginSelector::selectVersions(const QList<int>& versionIds)
{
    for (const SessionRe::RenderPlugin& plugin : plugins) {
        for (const SessionRe::PluginVersion& version : plugin.versions) {
            // Versions are added in the order of the plug-ins, not of versionIds, and ids found in
            // no plug-in are skipped.
            if (versionIds.contains(version.id))
                selected->addItem(versionItem(plugin.id, version));
        }
    }
    // Rebuilds the available list, so that versions just selected disappear from it.
    emit combo->currentIndexChanged(0);
}
