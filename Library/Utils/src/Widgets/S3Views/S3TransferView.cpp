/*
 * Runs upload and download batches on its own thread pool and shows each on a card. Download and
 * Upload, called on the GUI thread, add the card, make a context for the batch and queue
 * RunDownload or RunUpload. These work through their files in turn and reach the card only through
 * OnCard, which queues the update to the GUI thread. The callbacks and the root context are shared
 * between threads, each behind its own mutex. Cards must outlive the batches that use them, so
 * Clear and the destructor stop the pool first.
 */
#include "Utils/S3TransferView.h"

#include <QFileInfo>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "Utils/ReservedName.h"
#include "Utils/S3.h"
#include "Utils/S3TransferCard.h"
#include "Widgets/S3Views/TransferPaths.h"

namespace {

// Batches that move at once; later ones wait on their cards.
constexpr int kParallelBatches = 3;

// Runs `update` on the card's (GUI) thread; dropped once the card is gone.
template <class F>
void OnCard(S3TransferCard* card, F update)
{
    QMetaObject::invokeMethod(card, std::move(update), Qt::QueuedConnection);
}

} // namespace

S3TransferView::S3TransferView(QWidget* parent)
    : QWidget(parent)
    , context(Sync::Context::New())
    , pool(std::make_unique<QThreadPool>())
{
    pool->setMaxThreadCount(kParallelBatches);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("scrollArea");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    list->setObjectName("wgtList");
    cardLayout = new QVBoxLayout(list);
    cardLayout->setContentsMargins(10, 10, 10, 10);
    cardLayout->setSpacing(8);
    // Cards are inserted above this stretch, which takes up the spare height and keeps them at the
    // top of the list.
    cardLayout->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll);
}

// The cards are child widgets and are deleted after this body has run, so no batch may still hold
// a pointer to one by then.
S3TransferView::~S3TransferView()
{
    context->Cancel();
    pool->waitForDone();
}

// May be called while batches run. A batch copies both callbacks once, after planning, so a change
// reaches only batches that have not got that far.
void S3TransferView::SetHasAuthCallback(HasAuthCallback callback)
{
    std::lock_guard lock(callbackMutex);
    hasAuth = std::move(callback);
}

void S3TransferView::SetDownloadedCallback(DownloadedCallback callback)
{
    std::lock_guard lock(callbackMutex);
    downloaded = std::move(callback);
}

Sync::Context::Type S3TransferView::Root() const
{
    std::lock_guard lock(contextMutex);
    return context;
}

bool S3TransferView::Stop(std::chrono::milliseconds wait)
{
    Root()->Cancel();
    // QThreadPool takes -1 as waiting without limit, so any negative wait means that here. Longer
    // waits are capped at INT_MAX to fit its int argument.
    return pool->waitForDone(wait.count() < 0 ? -1 : int(std::min<std::int64_t>(wait.count(), INT_MAX)));
}

void S3TransferView::Clear()
{
    // The batches post to their cards, so they end before the cards go.
    Stop();
    for (S3TransferCard* card : Cards()) {
        cardLayout->removeWidget(card);
        delete card;
    }
    std::lock_guard lock(contextMutex);
    // The old context stays cancelled, so batches added from now on need a new one.
    context = Sync::Context::New();
}

QList<S3TransferCard*> S3TransferView::Cards() const
{
    QList<S3TransferCard*> cards;
    for (int i = 0; i < cardLayout->count(); ++i) {
        // The stretch is a layout item without a widget, so the cast yields null and it is left
        // out.
        if (auto* card = qobject_cast<S3TransferCard*>(cardLayout->itemAt(i)->widget()))
            cards.append(card);
    }
    return cards;
}

S3TransferCard* S3TransferView::AddCard(const QString& title)
{
    auto* card = new S3TransferCard(title, cardLayout->parentWidget());
    // Index 0 puts the newest card on top, so Cards returns them newest first.
    cardLayout->insertWidget(0, card);
    return card;
}

void S3TransferView::Download(const S3::Auth::Type& auth, const QString& bucket, const QString& prefix,
                              const QMap<QString, qint64>& objects, const QString& folder)
{
    if (objects.isEmpty())
        return;
    // The card is named after the last part of the lowest key: "docs/a.txt" gives "a.txt".
    // Skipping empty sections makes a folder marker "docs/" give "docs" and not an empty name.
    const QString first = objects.firstKey().section('/', -1, -1, QString::SectionSkipEmpty);
    S3TransferCard* card = AddCard(S3Views::BatchTitle("下载", first, objects.size()));
    // Made when the batch is queued and not when it starts, so that Stop and Clear also cancel
    // batches that still wait for a thread.
    auto batch = Sync::Context::New(Root());
    QtConcurrent::run(pool.get(), [=, this]() { RunDownload(card, batch, auth, bucket, prefix, objects, folder); });
}

void S3TransferView::Upload(const S3::Auth::Type& auth, const QString& bucket, const QString& prefix,
                            const QString& localFolder, const QStringList& files)
{
    if (files.isEmpty())
        return;
    S3TransferCard* card = AddCard(S3Views::BatchTitle("上传", QFileInfo(files.first()).fileName(), files.size()));
    auto batch = Sync::Context::New(Root());
    QtConcurrent::run(pool.get(), [=, this]() { RunUpload(card, batch, auth, bucket, prefix, localFolder, files); });
}

