/*
 * Lets the user browse a bucket one folder level at a time in a table and start uploads, downloads
 * and deletes. Navigation goes through Enter, which sets location and calls SlotBtnRefresh; that
 * lists on a worker thread and posts the entries back, where ShowEntries fills the rows. Uploads
 * and downloads are handed on as signals, while deletes run here. Workers use copies of the
 * members they need and return results by queued calls, so the widgets are touched on the GUI
 * thread alone. Each request gets a context made from the view's own, which Clear, Stop and the
 * destructor cancel.
 */
#include "Utils/S3ObjectView.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "Utils/FilePicker.h"
#include "Utils/MessageBox.h"
#include "Utils/S3.h"
#include "Utils/Settings.h"
#include "Utils/Sync/Speed.h"

namespace {

enum Column { kName, kSize, kModified, kColumns };
// Stored on the name cell of each row, so that navigation and selection work with the full key and
// not with the shortened text on display.
enum Role { kKeyRole = Qt::UserRole, kFolderRole, kSizeRole };

// Listings, folder expansions and deletes that run at once.
constexpr int kWorkers = 2;

QToolButton* OptButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(32);
    return button;
}

// Turns an ISO time stamp into local time: one ending in T03:04:05.000Z reads 11:04:05 at UTC+8. A
// stamp that does not parse, an empty one included, is returned unchanged.
QString LocalTime(const std::string& stamp)
{
    const QString text = QString::fromStdString(stamp);
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? time.toLocalTime().toString("yyyy-MM-dd hh:mm:ss") : text;
}

} // namespace

S3ObjectView::S3ObjectView(QWidget* parent)
    : QWidget(parent)
    , context(Sync::Context::New())
    , pool(std::make_unique<QThreadPool>())
{
    pool->setMaxThreadCount(kWorkers);
    // So the requests may cross threads (queued connections) and be watched.
    qRegisterMetaType<S3::Auth::Type>("S3::Auth::Type");
    qRegisterMetaType<QMap<QString, qint64>>("QMap<QString,qint64>");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* wgtNav = new QWidget(this);
    wgtNav->setObjectName("wgtNav");
    auto* nav = new QHBoxLayout(wgtNav);
    nav->setContentsMargins(0, 0, 0, 0);
    btnUpLevel = OptButton(wgtNav, "btnUpLevel", QString());
    btnUpLevel->setToolTip("上一级");
    btnUpLevel->setFixedWidth(32);
    lePath = new QLineEdit(wgtNav);
    lePath->setObjectName("lePath");
    lePath->setReadOnly(true);
    lePath->setFixedHeight(32);
    btnErr = new QPushButton(wgtNav);
    btnErr->setObjectName("btnErr");
    btnErr->setFlat(true);
    btnErr->setCursor(Qt::PointingHandCursor);
    btnErr->setMaximumWidth(320);
    btnErr->hide();
    nav->addWidget(btnUpLevel);
    nav->addWidget(lePath, 1);
    nav->addWidget(btnErr);
    layout->addWidget(wgtNav);

    auto* wgtOpt = new QWidget(this);
    wgtOpt->setObjectName("wgtOpt");
    auto* opt = new QHBoxLayout(wgtOpt);
    opt->setContentsMargins(0, 0, 0, 0);
    btnRefresh = OptButton(wgtOpt, "btnRefresh", "刷新");
    btnUploadFile = OptButton(wgtOpt, "btnUploadFile", "上传文件");
    btnDownload = OptButton(wgtOpt, "btnDownload", "下载");
    btnDelete = OptButton(wgtOpt, "btnDelete", "删除");
    for (QToolButton* button : {btnRefresh, btnUploadFile, btnDownload, btnDelete})
        opt->addWidget(button);
    opt->addStretch(1);
    layout->addWidget(wgtOpt);

    tableWidget = new QTableWidget(0, kColumns, this);
    tableWidget->setObjectName("tableWidget");
    tableWidget->setHorizontalHeaderLabels({"名称", "大小", "修改时间"});
    tableWidget->verticalHeader()->hide();
    tableWidget->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
    tableWidget->horizontalHeader()->setSectionResizeMode(kSize, QHeaderView::ResizeToContents);
    tableWidget->horizontalHeader()->setSectionResizeMode(kModified, QHeaderView::ResizeToContents);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->setShowGrid(false);
    layout->addWidget(tableWidget, 1);

    // Drops the last folder from the part below the root. With location "a/b/" and an empty root,
    // "a/b" is cut after its last slash and gives "a/". From "a/" lastIndexOf returns -1, so
    // left(0) leads back to the root. UpdateButtons disables the button at the root, where there
    // is nothing to drop.
    connect(btnUpLevel, &QToolButton::clicked, this, [this]() {
        QString relative = location.mid(rootPrefix.size());
        relative.chop(1);
        Enter(rootPrefix + relative.left(relative.lastIndexOf('/') + 1));
    });
    connect(btnRefresh, &QToolButton::clicked, this, &S3ObjectView::SlotBtnRefresh);
    connect(btnUploadFile, &QToolButton::clicked, this, &S3ObjectView::OnUpload);
    connect(btnDownload, &QToolButton::clicked, this, &S3ObjectView::OnDownload);
    connect(btnDelete, &QToolButton::clicked, this, &S3ObjectView::OnDelete);
    connect(btnErr, &QPushButton::clicked, this, [this]() {
        btnErr->hide();
        MessageBox::ShowError(BoxParent(), "错误", lastError);
    });
    connect(tableWidget, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OnDoubleClick(row); });
    connect(tableWidget, &QTableWidget::itemSelectionChanged, this, &S3ObjectView::UpdateButtons);
    // Comes last because it uses the path field, the table and the buttons. There is no auth yet,
    // so this sets the path text and button states, and SlotBtnRefresh returns without listing.
    Enter(QString());
}

