// The download hub: its settings, the result-folder rule, the open-folder
// action and its progress and speed records.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <Platform/Paths.h>
#include <Utils/MessageBoxSink.h>
#include <Utils/Settings.h>

#include "Download/DataStub.h"
#include "DownloadTestKit.h"

namespace {

using Download::DataStub;

// Checks the shared download hub against the settings store, the file system and its own signals.
// Settings decide which folder a task's results go to, and the folder name built from camera and
// task id becomes the last part of that path, which the open-folder action then uses. Progress and
// speed records are kept by id and announced by signal, both to direct listeners and across
// threads. Hub and settings outlive a single test, so the table-driven tests write the settings
// they depend on before each read.
QString Home()
{
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}

// One stored text and what a getter makes of it. The getter is wrapped in a function returning
// text, so flags, numbers and paths fit in one table.
struct SettingCase {
    QString group; // "app" stands for the application name
    QString key;
    QString stored; // "<unset>" leaves the key unset
    std::function<QString(DataStub*)> read;
    QString expected;
};

QString Flag(bool on)
{
    return on ? "true" : "false";
}

TEST(DataStub, SettingsReadTheirDefaultsAndStoredForms)
{
    // The flags use two encodings. The "Vendrel" ones are on only for "1", so "true" reads as off;
    // EnabledSyncDownload is on when unset, and otherwise only for the exact lower-case "true". A
    // concurrency that is unset, zero or not a number falls back to 3.
    const QList<SettingCase> cases = {
        {"Vendrel", "IsFixedSaveDir", "<unset>", [](DataStub* h) { return Flag(h->IsFixedSaveDir()); }, "false"},
        {"Vendrel", "IsFixedSaveDir", "1", [](DataStub* h) { return Flag(h->IsFixedSaveDir()); }, "true"},
        {"Vendrel", "IsFixedSaveDir", "true", [](DataStub* h) { return Flag(h->IsFixedSaveDir()); }, "false"},
        {"Vendrel", "NotCreateExtraDir", "<unset>", [](DataStub* h) { return Flag(h->IsNotCreateExtraDir()); },
         "false"},
        {"Vendrel", "NotCreateExtraDir", "1", [](DataStub* h) { return Flag(h->IsNotCreateExtraDir()); }, "true"},
        {"Vendrel", "FixedSaveDir", "<unset>", [](DataStub* h) { return h->GetFixedSaveDir(); }, Home() + "/Vendrel"},
        {"Vendrel", "FixedSaveDir", "/data/out", [](DataStub* h) { return h->GetFixedSaveDir(); }, "/data/out"},
        {"app", "EnabledSyncDownload", "<unset>", [](DataStub* h) { return Flag(h->IsEnabledSyncDownload()); }, "true"},
        {"app", "EnabledSyncDownload", "true", [](DataStub* h) { return Flag(h->IsEnabledSyncDownload()); }, "true"},
        {"app", "EnabledSyncDownload", "TRUE", [](DataStub* h) { return Flag(h->IsEnabledSyncDownload()); }, "false"},
        {"app", "EnabledSyncDownload", "false", [](DataStub* h) { return Flag(h->IsEnabledSyncDownload()); }, "false"},
        {"app", "SyncDownloadConcurrency", "<unset>",
         [](DataStub* h) { return QString::number(h->GetSyncDownloadConcurrency()); }, "3"},
        {"app", "SyncDownloadConcurrency", "0",
         [](DataStub* h) { return QString::number(h->GetSyncDownloadConcurrency()); }, "3"},
        {"app", "SyncDownloadConcurrency", "many",
         [](DataStub* h) { return QString::number(h->GetSyncDownloadConcurrency()); }, "3"},
        {"app", "SyncDownloadConcurrency", "10",
         [](DataStub* h) { return QString::number(h->GetSyncDownloadConcurrency()); }, "10"},
    };
    DataStub* hub = DataStub::Instance();
    for (const SettingCase& c : cases) {
        const QString group = c.group == "app" ? QCoreApplication::applicationName() : c.group;
        // An unset key is imitated by storing an empty string, which has to give the default.
        // Writing before every read also keeps a row independent of the one before it.
        Settings::Instance()->Set(group, c.key, c.stored == "<unset>" ? QString() : c.stored);
        EXPECT_EQ(c.read(hub), c.expected) << c.key.toStdString() << " = " << c.stored.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Home() + "/Vendrel")) << "the default is never created by reading it";
}

