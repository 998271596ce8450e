// LocalSettings on real SQLite in the test's private data root.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "Common/constants.h"
#include "Logic/settings.h"
#include "Main/LogCapture.h"

namespace {

// A connection of the test's own to the store's file, for what the store
// does not show (rows, timestamps).
class RawFile {
public:
    // Opens the file under the fixed connection name "raw". Qt replaces an existing connection of
    // the same name, so only one RawFile may exist at a time.
    explicit RawFile(const QString& file)
    {
        database = QSqlDatabase::addDatabase("QSQLITE", "raw");
        database.setDatabaseName(file);
        EXPECT_TRUE(database.open());
    }
    ~RawFile()
    {
        database.close();
        // The member is reset first because Qt expects no QSqlDatabase object to refer to a
        // connection when it is removed.
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase("raw");
    }
    int count(const QString& sql)
    {
        QSqlQuery query(database);
        EXPECT_TRUE(query.exec(sql));
        // -1 stands for no row at all, so a failed query cannot pass for a count of zero.
        return query.next() ? query.value(0).toInt() : -1;
    }
    void exec(const QString& sql)
    {
        QSqlQuery query(database);
        EXPECT_TRUE(query.exec(sql));
    }

private:
    QSqlDatabase database;
};

// Needs a store that no other test has written to, since it ends by expecting an empty table:
// reading a default must not save it.
TEST(LocalSettings, DefaultsWithNoRowWritten)
{
    LocalSettings* store = LocalSettings::instance();
    ASSERT_TRUE(store->isOpen());
    EXPECT_EQ(LocalSettings::instance(), store);
    EXPECT_TRUE(QFileInfo::exists(constants::settingsDbFile()));
    EXPECT_TRUE(store->autoCreateResultDir());
    EXPECT_TRUE(store->autoOpenDir());
    EXPECT_FALSE(store->autoDownload());
    EXPECT_FALSE(store->max3dFactoryClosed());
    EXPECT_FALSE(store->cancelUploadVerify());
    EXPECT_EQ(store->uploadPoolSize(), 3);
    EXPECT_EQ(store->zipFormat(), "zip");
    EXPECT_EQ(store->lastUsePath(), "C:/");
    EXPECT_EQ(store->skin(), 0);
    EXPECT_EQ(store->savePathMode(), 0);
    // A key with neither a row nor a default reads as an empty string.
    EXPECT_EQ(store->value("task_show_mode"), "");
    EXPECT_EQ(store->cacheDir(), QDir::temp().absolutePath());
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    EXPECT_EQ(store->defaultSavePath(), home + "/Ostrick");
    // Asking for the default save path also creates the folder.
    EXPECT_TRUE(QFileInfo(home + "/Ostrick").isDir());
    RawFile raw(constants::settingsDbFile());
    EXPECT_EQ(raw.count("SELECT COUNT(*) FROM basic_settings"), 0);
}

TEST(LocalSettings, StoredTextsAndTheirReadings)
{
    LocalSettings* store = LocalSettings::instance();
    struct Case {
        const char* key;
        const char* stored;
        std::function<bool()> reads;
    };
    // The stored texts do not all point the same way: "1" turns auto_create_result_dir and
    // auto_open_dir off but turns auto_download on. Other texts fall back to the default, so "no"
    // leaves auto_create_result_dir on and "2" leaves auto_download off. A pool size of 0 reads as
    // 3.
    const std::vector<Case> cases = {
        {"auto_create_result_dir", "1", [&] { return !store->autoCreateResultDir(); }},
        {"auto_create_result_dir", "0", [&] { return store->autoCreateResultDir(); }},
        {"auto_create_result_dir", "no", [&] { return store->autoCreateResultDir(); }},
        {"auto_open_dir", "1", [&] { return !store->autoOpenDir(); }},
        {"auto_download", "2", [&] { return !store->autoDownload(); }},
        {"auto_download", "1", [&] { return store->autoDownload(); }},
        {"upload_pool_size", "0", [&] { return store->uploadPoolSize() == 3; }},
        {"upload_pool_size", "5", [&] { return store->uploadPoolSize() == 5; }},
        {"skin", "2", [&] { return store->skin() == 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        ASSERT_TRUE(store->setValue(c.key, c.stored));
        EXPECT_TRUE(c.reads());
    }
    // The setters write the same inverted form: false is stored as "1" and true as "0". A pool
    // size of 0 is replaced before it is stored, so the row holds "3".
    store->setAutoCreateResultDir(false);
    store->setAutoOpenDir(true);
    store->setUploadPoolSize(0);
    EXPECT_EQ(store->value("auto_create_result_dir"), "1");
    EXPECT_EQ(store->value("auto_open_dir"), "0");
    EXPECT_EQ(store->value("upload_pool_size"), "3");
}

TEST(LocalSettings, ADeletedSaveFolderFallsBackToHome)
{
    LocalSettings* store = LocalSettings::instance();
    QTemporaryDir dir;
    const QString gone = dir.filePath("gone");
    store->setDefaultSavePath(gone);
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/Ostrick";
    // Removed beforehand, so that finding the folder afterwards proves the getter made it.
    QDir(fallback).removeRecursively();
    EXPECT_EQ(store->defaultSavePath(), fallback);
    EXPECT_TRUE(QFileInfo(fallback).isDir());
    // The fallback is not saved over the user's choice, which is why the chosen folder is used
    // again as soon as it exists.
    EXPECT_EQ(store->value("default_save_path"), gone);
    QDir().mkpath(gone);
    EXPECT_EQ(store->defaultSavePath(), gone);
}

TEST(LocalSettings, ResultDirNames)
{
    LocalSettings* store = LocalSettings::instance();
    // The name ends in the last six characters of the id, so 0123456789 gives 456789, while a
    // shorter id such as "abcd" is used whole. Characters not allowed in Windows file names become
    // underscores one for one; the nine in the third case give nine.
    EXPECT_EQ(store->resultDirName("0123456789", "a/b.max", "Cam:1"), "[a_b.max-Cam_1-456789]");
    EXPECT_EQ(store->resultDirName("abcd", "s", "c"), "[s-c-abcd]");
    EXPECT_EQ(store->resultDirName("1", "\\/:*?\"<>|", "c"), "[_________-c-1]");
    // With result folders switched off the name is empty, whatever the arguments.
    store->setAutoCreateResultDir(false);
    EXPECT_EQ(store->resultDirName("0123456789", "a", "b"), "");
}

TEST(LocalSettings, SavePathsQuotesAndTheSevenDayTrigger)
{
    LocalSettings* store = LocalSettings::instance();
    RawFile raw(constants::settingsDbFile());
    ASSERT_TRUE(store->setTaskSavePath("task'1\"", "D:/first"));
    // Backdated so that the second save has something to refresh. Had it kept the old timestamp,
    // the count of rows later than '2001' would be 0; the comparison works on text, where
    // '2000-01-01 00:00:00' sorts before '2001'.
    raw.exec("UPDATE task_download_record SET timestamp = '2000-01-01 00:00:00'");
    ASSERT_TRUE(store->setTaskSavePath("task'1\"", "D:/second"));
    EXPECT_EQ(raw.count("SELECT COUNT(*) FROM task_download_record"), 1);
    EXPECT_EQ(raw.count("SELECT COUNT(*) FROM task_download_record WHERE timestamp > '2001'"), 1);
    QString path;
    ASSERT_TRUE(store->taskSavePath("task'1\"", path));
    EXPECT_EQ(path, "D:/second");
    EXPECT_FALSE(store->hasTaskSavePath("unknown"));

    // An old row written by an earlier process goes at the next insert; this
    // process still answers for a task it has read.
    raw.exec("INSERT INTO task_download_record (task_id, save_path) VALUES ('old', 'E:/old')");
    raw.exec("UPDATE task_download_record SET timestamp = '2000-01-01 00:00:00' WHERE task_id = 'old'");
    // This read has to come before the insert below: it is what lets the store still answer for
    // the task once its row is gone.
    ASSERT_TRUE(store->hasTaskSavePath("old"));
    ASSERT_TRUE(store->setTaskSavePath("new", "F:/new"));
    EXPECT_EQ(raw.count("SELECT COUNT(*) FROM task_download_record WHERE task_id = 'old'"), 0);
    EXPECT_TRUE(store->hasTaskSavePath("old"));

    ASSERT_TRUE(store->setValue("key 'with\" quotes", "value ' \""));
    // The doubled quote is SQL's way of writing one quote, so this looks for the key exactly as
    // given.
    EXPECT_EQ(raw.count("SELECT COUNT(*) FROM basic_settings WHERE s_key = 'key ''with\" quotes'"), 1);
    EXPECT_EQ(store->value("key 'with\" quotes"), "value ' \"");
}

TEST(LocalSettings, GuiThreadAndWorkersAtOnce)
{
    LocalSettings* store = LocalSettings::instance();
    TestKit::LogCapture log;
    // Makes sure this thread's connection is open before the baseline is counted; opened later, it
    // would look like one left behind by a worker.
    store->zipFormat();
    const int connections = QSqlDatabase::connectionNames().size();
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([store, w] {
            for (int i = 0; i < 15; ++i) {
                const QString id = QString("w%1-%2").arg(w).arg(i);
                // The ids run from w0-0 to w3-14 and never repeat, so 4 workers with 15 saves each
                // must leave 60 rows. A lost write shows in the final count.
                EXPECT_TRUE(store->setTaskSavePath(id, "/p/" + id));
                EXPECT_TRUE(store->setValue("k" + id, id));
            }
        });
    }
    for (int i = 0; i < 30; ++i) {
        store->setSkin(i % 3);
        store->zipFormat();
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_TRUE(log.Messages(google::GLOG_ERROR).empty());
    // The workers' connections ended with them.
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), connections);
    // Opened only after the connections were counted, as it adds one of its own.
    RawFile raw(constants::settingsDbFile());
    EXPECT_EQ(raw.count("SELECT COUNT(*) FROM task_download_record"), 60);
}

TEST(LocalSettings, AnUnopenableFileLeavesTheProcessRunning)
{
    QTemporaryDir dir;
    // A folder stands where the database file should be, which SQLite cannot open.
    QDir().mkpath(dir.filePath("a_folder"));
    TestKit::LogCapture log;
    LocalSettings store(dir.filePath("a_folder"));
    EXPECT_FALSE(store.isOpen());
    EXPECT_FALSE(log.Messages(google::GLOG_ERROR).empty());
    // Without a database, reads still give the defaults, while writes and path lookups report
    // failure.
    EXPECT_EQ(store.zipFormat(), "zip");
    EXPECT_EQ(store.uploadPoolSize(), 3);
    EXPECT_FALSE(store.setValue("skin", "1"));
    EXPECT_FALSE(store.setTaskSavePath("t", "p"));
    QString path;
    EXPECT_FALSE(store.taskSavePath("t", path));
}

TEST(LocalSettings, BoundValuesNeverReachTheLog)
{
    QTemporaryDir dir;
    LocalSettings store(dir.filePath("settings"));
    ASSERT_TRUE(store.isOpen());
    RawFile raw(dir.filePath("settings"));
    // With its table gone, each later statement on basic_settings fails and takes the error path
    // whose log output is checked.
    raw.exec("DROP TABLE basic_settings");
    TestKit::LogCapture log;
    EXPECT_FALSE(store.setValue("secret-key", "secret-value"));
    EXPECT_EQ(store.value("secret-key"), "");
    ASSERT_FALSE(log.Messages(google::GLOG_ERROR).empty());
    EXPECT_TRUE(log.Contains("SQL Error: INSERT OR REPLACE INTO basic_settings (s_key, s_val) VALUES (?, ?)"));
    // "secret" occurs in both the key and the value, so one search covers both. The logged
    // statement shows its ? placeholders in their place.
    EXPECT_FALSE(log.Contains("secret"));
}

} // namespace