// The jobs hold this, so they must have ended before the members go. Calls they have already
// queued to the view are discarded by Qt when the object is destroyed.
S3ObjectView::~S3ObjectView()
{
    context->Cancel();
    pool->waitForDone();
}

void S3ObjectView::UpdateData(const S3::Auth::Type& newAuth, const QString& newBucket, const QString& prefix)
{
    auth = newAuth;
    bucket = newBucket;
    rootPrefix = prefix;
    // The slash makes the prefix match whole folder names: "team" becomes "team/", which "team2/x"
    // does not start with. OnDelete relies on this for its check. An empty prefix stays empty and
    // stands for the top of the bucket.
    if (!rootPrefix.isEmpty() && !rootPrefix.endsWith('/'))
        rootPrefix += '/';
    lastError.clear();
    btnErr->hide();
    // Must follow the assignments above, since the listing it starts copies auth and bucket at
    // once.
    Enter(rootPrefix);
}

// Returns the view to its state without an account and drops whatever is still under way. It does
// not wait for the workers: their results are discarded by the cancel checks and the listing
// number.
void S3ObjectView::Clear()
{
    context->Cancel();
    // Later requests need a context of their own, because the old one stays cancelled.
    context = Sync::Context::New();
    listingContext.reset();
    // A listing result that is already queued for the GUI thread carries the old number and is
    // ignored when it arrives.
    ++listing;
    auth.reset();
    bucket.clear();
    rootPrefix.clear();
    location.clear();
    lastError.clear();
    btnErr->hide();
    lePath->setText("/");
    tableWidget->setRowCount(0);
    UpdateButtons();
}

// Cancels the work and waits for it, blocking the caller; false means jobs were still running when
// the time ran out. The clamp turns a negative wait into 0, because QThreadPool would take -1 as
// waiting forever, and keeps a long one within int. The context is not renewed here; Clear does
// that.
bool S3ObjectView::Stop(std::chrono::milliseconds wait)
{
    context->Cancel();
    return pool->waitForDone(int(std::clamp<std::int64_t>(wait.count(), 0, INT_MAX)));
}