TEST(DataStub, SettersStoreTheirFormsAndAnnounceTheTwoDownloadSettings)
{
    DataStub* hub = DataStub::Instance();
    QList<bool> enabled;
    int concurrencyChanges = 0;
    // Declared after the variables the lambdas capture, so it is destroyed first and no connection
    // can outlive them.
    QObject receiver;
    QObject::connect(hub, &DataStub::SglEnabledSyncDownload, &receiver, [&](bool on) { enabled.append(on); });
    QObject::connect(hub, &DataStub::SglSyncDonloadConcurrencyChanged, &receiver, [&] { ++concurrencyChanges; });
    const QString app = QCoreApplication::applicationName();

    // The folder is stored exactly as given, backslashes included; no mapping to a local path
    // happens at this point.
    hub->SetFixedSaveDir("D:\\Render");
    hub->SetIsFixedSaveDir(true);
    hub->SetNotCreateExtraDir(false);
    hub->SetEnabledSyncDownload(false);
    hub->SetSyncDownloadConcurrency(20);

    EXPECT_EQ(Settings::Instance()->Get("Vendrel", "FixedSaveDir"), "D:\\Render");
    EXPECT_EQ(Settings::Instance()->Get("Vendrel", "IsFixedSaveDir"), "1");
    EXPECT_EQ(Settings::Instance()->Get("Vendrel", "NotCreateExtraDir"), "0");
    EXPECT_EQ(Settings::Instance()->Get(app, "EnabledSyncDownload"), "false");
    EXPECT_EQ(Settings::Instance()->Get(app, "SyncDownloadConcurrency"), "20");
    // Comparing the whole list checks both that the signal came once and that it carried the new
    // value.
    EXPECT_EQ(enabled, QList<bool>{false});
    EXPECT_EQ(concurrencyChanges, 1);
}

