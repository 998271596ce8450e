/*
 * Keeps settings and task save paths in an SQLite file, with a memory cache in front of each. A
 * typed getter calls value(), which looks in the cache, then queries through the calling thread's
 * connection; a write goes to the database first and to the cache only when that succeeded. The
 * constructor runs open(), which creates the schema; if it fails, connection() returns an empty
 * name and every database access gives up early. Public operations take the mutex and connection()
 * does not, because the mutex is not recursive: a method holding it must not call value() or
 * setValue().
 */
#include "Logic/settings.h"

#include <atomic>
#include <map>

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QStandardPaths>
#include <glog/logging.h>

#include "Common/constants.h"
#include "Common/fileutil.h"
#include "Common/zipper.h"
#include "Logic/cache_dir_rule.h"

namespace {

const QString kDriver = QStringLiteral("QSQLITE");

// The schema, each statement on its own; created when missing, never altered.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS login_account_record (number TEXT PRIMARY KEY, passwd TEXT, "
    "remember INTEGER, deleted INTEGER DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS unique_index ON login_account_record(number)",
    "CREATE TABLE IF NOT EXISTS basic_settings (s_key TEXT PRIMARY KEY, s_val TEXT)",
    "CREATE INDEX IF NOT EXISTS basic_settings_key_index ON basic_settings(s_key)",
    "CREATE TABLE IF NOT EXISTS task_download_record (task_id TEXT PRIMARY KEY, save_path TEXT, "
    "timestamp DATETIME DEFAULT (DATETIME('now', 'localtime')))",
    "CREATE INDEX IF NOT EXISTS task_download_record_id_index ON task_download_record(task_id)",
    "CREATE TRIGGER IF NOT EXISTS delete_old_data_trigger AFTER INSERT ON task_download_record "
    "FOR EACH ROW BEGIN DELETE FROM task_download_record "
    "WHERE timestamp < DATETIME('now', 'localtime', '-7 day'); END",
};

const QString kSelectValue = QStringLiteral("SELECT s_val FROM basic_settings WHERE s_key = ?");
const QString kWriteValue = QStringLiteral("INSERT OR REPLACE INTO basic_settings (s_key, s_val) VALUES (?, ?)");
// REPLACE deletes the old row and inserts a new one, so the timestamp takes its default again.
// Saving a path for a known task therefore restarts its seven days before the trigger deletes it.
const QString kWriteSavePath =
    QStringLiteral("INSERT OR REPLACE INTO task_download_record (task_id, save_path) VALUES (?, ?)");
const QString kSelectSavePath = QStringLiteral("SELECT save_path FROM task_download_record WHERE task_id = ?");

void logSqlError(const QString& statement, const QString& error)
{
    // The statement with its placeholders only: values never reach the log.
    LOG(ERROR) << "SQL Error: " << statement.toStdString() << " " << error.toStdString();
}

std::atomic<int> storeCount{0};