void S3ObjectView::SetFolderIcon(const QString& path)
{
    folderIcon = path;
    // An empty list adds no rows, but ShowEntries still goes over the existing ones and gives them
    // the new icon.
    ShowEntries({});
}

void S3ObjectView::SetFileIcon(const QString& path)
{
    fileIcon = path;
    ShowEntries({});
}

// Queues work on the view's own pool and not on Qt's global one, so Stop and the destructor can
// wait for exactly the jobs of this view.
template <class F>
void S3ObjectView::Run(F work)
{
    QtConcurrent::run(pool.get(), std::move(work));
}

QWidget* S3ObjectView::BoxParent()
{
    return mainWidget ? mainWidget.data() : this;
}

// Opens a folder given by its full key prefix, which is either the root or ends with a slash. The
// path shown is relative to the root: with root "team/", the prefix "team/docs/" appears as
// "/docs/". Old rows go at once, so nobody can act on entries of the previous folder while the new
// listing loads.
void S3ObjectView::Enter(const QString& prefix)
{
    location = prefix;
    lePath->setText("/" + location.mid(rootPrefix.size()));
    tableWidget->setRowCount(0);
    UpdateButtons();
    SlotBtnRefresh();
}

// Lists the current location again. It serves the refresh button, Enter and the end of a delete,
// and does nothing without auth.
void S3ObjectView::SlotBtnRefresh()
{
    if (!auth)
        return;
    // One listing at a time is of use, so the previous one is told to stop and free its pool
    // thread.
    if (listingContext)
        listingContext->Cancel();
    listingContext = Sync::Context::New(context);
    const int id = ++listing;
    // Everything the worker reads is captured by value, since the user may enter another folder or
    // UpdateData may switch the bucket while the request runs.
    Run([this, id, work = listingContext, auth = auth, bucket = bucket.toStdString(), at = location]() {
        // The "/" asks for a single level, with deeper keys folded into folder entries. OnDownload
        // and OnDelete leave it out to get all objects under a folder.
        auto listed = S3::ListObjects(work, auth, bucket, at.toStdString(), "/");
        if (work->IsCancelled())
            return;
        QList<Entry> folders;
        QList<Entry> files;
        QString error;
        // NOLINTNEXTLINE(bugprone-branch-clone): clang 14 cannot read std::expected and sees two empty branches
        if (!listed) {
            error = QString::fromStdString(listed.error());
        } else {
            for (const S3::ObjectInfo& object : *listed) {
                const QString key = QString::fromStdString(object.key);
                if (key == at)
                    continue; // the folder's own marker
                Entry entry{key, object.size, LocalTime(object.lastModified), object.isPrefix};
                (object.isPrefix ? folders : files).append(entry);
            }
        }
        // Folders and files were collected apart so that folders come first; within each group the
        // order of the listing is kept.
        QMetaObject::invokeMethod(
            this,
            [this, id, entries = folders + files, error]() {
                // Cancelling cannot recall a call that is already queued, so the number is
                // compared here on the GUI thread, where it is also changed. Only the newest
                // listing may fill the table.
                if (id != listing)
                    return;
                tableWidget->setRowCount(0);
                if (error.isEmpty())
                    ShowEntries(entries);
                else
                    ShowError(error);
                // Sent after a failed listing as well as a good one, but not for one that was
                // cancelled or overtaken.
                emit SglListed();
            },
            Qt::QueuedConnection);
    });
}

