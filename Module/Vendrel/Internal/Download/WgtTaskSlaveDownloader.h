#pragma once
// The frame result download dialog: fetches the result archives of chosen
// frames of one task from object storage, unpacks them into a folder the
// customer picks, and shows the phase, a percentage, the file count and the
// rate, ending on a success or a failure page.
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

class WgtTaskSlaveDownloader : public Dialog
{
    Q_OBJECT

public:
    // Asks the service for the frames' result keys behind a wait box, then
    // lets the customer pick the folder and runs the dialog. Returns at once.
    static void Run(const std::shared_ptr<Model::TaskRender>& task, const QStringList& slaveIds);

    ~WgtTaskSlaveDownloader() override;

signals:
    void SglUpdate(const QString& status, int p, const QString& fp, const QString& ns);
    void SglResult(bool succeed, const QString& err = QString());

private slots:
    void SlotUpdate(const QString& status, int p, const QString& fp, const QString& ns);
    void SlotResult(bool succeed, const QString& err);

private:
    WgtTaskSlaveDownloader(const pb::OSSEntry& entry, const std::string& bucket, const QList<std::string>& keys,
                           const std::string& saveDir);

    void Download();
    void OpenFolder();

    Ui::WgtTaskSlaveDownloader* ui = nullptr;
    Sync::Context::Type context;
    std::future<void> worker;
    pb::OSSEntry entry;
    std::string bucket;
    QList<std::string> keys;
    std::string saveDir;
    // This dialog's own cache folder: its archives never meet another's.
    QString cacheDir;
    // Set once the result is shown; later updates are dropped.
    bool finished = false;
};
