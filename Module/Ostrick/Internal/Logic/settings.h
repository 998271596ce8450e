#pragma once
// The module's local store on SQLite: the basic settings as key and text
// pairs (with typed accessors and their defaults), the record of where each
// task's results were unpacked, and the remembered-accounts table. Reached
// from the GUI thread and the queue workers at once; one mutex covers every
// operation, and each thread uses a connection of its own (Qt's rule). A
// store that could not be opened answers defaults and failures.
#include <QMap>
#include <QMutex>
#include <QString>

class LocalSettings {
public:
    // The one store of the process, on "C:/ProgramData/OSK/settings" under
    // the data root; built and opened on the first call.
    static LocalSettings* instance();

    // A store on `file` (tests use it for files of their own).
    explicit LocalSettings(const QString& file);
    LocalSettings(const LocalSettings&) = delete;
    LocalSettings& operator=(const LocalSettings&) = delete;

    // Whether open() succeeded.
    bool isOpen() const { return opened; }

    QString value(const QString& key);
    bool setValue(const QString& key, const QString& value);

    // Stored inverted ("0" on), so a missing key reads as on.
    bool autoCreateResultDir();
    void setAutoCreateResultDir(bool on);
    bool autoDownload();
    void setAutoDownload(bool on);
    bool autoOpenDir();
    void setAutoOpenDir(bool on);
    // Empty, or a folder the cache rule refuses (cacheDirRule::check): the
    // system temporary folder.
    QString cacheDir();
    void setCacheDir(const QString& folder);
    // Empty or missing: "<home>/Ostrick", created on each such read.
    QString defaultSavePath();
    void setDefaultSavePath(const QString& folder);
    // The stored download folder when it is gone, so that defaultSavePath
    // falls back; else empty.
    QString missingSavePath();
    QString lastUsePath();
    void setLastUsePath(const QString& folder);
    bool max3dFactoryClosed();
    void setMax3dFactoryClosed(bool closed);
    int savePathMode();
    void setSavePathMode(int mode);
    int skin();
    void setSkin(int skin);
    // 0 reads and is stored as 3.
    int uploadPoolSize();
    void setUploadPoolSize(int size);
    bool cancelUploadVerify();
    void setCancelUploadVerify(bool on);
    // Empty: "zip".
    QString zipFormat();
    void setZipFormat(const QString& format);

    // "[scene-camera-<last 6 of id>]" with \ / : * ? " < > | as "_"; "" when
    // result sub-folders are off.
    QString resultDirName(const QString& taskId, const QString& sceneName, const QString& cameraName);

    bool setTaskSavePath(const QString& taskId, const QString& savePath);
    bool taskSavePath(const QString& taskId, QString& savePath);
    bool hasTaskSavePath(const QString& taskId);

private:
    void open();
    // This thread's connection name, opened on first use; empty when none.
    QString connection();
    int intValue(const QString& key);

    QString file;
    QString connectionPrefix;
    bool opened = false;
    QMap<QString, QString> valueCache;
    QMap<QString, QString> savePathCache;
    QMutex mutex;
};