// Appends rows to those already there, so a caller that wants to replace them clears the table
// first.
void S3ObjectView::ShowEntries(const QList<Entry>& entries)
{
    for (const Entry& entry : entries) {
        const int row = tableWidget->rowCount();
        tableWidget->insertRow(row);
        // The key is cut down to its last part: at location "a/", the key "a/b/" leaves "b/" and,
        // as a folder, loses its slash to show "b", while "a/c.txt" shows "c.txt".
        QString name = entry.key.mid(location.size());
        if (entry.folder)
            name.chop(1);
        auto* item = new QTableWidgetItem(name);
        item->setData(kKeyRole, entry.key);
        item->setData(kFolderRole, entry.folder);
        item->setData(kSizeRole, entry.size);
        item->setToolTip(name);
        tableWidget->setItem(row, kName, item);
        tableWidget->setItem(row, kSize,
                             new QTableWidgetItem(entry.folder ? QString() : Sync::Speed::FormatSize(entry.size)));
        tableWidget->setItem(row, kModified, new QTableWidgetItem(entry.modified));
    }
    // Icons follow the style sheet's properties, which may come after rows.
    for (int row = 0; row < tableWidget->rowCount(); ++row) {
        QTableWidgetItem* item = tableWidget->item(row, kName);
        item->setIcon(QIcon(item->data(kFolderRole).toBool() ? folderIcon : fileIcon));
    }
    UpdateButtons();
}

void S3ObjectView::ShowError(const QString& error)
{
    lastError = error;
    // The button shows a shortened text of at most 304 pixels, while lastError keeps the whole
    // message for the box opened by a click.
    btnErr->setText(fontMetrics().elidedText(error, Qt::ElideRight, btnErr->maximumWidth() - 16));
    btnErr->setToolTip(error);
    btnErr->show();
}

// Derives all button states from auth, selection and location, so it has to run after a change to
// any of these.
void S3ObjectView::UpdateButtons()
{
    const bool ready = auth != nullptr;
    const bool selected = ready && !tableWidget->selectedItems().isEmpty();
    btnUpLevel->setEnabled(location != rootPrefix);
    btnRefresh->setEnabled(ready);
    btnUploadFile->setEnabled(ready);
    btnDownload->setEnabled(selected);
    btnDelete->setEnabled(selected);
}

S3ObjectView::Selection S3ObjectView::Selected() const
{
    Selection selection;
    // Going over rows gives each selected entry once and in table order, where selectedItems would
    // return one item per cell.
    for (int row = 0; row < tableWidget->rowCount(); ++row) {
        QTableWidgetItem* item = tableWidget->item(row, kName);
        if (!item || !tableWidget->selectionModel()->isRowSelected(row, QModelIndex()))
            continue;
        const QString key = item->data(kKeyRole).toString();
        if (item->data(kFolderRole).toBool()) {
            selection.folders.append(key);
        } else {
            selection.files.append(key);
            // Folders have no size of their own here; OnDownload learns the sizes of their objects
            // by listing them.
            selection.sizes.insert(key, item->data(kSizeRole).toLongLong());
        }
    }
    return selection;
}

void S3ObjectView::OnDoubleClick(int row)
{
    QTableWidgetItem* item = tableWidget->item(row, kName);
    if (item && item->data(kFolderRole).toBool())
        Enter(item->data(kKeyRole).toString());
}

void S3ObjectView::OnUpload()
{
    if (!auth)
        return;
    const QStringList files =
        FilePicker::GetOpenFileNames(BoxParent(), "选择要上传的文件", Settings::Instance()->GetLastUsedPath());
    if (files.isEmpty())
        return;
    // The folder of the first file is remembered for the next dialog and also sent along as the
    // local base of the upload.
    const QString folder = QFileInfo(files.first()).absolutePath();
    Settings::Instance()->SetLastUsedPath(folder);
    emit SglNeedUpload(auth, bucket, location, folder, files);
}