// Connections of this thread, by store. A worker thread's connections close
// when it ends, so threads that come and go leave no open files behind; the
// application thread's stay until the process ends.
struct ThreadConnections {
    // The store's address serves only as a key and is not dereferenced, so a thread can hold one
    // connection for each store.
    std::map<const void*, QString> names;
    bool closeAtExit = false;
    ~ThreadConnections()
    {
        if (!closeAtExit)
            return;
        for (const auto& [store, name] : names) {
            // The temporary handle is gone at the end of this statement. removeDatabase() needs
            // that, since Qt warns about a connection still in use while a handle exists.
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
};
thread_local ThreadConnections threadConnections;
std::atomic<int> connectionCount{0};

// For switches that are off by default: "1" is on, while "", "0", "2" and "true" are off.
bool readsOn(const QString& text)
{
    bool numeric = false;
    return text.toInt(&numeric, 10) == 1 && numeric;
}

// For switches that are on by default: "", "0" and text that is no number are on, while "1" or
// another non-zero number is off.
bool invertedOn(const QString& text)
{
    bool numeric = false;
    const int number = text.toInt(&numeric, 10);
    return !numeric || number == 0;
}

} // namespace

LocalSettings* LocalSettings::instance()
{
    // The initialiser runs once even when several threads arrive together, and it must not call
    // instance() itself. The store is never deleted, so the pointer captured for Zipper stays
    // valid.
    static LocalSettings* store = [] {
        auto* made = new LocalSettings(constants::settingsDbFile());
        // 7-Zip sits below the store: it asks the switch through this.
        Zipper::setVerifyCancelled([made] { return made->cancelUploadVerify(); });
        return made;
    }();
    return store;
}

LocalSettings::LocalSettings(const QString& file)
    : file(file)
{
    const int number = storeCount++;
    connectionPrefix = number == 0 ? QStringLiteral("osk") : QStringLiteral("osk%1").arg(number);
    open();
}

void LocalSettings::open()
{
    QMutexLocker lock(&mutex);
    if (!QSqlDatabase::drivers().contains(kDriver)) {
        LOG(ERROR) << "SQLITE驱动不存在 " << QSqlDatabase::drivers().join(' ').toStdString();
        return;
    }
    // SQLite creates a missing file but not the folder it lies in.
    fileutil::mkpath(fileutil::dirPath(file));
    // Set before the schema exists because connection() returns an empty name while this is false.
    // Each failure below sets it back.
    opened = true;
    const QString name = connection();
    if (name.isEmpty()) {
        opened = false;
        return;
    }
    QSqlDatabase database = QSqlDatabase::database(name, false);
    // The first failing statement closes the store to later calls, though tables already created
    // stay in the file. IF NOT EXISTS lets every start run the whole list again.
    for (const char* statement : kSchema) {
        QSqlQuery query(database);
        if (!query.exec(QString::fromLatin1(statement))) {
            logSqlError(QString::fromLatin1(statement), query.lastError().text());
            opened = false;
            return;
        }
    }
}

QString LocalSettings::connection()
{
    if (!opened)
        return {};
    auto found = threadConnections.names.find(this);
    if (found != threadConnections.names.end())
        return found->second;
    // The first thread's connection is "osk"; later threads get their own.
    const int number = connectionCount++;
    // The counter is shared by all stores and never goes down, so no name comes back after its
    // thread has ended. The first connection is "osk" and a second thread gets "osk_1"; a second
    // store opening next would use "osk1_2".
    const QString name = number == 0 ? connectionPrefix : QStringLiteral("%1_%2").arg(connectionPrefix).arg(number);
    QSqlDatabase database = QSqlDatabase::addDatabase(kDriver, name);
    database.setDatabaseName(file);
    if (!database.open()) {
        LOG(ERROR) << "配置文件打开失败 " << file.toStdString() << " " << database.lastError().text().toStdString();
        // Assigning an empty handle releases the connection so that it can be removed. The failure
        // is not remembered: the thread's next call tries again under a new name.
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return {};
    }
    threadConnections.names[this] = name;
    const QCoreApplication* application = QCoreApplication::instance();
    // Without an application object the main thread cannot be told from a worker, so the
    // connection is then left open.
    threadConnections.closeAtExit = application && QThread::currentThread() != application->thread();
    return name;
}

QString LocalSettings::value(const QString& key)
{
    QMutexLocker lock(&mutex);
    const auto cached = valueCache.constFind(key);
    // A cached value is returned without asking the database, so a change made to the file by
    // another process goes unnoticed once the key has been read.
    if (cached != valueCache.constEnd())
        return *cached;
    const QString name = connection();
    if (name.isEmpty())
        return {};
    QSqlQuery query(QSqlDatabase::database(name, false));
    query.prepare(kSelectValue);
    query.addBindValue(key);
    if (!query.exec()) {
        logSqlError(kSelectValue, query.lastError().databaseText());
        return {};
    }
    // A missing key is not cached, so it is looked up again on each read until someone stores it.
    if (!query.next())
        return {};
    const QString text = query.value(0).toString();
    valueCache.insert(key, text);
    return text;
}

bool LocalSettings::setValue(const QString& key, const QString& value)
{
    QMutexLocker lock(&mutex);
    const QString name = connection();
    if (name.isEmpty())
        return false;
    QSqlQuery query(QSqlDatabase::database(name, false));
    query.prepare(kWriteValue);
    query.addBindValue(key);
    query.addBindValue(value);
    if (!query.exec()) {
        logSqlError(kWriteValue, query.lastError().text());
        return false;
    }
    // Only after the write has succeeded; after a failed one, readers keep getting the old value.
    valueCache.insert(key, value);
    return true;
}

int LocalSettings::intValue(const QString& key)
{
    bool numeric = false;
    // Missing text, text that is no number and a number too large for int all end as 0.
    const int number = value(key).toInt(&numeric, 10);
    return numeric ? number : 0;
}

bool LocalSettings::autoCreateResultDir()
{
    return invertedOn(value("auto_create_result_dir"));
}

void LocalSettings::setAutoCreateResultDir(bool on)
{
    setValue("auto_create_result_dir", on ? "0" : "1");
}

bool LocalSettings::autoDownload()
{
    return readsOn(value("auto_download"));
}

void LocalSettings::setAutoDownload(bool on)
{
    setValue("auto_download", on ? "1" : "0");
}

bool LocalSettings::autoOpenDir()
{
    return invertedOn(value("auto_open_dir"));
}

void LocalSettings::setAutoOpenDir(bool on)
{
    setValue("auto_open_dir", on ? "0" : "1");
}

QString LocalSettings::cacheDir()
{
    // A refused folder (one stored before the rule, or by hand) would let
    // command 2 upload and remove the whole of it: it reads as empty.
    const QString folder = value("cache_dir");
    return folder.isEmpty() || !cacheDirRule::check(folder) ? QDir::temp().absolutePath() : folder;
}

void LocalSettings::setCacheDir(const QString& folder)
{
    // Stored without a check: cacheDir() applies the rule on every read, so a refused folder stays
    // in the table but is not returned.
    setValue("cache_dir", folder);
}

QString LocalSettings::defaultSavePath()
{
    const QString folder = value("default_save_path");
    // The stored folder is not overwritten when it is missing, so it is used again as soon as it
    // is back, for example on a drive that was unplugged.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    const QString fallback =
        fileutil::joinPath({QStandardPaths::writableLocation(QStandardPaths::HomeLocation), "Ostrick"});
    fileutil::mkpath(fallback);
    return fallback;
}

void LocalSettings::setDefaultSavePath(const QString& folder)
{
    setValue("default_save_path", folder);
}

QString LocalSettings::missingSavePath()
{
    const QString folder = value("default_save_path");
    // An empty setting is not reported: nothing was chosen, so nothing is missing.
    return !folder.isEmpty() && !QFileInfo(folder).isDir() ? folder : QString();
}

QString LocalSettings::lastUsePath()
{
    const QString folder = value("last_use_path");
    return folder.isEmpty() ? QStringLiteral("C:/") : folder;
}

void LocalSettings::setLastUsePath(const QString& folder)
{
    setValue("last_use_path", folder);
}

bool LocalSettings::max3dFactoryClosed()
{
    return readsOn(value("max_3d_factory_closed"));
}

void LocalSettings::setMax3dFactoryClosed(bool closed)
{
    setValue("max_3d_factory_closed", closed ? "1" : "0");
}

int LocalSettings::savePathMode()
{
    return intValue("save_path_mode");
}

void LocalSettings::setSavePathMode(int mode)
{
    setValue("save_path_mode", QString::number(mode));
}

int LocalSettings::skin()
{
    return intValue("skin");
}

void LocalSettings::setSkin(int skin)
{
    setValue("skin", QString::number(skin));
}

int LocalSettings::uploadPoolSize()
{
    const int size = intValue("upload_pool_size");
    // 0 stands for a missing or unreadable value as well as a stored 0.
    return size == 0 ? 3 : size;
}

void LocalSettings::setUploadPoolSize(int size)
{
    setValue("upload_pool_size", QString::number(size == 0 ? 3 : size));
}

bool LocalSettings::cancelUploadVerify()
{
    return readsOn(value("cancel_upload_verify"));
}

void LocalSettings::setCancelUploadVerify(bool on)
{
    setValue("cancel_upload_verify", on ? "1" : "0");
}

QString LocalSettings::zipFormat()
{
    const QString format = value("zip_format");
    return format.isEmpty() ? QStringLiteral("zip") : format;
}

void LocalSettings::setZipFormat(const QString& format)
{
    setValue("zip_format", format);
}

QString LocalSettings::resultDirName(const QString& taskId, const QString& sceneName, const QString& cameraName)
{
    if (!autoCreateResultDir())
        return {};
    // Task "1234567890" with scene "a:b" and camera "cam/1" starts as "[a:b-cam/1-567890]" and
    // leaves the loop below as "[a_b-cam_1-567890]". An id shorter than six characters is used
    // whole.
    QString name = "[" + sceneName + "-" + cameraName + "-" + taskId.right(6) + "]";
    // Windows does not allow these in a file name, and a slash left in a name would split it into
    // nested folders.
    for (const QChar c :
         {QChar('\\'), QChar('/'), QChar(':'), QChar('*'), QChar('?'), QChar('"'), QChar('<'), QChar('>'), QChar('|')})
        name.replace(c, QChar('_'));
    return name;
}

bool LocalSettings::setTaskSavePath(const QString& taskId, const QString& savePath)
{
    QMutexLocker lock(&mutex);
    const QString name = connection();
    if (name.isEmpty())
        return false;
    QSqlQuery query(QSqlDatabase::database(name, false));
    query.prepare(kWriteSavePath);
    query.addBindValue(taskId);
    query.addBindValue(savePath);
    if (!query.exec()) {
        logSqlError(kWriteSavePath, query.lastError().text());
        return false;
    }
    savePathCache.insert(taskId, savePath);
    return true;
}

bool LocalSettings::taskSavePath(const QString& taskId, QString& savePath)
{
    QMutexLocker lock(&mutex);
    const auto cached = savePathCache.constFind(taskId);
    if (cached != savePathCache.constEnd()) {
        // The output is written only when true is returned; on each failure the caller's string
        // keeps its old content.
        savePath = *cached;
        return true;
    }
    const QString name = connection();
    if (name.isEmpty())
        return false;
    QSqlQuery query(QSqlDatabase::database(name, false));
    query.prepare(kSelectSavePath);
    query.addBindValue(taskId);
    if (!query.exec()) {
        logSqlError(kSelectSavePath, query.lastError().text());
        return false;
    }
    if (!query.next())
        return false;
    savePath = query.value(0).toString();
    // The trigger deletes rows in the table, not here, so a path read or saved in this run is
    // still found after its row has expired.
    savePathCache.insert(taskId, savePath);
    return true;
}

bool LocalSettings::hasTaskSavePath(const QString& taskId)
{
    QString scratch;
    // Tells whether a record exists, not whether the folder does: an empty stored path also gives
    // true. The lookup fills the cache for a later taskSavePath().
    return taskSavePath(taskId, scratch);
}
