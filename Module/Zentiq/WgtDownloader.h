#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include <Utils/Dialog.h>
#include <Utils/Sync/Context.h>
#include <Utils/Sync/Speed.h>

namespace Ui {
class WgtDownloader;
}

namespace Zentiq {
class DialogLink;
}

// The modal dialog that saves one batch of URLs into a folder: progress while
// the batch runs on the module's pool, then the outcome, with the folder one
// click away. Cancelling waits (behind a wait box) until the batch has stopped.
class WgtDownloader : public Dialog {
    Q_OBJECT

public:
    // Asks for the save folder and runs the dialog for `urls` in it; returns
    // once everything is closed. A cancelled question does nothing.
    static void AskSaveFolder(const QStringList& urls);

    WgtDownloader(const QString& folder, const QStringList& urls);
    // Stops a batch that still runs and waits for its end, so no work of it
    // outlives the dialog.
    ~WgtDownloader() override;

    // Starts the batch and runs the dialog until it closes.
    void Exec();

signals:
    void SglSpeed(const QString& state, const Sync::Speed::Type& speed);
    void SglResult(bool ok, const QString& err = QString());
    void SglReject();

private slots:
    void Cancel();

private:
    void OnSpeed(const QString& state, const Sync::Speed::Type& speed);
    void OnResult(bool ok, const QString& err);
    void OnOpenFolder();

    Ui::WgtDownloader* ui;
    Sync::Context::Type context;
    QString folder;
    QStringList urls;
    // How the batch reaches this dialog; cut when the dialog goes.
    std::shared_ptr<Zentiq::DialogLink> link;
};
