#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <memory>

#include "Utils/S3/Auth.h"
#include "Utils/Sync/Context.h"
#include "Utils/UtilsExport.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class QThreadPool;
class QToolButton;

// A browser over one bucket below a key prefix, one level at a time: folders
// first, then files. It lists and deletes by itself and asks for uploads and
// downloads through its signals. Storage is called off the GUI thread only,
// and not before UpdateData; destroying the view cancels its work and waits.
class UTILS_EXPORT S3ObjectView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString folderIcon READ FolderIcon WRITE SetFolderIcon)
    Q_PROPERTY(QString fileIcon READ FileIcon WRITE SetFileIcon)

public:
    explicit S3ObjectView(QWidget* parent = nullptr);
    ~S3ObjectView() override;

    // Parent of the view's boxes and pickers (the view itself when unset).
    QPointer<QWidget> mainWidget;

    // Points the view at `prefix` of `bucket` and lists it. The view never
    // goes above `prefix`, nor deletes outside it.
    void UpdateData(const S3::Auth::Type& auth, const QString& bucket, const QString& prefix);
    // Forgets the bucket, the location and the listing shown, and cancels the
    // view's work in flight: nothing of it reaches the view any more, and
    // nothing is asked for until the next UpdateData.
    void Clear();
    // Cancels the view's work and waits for it, at most `wait`; true when
    // none runs any more.
    bool Stop(std::chrono::milliseconds wait);

    QString FolderIcon() const { return folderIcon; }
    void SetFolderIcon(const QString& path);
    QString FileIcon() const { return fileIcon; }
    void SetFileIcon(const QString& path);

    // The key prefix shown now.
    QString Location() const { return location; }
    // The last error, empty when the last step went well.
    QString LastError() const { return lastError; }

public slots:
    void SlotBtnRefresh();

signals:
    // Arguments as S3TransferView::Download and Upload take them.
    void SglNeedDownload(S3::Auth::Type auth, QString bucket, QString prefix, QMap<QString, qint64> objects,
                         QString folder);
    void SglNeedUpload(S3::Auth::Type auth, QString bucket, QString prefix, QString localFolder, QStringList files);
    void SglDeleted();
    // A listing has been shown (or has failed).
    void SglListed();

private:
    struct Entry {
        QString key;
        qint64 size = 0;
        QString modified;
        bool folder = false;
    };
    struct Selection {
        QStringList files;
        QStringList folders;
        QMap<QString, qint64> sizes;
    };

    QWidget* BoxParent();
    void Enter(const QString& prefix);
    void ShowEntries(const QList<Entry>& entries);
    void ShowError(const QString& error);
    void UpdateButtons();
    Selection Selected() const;
    void OnDoubleClick(int row);
    void OnUpload();
    void OnDownload();
    void OnDelete();
    // Runs `work` on the view's pool under a child of the view's context.
    template <class F>
    void Run(F work);

    QString folderIcon;
    QString fileIcon;
    S3::Auth::Type auth;
    QString bucket;
    QString rootPrefix;
    QString location;
    QString lastError;
    // Only the newest listing is shown.
    int listing = 0;
    Sync::Context::Type listingContext;

    Sync::Context::Type context;
    std::unique_ptr<QThreadPool> pool;

    QToolButton* btnUpLevel = nullptr;
    QLineEdit* lePath = nullptr;
    QPushButton* btnErr = nullptr;
    QToolButton* btnRefresh = nullptr;
    QToolButton* btnUploadFile = nullptr;
    QToolButton* btnDownload = nullptr;
    QToolButton* btnDelete = nullptr;
    QTableWidget* tableWidget = nullptr;
};
