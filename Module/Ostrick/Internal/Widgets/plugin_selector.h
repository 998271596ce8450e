#pragma once
// One kind of plug-in (renderers or other plug-ins) of the render
// configuration dialog: the combo box of plug-ins, the list of the shown
// plug-in's versions still available, the list of chosen versions (of any
// plug-in of the kind) and the two arrow buttons between them. Choosing
// another version of a plug-in swaps out the one chosen before.
#include <QList>
#include <QListWidgetItem>

#include "Session/sessionRe.h"

class QComboBox;
class QListWidget;
class QPushButton;

// A list entry that remembers its plug-in and version.
class ConfigListWidgetItem : public QListWidgetItem {
public:
    ConfigListWidgetItem(int pluginId, int versionId, QListWidget* parent = nullptr, int type = 0);

    int pluginId = 0;
    int versionId = 0;
};

class PluginSelector {
public:
    QListWidget* available = nullptr;
    QListWidget* selected = nullptr;
    QPushButton* removeButton = nullptr;
    QPushButton* addButton = nullptr;
    QComboBox* combo = nullptr;
    bool connected = false;
    QList<SessionRe::RenderPlugin> plugins{};

    void setPlugins(const QList<SessionRe::RenderPlugin>& list);
    void refreshAvailable();
    void addCurrent();
    void removeCurrent();
    void addItem(QListWidgetItem* item);
    void removeItem(QListWidgetItem* item);
    void selectVersions(const QList<int>& versionIds);
    QList<int> selectedVersionIds() const;
    int currentPluginId() const;

private:
    // The plug-in at the combo box's current item data, or null.
    const SessionRe::RenderPlugin* currentPlugin() const;
    // Puts a taken item back into the available list at its version's place.
    void putBack(ConfigListWidgetItem* item);
    void select(ConfigListWidgetItem* item);
    void deselect(ConfigListWidgetItem* item);
};