// Asks for a target folder, expands the selected folders on a worker and then emits
// SglNeedDownload; the transfer itself is left to the receiver.
void S3ObjectView::OnDownload()
{
    const Selection selection = Selected();
    if (!auth || (selection.files.isEmpty() && selection.folders.isEmpty()))
        return;
    const QString folder =
        FilePicker::GetExistingDirectory(BoxParent(), "选择保存到的文件夹", Settings::Instance()->GetLastUsedPath());
    if (folder.isEmpty())
        return;
    Settings::Instance()->SetLastUsedPath(folder);
    // A selected folder stands for every object under it, listed off the GUI thread.
    Run([this, selection, folder, work = Sync::Context::New(context), auth = auth, bucket = bucket, at = location]() {
        QMap<QString, qint64> objects = selection.sizes;
        QString error;
        for (const QString& prefix : selection.folders) {
            auto listed = S3::ListObjects(work, auth, bucket.toStdString(), prefix.toStdString());
            if (!listed) {
                error = QString::fromStdString(listed.error());
                // One failed folder ends the whole request: the error is shown and no download is
                // requested, not even for files that were selected directly.
                break;
            }
            for (const S3::ObjectInfo& object : *listed) {
                const QString key = QString::fromStdString(object.key);
                // Keys ending in a slash are folder markers without a file to fetch. If a folder
                // holds nothing else, objects stays empty and no signal is sent.
                if (!key.endsWith('/'))
                    objects.insert(key, object.size);
            }
        }
        if (work->IsCancelled())
            return;
        QMetaObject::invokeMethod(
            this,
            [=, this]() {
                // Cleared meanwhile: the request belongs to what went.
                if (work->IsCancelled())
                    return;
                if (!error.isEmpty())
                    ShowError(error);
                else if (!objects.isEmpty())
                    emit SglNeedDownload(auth, bucket, at, objects, folder);
            },
            Qt::QueuedConnection);
    });
}

// Deletes the selected files and everything under the selected folders after the user confirms.
// The number in the question counts selected rows, not the objects inside the folders.
void S3ObjectView::OnDelete()
{
    const Selection selection = Selected();
    const int count = selection.files.size() + selection.folders.size();
    if (!auth || count == 0)
        return;
    if (!MessageBox::ShowQuestion(
            BoxParent(), "删除",
            QString("确定删除选中的 %1 项吗？文件夹将连同其中的文件一起删除，且无法恢复。").arg(count), "删除"))
        return;
    Run([this, selection, root = rootPrefix, work = Sync::Context::New(context), auth = auth,
         bucket = bucket.toStdString()]() {
        QStringList keys = selection.files;
        QString error;
        for (const QString& prefix : selection.folders) {
            auto listed = S3::ListObjects(work, auth, bucket, prefix.toStdString());
            if (!listed) {
                error = QString::fromStdString(listed.error());
                break;
            }
            for (const S3::ObjectInfo& object : *listed)
                keys.append(QString::fromStdString(object.key));
        }
        int deleted = 0;
        for (const QString& key : keys) {
            // An error from the folder listings is already set here, so the loop ends on its first
            // turn and nothing is deleted. An error from DeleteObject likewise stops the keys that
            // remain.
            if (!error.isEmpty() || work->IsCancelled())
                break;
            // Nothing outside the view's own prefix is ever deleted.
            if (!key.startsWith(root) || key.size() == root.size())
                continue;
            auto removed = S3::DeleteObject(work, auth, bucket, key.toStdString());
            if (!removed)
                error = QString::fromStdString(removed.error());
            else
                ++deleted;
        }
        if (work->IsCancelled())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, work, error, deleted]() {
                if (work->IsCancelled())
                    return;
                if (!error.isEmpty())
                    ShowError(error);
                // A failed run may still have removed objects. If the third of five keys fails,
                // deleted is 2, so the error is shown, the signal is sent and the refresh lists
                // what is left.
                if (deleted > 0)
                    emit SglDeleted();
                SlotBtnRefresh();
            },
            Qt::QueuedConnection);
    });
}
