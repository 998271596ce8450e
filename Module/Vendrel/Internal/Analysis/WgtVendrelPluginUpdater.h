#pragma once
// Keeps the DCC scripts of the application folder up to date, in two modes:
// silently (a check shortly after start, then every two hours, followed by
// an installation into the DCC folders; shown only when an update failed),
// and on demand (a wait box during the queries, then a small dialog with the
// download and unpack progress and the result). One update at a time.
#include <QString>

#include <expected>
#include <memory>

#include <Utils/Dialog.h>
#include <Utils/Sync/Speed.h>

#include "Analysis/ScriptUpdate.h"

using ScriptUpdateResult = std::expected<QString, QString>;
Q_DECLARE_METATYPE(ScriptUpdateResult)

namespace Ui {
class WgtVendrelPluginUpdater;
}

class WgtVendrelPluginUpdater : public Dialog {
    Q_OBJECT

public:
    // The one updater, a child of the module widget (created on first use).
    static WgtVendrelPluginUpdater* Instance();
    ~WgtVendrelPluginUpdater() override;

    // The on-demand check. Returns once the check has started; the wait box
    // covers the wait for a silent update that is running.
    void Exec();
    // Starts the silent loop on the module's pool. Returns at once; the
    // dialog is made when a silent update fails.
    static void StartSilentUpdate();

signals:
    void SglSpeed(const QString& stage, Sync::Speed::Type speed);
    void SglResult(std::expected<QString, QString> result);

private:
    // What the workers share with the dialog: the update guard, and the
    // dialog while it exists.
    struct Shared;
    static std::shared_ptr<Shared> SharedState();

    WgtVendrelPluginUpdater();

    // Builds the form the first time the dialog is to show something.
    void EnsureForm();
    void ShowSpeed(const QString& stage, const Sync::Speed::Type& speed);
    void ShowResult(const ScriptUpdateResult& result);
    // The silent mode: waits, checks, updates and installs until the pool
    // stops.
    static void SilentLoop(const std::shared_ptr<Shared>& shared);
    // The dialog-mode update of `list`, holding the guard.
    void RunUpdate(const ScriptUpdate::UpdateList& list);

    Ui::WgtVendrelPluginUpdater* ui = nullptr;
    std::shared_ptr<Shared> shared;
};
