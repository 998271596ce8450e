#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>

#include "Utils/S3/Auth.h"
#include "Utils/Sync/Context.h"
#include "Utils/UtilsExport.h"

class QThreadPool;
class QVBoxLayout;
class S3TransferCard;

// Runs batches of uploads and downloads off the GUI thread and lists them as
// S3TransferCards, newest first. Destroying the view cancels its batches and
// waits for them.
class UTILS_EXPORT S3TransferView : public QWidget {
    Q_OBJECT

public:
    // Asked before a download batch starts, with its bytes in all; an error
    // text refuses the batch (the card shows it). Called off the GUI thread.
    using HasAuthCallback = std::function<std::expected<void, QString>(qint64 bytes)>;
    // Called off the GUI thread with the bytes of each file once it is saved.
    using DownloadedCallback = std::function<void(qint64 bytes)>;

    explicit S3TransferView(QWidget* parent = nullptr);
    ~S3TransferView() override;

    void SetHasAuthCallback(HasAuthCallback callback);
    void SetDownloadedCallback(DownloadedCallback callback);

    // The cards, newest first.
    QList<S3TransferCard*> Cards() const;

    // Cancels every batch and waits for them to end, at most `wait` (no
    // limit when negative); true when none runs any more. Any thread.
    bool Stop(std::chrono::milliseconds wait = std::chrono::milliseconds(-1));
    // Stops every batch and removes every card; later batches run as
    // before. GUI thread.
    void Clear();

public slots:
    // Saves each object (key -> size) under `folder`, at its path below
    // `prefix`. A key outside `prefix`, or one whose path would leave
    // `folder`, refuses the batch before anything is written.
    void Download(const S3::Auth::Type& auth, const QString& bucket, const QString& prefix,
                  const QMap<QString, qint64>& objects, const QString& folder);
    // Stores each file under `prefix`, at its path below `localFolder` (its
    // bare name when it lies elsewhere).
    void Upload(const S3::Auth::Type& auth, const QString& bucket, const QString& prefix, const QString& localFolder,
                const QStringList& files);

signals:
    // An upload batch has ended with at least one file stored.
    void SglUploaded();

private:
    S3TransferCard* AddCard(const QString& title);
    void RunDownload(S3TransferCard* card, const Sync::Context::Type& context, const S3::Auth::Type& auth,
                     const QString& bucket, const QString& prefix, const QMap<QString, qint64>& objects,
                     const QString& folder);
    void RunUpload(S3TransferCard* card, const Sync::Context::Type& context, const S3::Auth::Type& auth,
                   const QString& bucket, const QString& prefix, const QString& localFolder, const QStringList& files);

    // The parent of the batches' contexts, replaced by Clear.
    Sync::Context::Type Root() const;

    QVBoxLayout* cardLayout = nullptr;
    mutable std::mutex contextMutex;
    Sync::Context::Type context;
    std::unique_ptr<QThreadPool> pool;
    mutable std::mutex callbackMutex;
    HasAuthCallback hasAuth;
    DownloadedCallback downloaded;
};