TEST(DataStub, TaskDirNameReplacesForbiddenCharactersAndKeepsShortIds)
{
    struct Case {
        std::string id;
        std::string camera;
        QString expected;
    };
    const QList<Case> cases = {
        {"task-3f9a2c81", "Cam:01", "Cam_01(f9a2c81)"},
        {"abc", "a\\b/c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j(abc)"},
        {"x/y:1", "cam", "cam(x_y_1)"},
        {"1234567", "", "(1234567)"},
        {"id", "镜头 1", "镜头 1(id)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataStub::Instance()->GetTaskDirName(c.id, c.camera), c.expected) << c.id;
}

// One combination of the three folder settings with a task's own save folder, and the path that
// must come out.
struct SaveDirCase {
    const char* name;
    QString fixed; // "<unset>", or the stored fixed folder
    bool isFixed;
    bool notCreateExtraDir;
    std::string saveDir;
    QString expected; // "<base>" stands for the test's folder, "<home>" for the home folder
};

TEST(DataStub, SaveDirFollowsTheFixedFolderOrTheTasksOwn)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString b = base.path();
    // A regular file where a parent folder would be needed, so that creating "file/fixed" below it
    // has to fail.
    QFile blocker(b + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Drive letters map to upper-case folders below this root: "d:/results" becomes drives +
    // "/D/results".
    const QString drives = Platform::Paths::DataRoot() + "/drives";
    const std::string sb = b.toStdString();
    // The fixed folder wins only if it is switched on, absolute and can be created; otherwise the
    // task's own folder is used. That one must be absolute or carry a drive letter, so empty,
    // relative and network paths give an empty result, even when a sub-folder was wanted. Trailing
    // slashes are dropped before the sub-folder is added, so "/out//" still gives
    // "/out/Cam(1234567)".
    const QList<SaveDirCase> cases = {
        {"task folder", "<unset>", false, false, sb + "/out", b + "/out/Cam(1234567)"},
        {"trailing slash", "<unset>", false, false, sb + "/out/", b + "/out/Cam(1234567)"},
        {"two trailing slashes", "<unset>", false, false, sb + "/out//", b + "/out/Cam(1234567)"},
        {"backslashes", "<unset>", false, true, "D:\\Render\\out\\", drives + "/D/Render/out"},
        {"drive letter", "<unset>", false, false, "d:/results", drives + "/D/results/Cam(1234567)"},
        {"bare folder", "<unset>", false, true, sb + "/out", b + "/out"},
        {"empty, bare", "<unset>", false, true, "", ""},
        {"empty, sub-folder", "<unset>", false, false, "", ""},
        {"relative", "<unset>", false, false, "results/out", ""},
        {"network", "<unset>", false, false, "//server/share/out", ""},
        {"network, backslashes", "<unset>", false, false, "\\\\server\\share", ""},
        {"fixed default", "<unset>", true, false, sb + "/out", Home() + "/Vendrel/Cam(1234567)"},
        {"fixed folder", b + "/fixed/", true, false, sb + "/out", b + "/fixed/Cam(1234567)"},
        {"fixed not creatable", b + "/file/fixed", true, false, sb + "/out", b + "/out/Cam(1234567)"},
        {"fixed relative", "fixed", true, true, sb + "/out", b + "/out"},
        {"fixed off", b + "/fixed2", false, false, sb + "/out", b + "/out/Cam(1234567)"},
    };
    DataStub* hub = DataStub::Instance();
    for (const SaveDirCase& c : cases) {
        // Written straight to the store so that a row can also leave the folder unset; all three
        // settings are rewritten for every row, so nothing carries over.
        Settings::Instance()->Set("Vendrel", "FixedSaveDir", c.fixed == "<unset>" ? QString() : c.fixed);
        hub->SetIsFixedSaveDir(c.isFixed);
        hub->SetNotCreateExtraDir(c.notCreateExtraDir);
        EXPECT_EQ(hub->GetSaveDir("task-1234567", c.saveDir, "Cam"), c.expected) << c.name;
    }
    // Made by the "fixed default" row: asking for the save folder creates the fixed one, whereas
    // reading the setting alone does not.
    EXPECT_TRUE(QFileInfo(Home() + "/Vendrel").isDir()) << "the fixed folder is made on first use";
    EXPECT_TRUE(QFileInfo(b + "/fixed").isDir());
    EXPECT_FALSE(QFileInfo::exists(b + "/fixed2")) << "only the fixed folder in use is made";
    EXPECT_FALSE(QFileInfo::exists(b + "/out")) << "the task's folder is left to whoever writes into it";
    // The relative rows must be refused, not resolved against the current directory.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("results"))) << "nothing below the working folder";
}

TEST(DataStub, RecordsAreReplacedLookedUpAndRemoved)
{
    DataStub* hub = DataStub::Instance();
    // No other test here uses these ids, so the lookups start out null even if other records
    // remain in the shared hub.
    EXPECT_EQ(hub->GetTaskMasterNetSpeed("m1"), nullptr);
    EXPECT_EQ(hub->GetTaskSlaveProgress("s1"), nullptr);

    hub->UpdateTaskMasterNetSpeed(DataStub::TaskMasterNetSpeed::New("m1", "1.00Kbps"));
    // The same id again replaces the record instead of adding a second one.
    hub->UpdateTaskMasterNetSpeed(DataStub::TaskMasterNetSpeed::New("m1", "2.00Kbps"));
    hub->UpdateTaskSlaveProgress(DataStub::TaskSlaveProgress::New("s1", 0, 0, "-", "下载中"));
    hub->UpdateTaskSlaveProgress(DataStub::TaskSlaveProgress::New("s1", 40, 1000, "3.00Kbps", "下载中"));

    // Stops the test on a null record, since the next line dereferences it.
    ASSERT_NE(hub->GetTaskMasterNetSpeed("m1"), nullptr);
    EXPECT_EQ(hub->GetTaskMasterNetSpeed("m1")->netSpeed, "2.00Kbps");
    const auto slave = hub->GetTaskSlaveProgress("s1");
    ASSERT_NE(slave, nullptr);
    EXPECT_EQ(slave->progress, 40);
    EXPECT_EQ(slave->size, 1000);
    EXPECT_EQ(slave->netSpeed, "3.00Kbps");
    EXPECT_EQ(slave->status, "下载中");

    hub->RemoveTaskSlaveProgress("s1");
    hub->RemoveTaskMasterNetSpeed("m1");
    EXPECT_EQ(hub->GetTaskSlaveProgress("s1"), nullptr);
    EXPECT_EQ(hub->GetTaskMasterNetSpeed("m1"), nullptr);
}

// The slots run inside the update call and look the record up again by id. The hub must therefore
// store a record before announcing it, or the lookup would return null and be dereferenced.
// Holding a non-recursive lock while emitting would hang here.
TEST(DataStub, ADirectListenerMayReadTheRecordItWasToldOf)
{
    DataStub* hub = DataStub::Instance();
    QString seenSpeed;
    int seenProgress = -1;
    QObject receiver;
    QObject::connect(
        hub, &DataStub::SglTaskMasterNetSpeed, &receiver,
        [&](DataStub::TaskMasterNetSpeed::Type record) {
            seenSpeed = hub->GetTaskMasterNetSpeed(record->id)->netSpeed;
        },
        Qt::DirectConnection);
    QObject::connect(
        hub, &DataStub::SglTaskSlaveProgress, &receiver,
        [&](DataStub::TaskSlaveProgress::Type record) {
            seenProgress = hub->GetTaskSlaveProgress(record->id)->progress;
        },
        Qt::DirectConnection);
    hub->UpdateTaskMasterNetSpeed(DataStub::TaskMasterNetSpeed::New("m2", "5.00Kbps"));
    hub->UpdateTaskSlaveProgress(DataStub::TaskSlaveProgress::New("s2", 70, 10, "", "解压缩"));
    EXPECT_EQ(seenSpeed, "5.00Kbps");
    EXPECT_EQ(seenProgress, 70);
}

TEST(DataStub, RecordsReachAListenerOnAnotherThread)
{
    DataStub* hub = DataStub::Instance();
    QString seen;
    QObject receiver;
    // No connection type is given, so an update from another thread is queued and the lambda runs
    // in the test's thread; "seen" is never written by the worker.
    QObject::connect(hub, &DataStub::SglTaskSlaveProgress, &receiver,
                     [&](DataStub::TaskSlaveProgress::Type record) { seen = record->status; });
    // After join() the call is queued but not yet delivered; that happens while waiting below.
    std::thread([hub] {
        hub->UpdateTaskSlaveProgress(DataStub::TaskSlaveProgress::New("s3", 1, 0, "-", "下载中"));
    }).join();
    EXPECT_TRUE(VendrelTest::WaitFor([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, "下载中");
}

TEST(DataStub, OpenResultDirOpensAnExistingFolderAndReportsAMissingOne)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // Both collectors must exist before the hub is called, as they record the folders it opens and
    // the errors it shows.
    VendrelTest::OpenedUrls opened;
    MessageBoxSink sink;
    DataStub* hub = DataStub::Instance();
    auto task = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
    task->set_task_id("task-7654321");
    task->set_camera_name("Cam");
    // This folder exists, but the sub-folder for the task does not. The expected path relies on
    // the fixed folder being off and the extra sub-folder being on, which are the defaults.
    task->set_save_dir(base.path().toStdString());

    hub->OpenResultDir(task);
    const QString missing = base.path() + "/Cam(7654321)";
    // Exactly one error is required before indexing, so an empty list ends the test instead of
    // being read out of range.
    ASSERT_EQ(sink.Shown(MessageBoxSink::Kind::Error).size(), 1);
    EXPECT_EQ(sink.Shown(MessageBoxSink::Kind::Error)[0].title, "打开结果文件夹失败");
    EXPECT_EQ(sink.Shown(MessageBoxSink::Kind::Error)[0].text, "无法打开文件夹\n " + missing);
    EXPECT_TRUE(opened.Urls().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(missing)) << "opening never creates the folder";

    ASSERT_TRUE(QDir().mkpath(missing));
    hub->OpenResultDir(task);
    EXPECT_EQ(opened.Urls(), QList<QUrl>{QUrl::fromLocalFile(missing)});
    // Still the one error from the first call, so the successful open added none.
    EXPECT_EQ(sink.Shown(MessageBoxSink::Kind::Error).size(), 1);
}

} // namespace
