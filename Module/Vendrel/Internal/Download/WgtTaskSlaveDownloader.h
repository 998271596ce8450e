#pragma once
// The frame result download dialog: fetches the result archives of chosen
// frames of one task from object storage, unpacks them into a folder the
// customer picks, and shows the phase, a percentage, the file count and the
// rate, ending on a success or a failure page.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <future>
#include <memory>
#include <string>

#include <Utils/Dialog.h>
#include <Utils/Sync/Context.h>

#include "Model/TaskRender.h"
#include "pb.pb.h"

namespace Ui {
class WgtTaskSlaveDownloader;
}

class WgtTaskSlaveDownloader : public Dialog {
    Q_OBJECT

public:
    // Asks the service for the frames' result keys behind a wait box, then
    // lets the customer pick the folder and runs the dialog. Returns at once.
    // `frameNames` gives the name a frame is shown by (its id when absent):
    // frames the service has no result for are named as failed.
    static void Run(const std::shared_ptr<Model::TaskRender>& task, const QStringList& slaveIds,
                    const QHash<QString, QString>& frameNames = {});

    // The text naming the frames without a result.
    static QString NoResultText(const QStringList& frames);

    ~WgtTaskSlaveDownloader() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void SglUpdate(const QString& status, int p, const QString& fp, const QString& ns);
    void SglResult(bool succeed, const QString& err = QString());

private slots:
    void SlotUpdate(const QString& status, int p, const QString& fp, const QString& ns);
    void SlotResult(bool succeed, const QString& err);

private:
    WgtTaskSlaveDownloader(const pb::OSSEntry& entry, const std::string& bucket, const QList<std::string>& keys,
                           const std::string& saveDir, const QString& noResult);

    void Download();
    void OpenFolder();
    // Shows `text` on the error page, fitted to its label.
    void ShowError(const QString& text);

    Ui::WgtTaskSlaveDownloader* ui = nullptr;
    Sync::Context::Type context;
    std::future<void> worker;
    pb::OSSEntry entry;
    std::string bucket;
    QList<std::string> keys;
    std::string saveDir;
    // Names the frames that had no result to fetch; empty when all had one.
    QString noResult;
    // This dialog's own cache folder: its archives never meet another's.
    QString cacheDir;
    // The error page's whole text, fitted again when its label's width or
    // font changes.
    QString errorText;
    // Set once the result is shown; later updates are dropped.
    bool finished = false;
};
