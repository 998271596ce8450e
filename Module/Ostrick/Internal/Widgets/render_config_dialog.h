#pragma once
// The dialog in which a render environment is created or edited: a name, one
// platform software and the renderer and other plug-in versions to install.
// It returns its content as a CreateConfig and never calls the service.
#include <memory>

#include <QList>

#include <Utils/Dialog.h>

#include "Session/sessionRe.h"
#include "Widgets/plugin_selector.h"

namespace Ui {
class RenderConfigDialog;
}

class RenderConfigDialog : public Dialog {
    Q_OBJECT

public:
    RenderConfigDialog();
    ~RenderConfigDialog() override;

    // Once, before setConfig and before the dialog is shown; entry i of
    // `pluginLists` belongs to software i.
    void setSoftwareList(const QList<SessionRe::RenderSoftware>& softwares,
                         const QList<QList<SessionRe::RenderPlugin>>& pluginLists);
    void setTitle(const QString& title);
    // Loads a saved configuration for editing; its default flag is kept for
    // config().
    void setConfig(SessionRe::CreateConfig config);
    SessionRe::CreateConfig config() const;

    PluginSelector& rendererSelector() { return renderers; }
    PluginSelector& otherSelector() { return others; }

public slots:
    void slotChangeSoftware(int index);

private:
    void confirm();

    std::unique_ptr<Ui::RenderConfigDialog> ui;
    QList<SessionRe::RenderSoftware> softwareList;
    QList<QList<SessionRe::RenderPlugin>> pluginLists;
    PluginSelector renderers;
    PluginSelector others;
    bool editedDefault = false;
};