// Works on a pool thread in two phases: it plans all files and asks the callback for leave, then
// fetches them one by one. The first error ends the batch and is shown on the card; files finished
// before it are kept.
void S3TransferView::RunDownload(S3TransferCard* card, const Sync::Context::Type& batch, const S3::Auth::Type& auth,
                                 const QString& bucket, const QString& prefix, const QMap<QString, qint64>& objects,
                                 const QString& folder)
{
    // Every path is checked before the first byte is written.
    QList<QPair<S3::DownloadObject::Type, qint64>> plan;
    qint64 total = 0;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        if (it.key().endsWith('/'))
            continue; // a folder marker, no file
        auto path = S3Views::DownloadPath(folder, prefix, it.key());
        if (!path) {
            OnCard(card, [card, error = path.error()]() { card->SetFailed(error); });
            return;
        }
        // A negative size counts as 0 so that it cannot pull the total down: sizes 100, -1 and 50
        // give 150. The download object still receives the original value.
        const qint64 size = std::max<qint64>(it.value(), 0);
        plan.append(
            {S3::DownloadObject::New(bucket.toStdString(), it.key().toStdString(), path->toStdString(), it.value()),
             size});
        total += size;
    }
    // Copied under the lock but called outside it, so a slow callback does not hold up the
    // setters. Both run on this pool thread.
    HasAuthCallback check;
    DownloadedCallback report;
    {
        std::lock_guard lock(callbackMutex);
        check = hasAuth;
        report = downloaded;
    }
    if (check) {
        // Asked once for the whole batch, with the sum of the planned sizes. A refusal puts its
        // text on the card before any file is reserved.
        auto allowed = check(total);
        if (!allowed) {
            OnCard(card, [card, error = allowed.error()]() { card->SetFailed(error); });
            return;
        }
    }
    OnCard(card, [card, total]() { card->SetProgress(0, total); });
    qint64 finished = 0;
    for (const auto& [object, size] : plan) {
        if (batch->IsCancelled())
            return;
        // The speed object counts the current file alone, so the size of the files before it is
        // added. With files of 100 and 300 bytes, 60 bytes into the second one the card shows 160
        // of 400.
        auto progress = [card, finished, total](const Sync::Speed::Type& speed) {
            const qint64 done = finished + speed->transferredSize;
            OnCard(card, [card, done, total]() { card->SetProgress(done, total); });
        };
        // Under a free name of its own: a file that stands there, or appears
        // meanwhile, is never written over. Only the file name gets a number.
        auto reserved = FileSystem::ReservedName::Reserve(QString::fromStdString(object->localPath));
        if (!reserved) {
            OnCard(card, [card, error = reserved.error()]() { card->SetFailed(error); });
            return;
        }
        // The download must write to the path that was reserved, which can differ from the planned
        // one.
        object->localPath = (*reserved)->Path().toStdString();
        auto result = S3::Download(batch, auth, object, progress);
        if (!result) {
            // The placeholder goes before the card says the download ended.
            reserved->reset();
            // A cancelled batch ends without a failure on its card, since stopping was asked for.
            if (!batch->IsCancelled())
                OnCard(card, [card, error = QString::fromStdString(result.error())]() { card->SetFailed(error); });
            return;
        }
        finished += size;
        OnCard(card, [card, finished, total]() { card->SetProgress(finished, total); });
        // Reports each finished file by its size on disk, while the progress above counts the size
        // given in the request.
        if (report)
            report(QFileInfo(QString::fromStdString(object->localPath)).size());
    }
    OnCard(card, [card, total]() { card->SetDone(total); });
}

// Uploads the files in order and stops at the first failure or a cancel. Both leave the loop by
// break and not by return, because files already stored still have to be announced at the end.
void S3TransferView::RunUpload(S3TransferCard* card, const Sync::Context::Type& batch, const S3::Auth::Type& auth,
                               const QString& bucket, const QString& prefix, const QString& localFolder,
                               const QStringList& files)
{
    // Measured before the first upload, so the card has a fixed total from the start. QFileInfo
    // gives 0 for a file that does not exist.
    qint64 total = 0;
    for (const QString& file : files)
        total += QFileInfo(file).size();
    OnCard(card, [card, total]() { card->SetProgress(0, total); });
    qint64 finished = 0;
    int stored = 0;
    QString failure;
    for (const QString& file : files) {
        if (batch->IsCancelled())
            break;
        const QString key = S3Views::UploadKey(prefix, localFolder, file);
        auto progress = [card, finished, total](const Sync::Speed::Type& speed) {
            const qint64 done = finished + speed->transferredSize;
            OnCard(card, [card, done, total]() { card->SetProgress(done, total); });
        };
        auto result = S3::Upload(
            batch, auth, S3::UploadObject::New(file.toStdString(), bucket.toStdString(), key.toStdString()), progress);
        if (!result) {
            failure = QString::fromStdString(result.error());
            break;
        }
        ++stored;
        finished += QFileInfo(file).size();
        OnCard(card, [card, finished, total]() { card->SetProgress(finished, total); });
    }
    if (!batch->IsCancelled()) {
        OnCard(card, [card, failure, total]() {
            if (failure.isEmpty())
                card->SetDone(total);
            else
                card->SetFailed(failure);
        });
    }
    // What was stored before a cancel is on the store all the same, and the
    // object list shows it.
    if (stored > 0)
        QMetaObject::invokeMethod(
            this, [this]() { emit SglUploaded(); }, Qt::QueuedConnection);
}
