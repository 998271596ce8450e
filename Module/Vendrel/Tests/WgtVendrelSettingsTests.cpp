// The settings page: the download settings, clearing the cache, network reset, log upload, the
// white list and the about panel.
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <unistd.h>

#include <Platform/DataProtection.h>
#include <Platform/Paths.h>
#include <Utils/ComboBox.h>
#include <Utils/Logs.h>
#include <Utils/PathSelectLineEdit.h>
#include <Utils/QrImage.h>
#include <Utils/Settings.h>
#include <Utils/ToolTip.h>

#include "Analysis/Analyzer.h"
#include "CacheCleaner.h"
#include "MotoFixture.h"
#include "PagesTestKit.h"
#include "Support/NoOpener.h"
#include "Upload/Uploader.h"
#include "WgtVendrelCustomer.h"
#include "WgtVendrelSettings.h"

namespace {

// Clicks through the settings page and checks the effects in stored settings, folders, the
// clipboard and message boxes. Results arrive asynchronously, so the fixture's Box waits for an
// error box in the sink; success messages are reported through the same kind. The page of the
// fixture is built before a test writes its settings, so tests of initial values build their own.
// The analysis job below does nothing except name a folder as in use, for the cache cleaner to
// spare.
class FolderJob : public AnalysisInterface {
public:
    explicit FolderJob(QString dir)
        : dir(std::move(dir))
    {
    }
    void Exec() override {}
    void Cancel() override {}
    void SetResultDir(QString value) override { dir = std::move(value); }
    QString GetResultDir() const override { return dir; }

private:
    QString dir;
};

// A folder holding one file of `bytes` bytes.
QString MakeFolder(const QString& path, int bytes)
{
    QDir().mkpath(path);
    QFile file(path + "/data.bin");
    file.open(QIODevice::WriteOnly);
    // The file object is destroyed on return, which closes it, so the full size is on disk before
    // anything measures the folder.
    file.write(QByteArray(bytes, 'x'));
    return path;
}

// The sink keeps old boxes, so a test that clicks twice has to clear it in between; otherwise Box
// finds the earlier one and returns without waiting.
class WgtVendrelSettingsTest : public PagesTest::ModuleTest {
protected:
    void Click(const char* button) { page.findChild<QToolButton*>(button)->click(); }
    // The one error box shown once `Click` has done its work.
    MessageBoxSink::Box Box()
    {
        // A timeout is recorded without stopping the test, so the empty box below takes the place
        // of last(), which must not be called on an empty list.
        EXPECT_TRUE(VendrelTest::WaitFor([this] { return !sink->Shown(MessageBoxSink::Kind::Error).isEmpty(); }));
        const auto shown = sink->Shown(MessageBoxSink::Kind::Error);
        return shown.isEmpty() ? MessageBoxSink::Box{} : shown.last();
    }

    WgtVendrelSettings page;
};

TEST_F(WgtVendrelSettingsTest, ClearCacheRemovesOnlyUnusedScratchFolders)
{
    const QString projects = Platform::Paths::FromWindows("C:/ProgramData/Kestrune/projects");
    const QString temp = QDir::tempPath();
    // Lies outside both scratch roots and is reached only through the link made below.
    const QString outside = MakeFolder(QDir::homePath() + "/outside", 7);
    // Under projects just the level below a group folder is searched, and in temp just the top
    // level, each for the vendrel_ prefix. Three folders go, 1000 + 2000 + 3000 = 6000 bytes, and
    // 6000 / 1024 gives the expected 5.86K. Counting any spared folder would change the sum.
    const struct {
        QString path;
        int bytes;
        bool removed;
    } folders[] = {
        {projects + "/g1/vendrel_a", 1000, true},   {projects + "/g2/vendrel_b", 2000, true},
        {projects + "/g1/vendrel_busy", 50, false}, {projects + "/vendrel_top", 50, false},
        {projects + "/g1/other", 50, false},        {projects + "/g1/sub/vendrel_deep", 50, false},
        {temp + "/vendrel_t", 3000, true},          {temp + "/vendrel_queued", 50, false},
    };
    for (const auto& f : folders)
        MakeFolder(f.path, f.bytes);
    // Makes an empty plain file with a matching name: the prefix alone must not be enough, it has
    // to be a folder.
    QFile(temp + "/vendrel_file").open(QIODevice::WriteOnly);
    ASSERT_EQ(::symlink(outside.toLocal8Bit().constData(), (temp + "/vendrel_link").toLocal8Bit().constData()), 0)
        << strerror(errno) << " " << temp.toStdString() << " " << outside.toStdString();
    // One job gives its folder with backslashes and the next with a trailing slash, so the cleaner
    // must bring paths to one form before comparing them; a plain string comparison would delete
    // folders in use.
    Analyzer::Instance()->Insert("busy", std::make_shared<FolderJob>(projects + "\\g1\\vendrel_busy"));
    Analyzer::Instance()->Insert("queued", std::make_shared<FolderJob>(temp + "/vendrel_queued/"));

    Click("btnClearCache");
    const auto box = Box();
    EXPECT_EQ(box.title, "清理缓存");
    EXPECT_EQ(box.text, "已成功清理 5.86K");
    for (const auto& f : folders)
        EXPECT_EQ(QFileInfo::exists(f.path), !f.removed) << f.path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(temp + "/vendrel_file"));
    // The link must neither be removed nor followed: its target keeps its file, and the target's 7
    // bytes are not part of the reported size.
    EXPECT_TRUE(QFileInfo(temp + "/vendrel_link").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + "/data.bin"));

    sink->Clear();
    Click("btnClearCache");
    // Nothing is left to remove, and a total of zero is shown as a dash.
    EXPECT_EQ(Box().text, "已成功清理 -");
}

TEST_F(WgtVendrelSettingsTest, DownloadControlsShowStoredValuesAndWriteOnlyChanges)
{
    Settings* settings = Settings::Instance();
    const QString app = QCoreApplication::applicationName();
    // The order here is shared with the value lists below, which are matched by position.
    const QList<QPair<QString, QString>> keys = {{app, "EnabledSyncDownload"},
                                                 {app, "SyncDownloadConcurrency"},
                                                 {"Vendrel", "IsFixedSaveDir"},
                                                 {"Vendrel", "FixedSaveDir"},
                                                 {"Vendrel", "NotCreateExtraDir"}};
    // Reads the settings afresh on each call, so the same helper serves for the state before,
    // after and during the changes.
    const auto stored = [&] {
        QStringList values;
        for (const auto& [group, key] : keys)
            values << settings->Get(group, key);
        return values;
    };

    // Unset: the defaults are shown and nothing is written.
    {
        WgtVendrelSettings fresh;
        EXPECT_TRUE(fresh.findChild<QCheckBox*>("cbSyncDownload")->isChecked());
        EXPECT_EQ(fresh.findChild<ComboBox*>("cbConcurrency")->currentText(), "3");
        EXPECT_TRUE(fresh.findChild<QRadioButton*>("rbSceneSaveDir")->isChecked());
        EXPECT_EQ(fresh.findChild<PathSelectLineEdit*>("leFixedSaveDir")->text(), QDir::homePath() + "/Vendrel");
        EXPECT_FALSE(fresh.findChild<QCheckBox*>("cbNotCreateExtraDir")->isChecked());
        EXPECT_EQ(stored(), QStringList({"", "", "", "", ""}));
    }

    // The sync switch is stored as true or false, while the other two flags are stored as 1 or 0.
    const QStringList values = {"false", "10", "1", "/data/results", "1"};
    for (int i = 0; i < keys.size(); ++i)
        settings->Set(keys[i].first, keys[i].second, values[i]);
    // Built only now, because the controls take their values when the page is made.
    WgtVendrelSettings shown;
    auto* sync = shown.findChild<QCheckBox*>("cbSyncDownload");
    auto* concurrency = shown.findChild<ComboBox*>("cbConcurrency");
    auto* scene = shown.findChild<QRadioButton*>("rbSceneSaveDir");
    auto* folder = shown.findChild<PathSelectLineEdit*>("leFixedSaveDir");
    auto* extra = shown.findChild<QCheckBox*>("cbNotCreateExtraDir");
    EXPECT_FALSE(sync->isChecked());
    EXPECT_EQ(concurrency->currentText(), "10");
    EXPECT_TRUE(shown.findChild<QRadioButton*>("rbFixedSaveDir")->isChecked());
    EXPECT_EQ(folder->text(), "/data/results");
    EXPECT_TRUE(extra->isChecked());
    // Filling the controls must not count as a change, or merely opening the page would write
    // settings.
    EXPECT_EQ(stored(), values);

    // Each change is written at once; the first two on the downloader's thread.
    sync->click();
    concurrency->setCurrentText("20");
    scene->click();
    // The signal stands for a folder picked by the user; the path goes straight from it to the
    // setting.
    emit folder->SglChanged("/data/other");
    extra->click();
    const QStringList changed = {"true", "20", "0", "/data/other", "0"};
    // Comparing the whole list also shows that no change overwrote another one; the wait covers
    // the two writes made on the other thread.
    EXPECT_TRUE(VendrelTest::WaitFor([&] { return stored() == changed; })) << stored().join(",").toStdString();
}

TEST_F(WgtVendrelSettingsTest, ClearCacheSparesTheFoldersOfListedUploads)
{
    const QString temp = QDir::tempPath();
    const QString failed = MakeFolder(temp + "/vendrel_up_failed", 100);
    const QString paused = MakeFolder(temp + "/vendrel_up_paused", 100);
    const QString unused = MakeFolder(temp + "/vendrel_up_unused", 1024);
    // Without taskInfo.json the job fails at once; it stays listed.
    const auto failedRow = Model::TaskUpload::New(pb::APP_TYPE_MAX, failed, "");
    Uploader::Instance()->Push(failedRow);
    // The cache is cleared only after the job has ended, so the folder is spared because the row
    // is listed and not because work is going on.
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return failedRow->Snapshot().status == 7; }));
    const auto pausedRow = Model::TaskUpload::New(pb::APP_TYPE_MAX, paused, "");
    Uploader::Instance()->Push(pausedRow);
    // Stopped straight after being queued, so this row stands for an upload that is listed but not
    // running.
    Uploader::Instance()->Stop(pausedRow->taskId);

    Click("btnClearCache");
    // Only the unused folder's 1024 bytes are counted; with the two others it would have been 1224
    // bytes, or 1.20K.
    EXPECT_EQ(Box().text, "已成功清理 1.00K");
    EXPECT_TRUE(QFileInfo::exists(failed));
    EXPECT_TRUE(QFileInfo::exists(paused));
    EXPECT_FALSE(QFileInfo::exists(unused));
    // Comes after the checks, because the rows must still be listed while the cache is being
    // cleared.
    Uploader::Shutdown();
}

TEST_F(WgtVendrelSettingsTest, SizeTexts)
{
    // The first step divides by 1024 and each later one by 1000: 5000000 / 1024 = 4882.8K, which
    // is 4.88M. The boundaries differ: exactly 1000K already reads as 1.00M, while exactly 1000M
    // stays in M and one byte more gives G. 1023999 bytes are just under 1000K and round up to
    // 1000.00K.
    const struct {
        std::int64_t bytes;
        QString text;
    } cases[] = {{0, "-"},
                 {2048, "2.00K"},
                 {1536, "1.50K"},
                 {5000000, "4.88M"},
                 {1023999, "1000.00K"},
                 {1024000, "1.00M"},
                 {1024000000, "1000.00M"},
                 {1024000001, "1.00G"},
                 {1024LL * 1000 * 1000 * 1000 * 2, "2.00T"}};
    for (const auto& c : cases)
        EXPECT_EQ(CacheCleaner::SizeText(c.bytes), c.text) << c.bytes;
}

TEST_F(WgtVendrelSettingsTest, NetworkResetRunsTheConfiguredCommand)
{
    // Created by the command itself, so its presence proves that the command was run and not just
    // reported as done.
    const QString marker = QDir::homePath() + "/reset-ran";
    // Covers a missing command, one that succeeds, one that exits with 3 and one that cannot be
    // started. The last three differ only in how the process ends, and anything but exit code 0
    // counts as failure.
    const struct {
        QString command;
        QString title;
        QString text; // prefix
    } cases[] = {
        {"", "重置网络失败", "未配置重置网络的命令"},
        {"/bin/sh -c \"touch '" + marker + "'\"", "重置网络完成", "重置完成，需要重启电脑才能生效。"},
        {"/bin/sh -c \"exit 3\"", "重置网络失败", ""},
        {"/no/such/program", "重置网络失败", ""},
    };
    for (const auto& c : cases) {
        // Without this, Box would return the previous round's box and the count of wait boxes
        // would grow from round to round.
        sink->Clear();
        // The page already exists, so the command has to be read at the click and not when the
        // page is made.
        Settings::Instance()->Set("Vendrel", WgtVendrelSettings::kNetworkResetCommand, c.command);
        Click("btnNetReset");
        const auto box = Box();
        EXPECT_EQ(box.title, c.title) << c.command.toStdString();
        EXPECT_TRUE(box.text.startsWith(c.text)) << box.text.toStdString();
        // The failure text of a process is not fixed here, but the user must be told something.
        EXPECT_FALSE(box.text.isEmpty());
        EXPECT_EQ(sink->Shown(MessageBoxSink::Kind::Wait).size(), 1) << "behind the wait box";
    }
    EXPECT_TRUE(QFileInfo::exists(marker));
}

TEST_F(WgtVendrelSettingsTest, LogUploadReportsFailureAndSuccess)
{
    // No storage is configured yet, so this first upload has to fail with a message.
    Click("btnUploadLog");
    auto box = Box();
    EXPECT_EQ(box.title, "上传日志失败");
    EXPECT_TRUE(box.text.startsWith("上传日志失败: ")) << box.text.toStdString();

    const auto moto = TestKit::ReadMotoState();
    ASSERT_TRUE(moto) << moto.error().toStdString();
    // A new bucket for this test keeps it apart from whatever other tests have stored.
    const auto bucket = TestKit::NewBucket(*moto);
    ASSERT_TRUE(bucket) << bucket.error().toStdString();
    QDir().mkpath(Logs::LogDir());
    QFile log(Logs::LogDir() + "/VendrelTrayDock.log");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("I 日志\n");
    // Closing flushes the line to disk before the upload reads the file.
    log.close();
    Settings* settings = Settings::Instance();
    settings->Set("LogUpload", "Endpoint", moto->endpoint);
    settings->Set("LogUpload", "Region", moto->region);
    settings->Set("LogUpload", "Bucket", *bucket);
    settings->Set("LogUpload", "AccessKey", moto->accessKey);
    // The setting holds the secret key protected and then in base64, because the protected bytes
    // are binary and settings are text. A plain key written here would not match what the upload
    // expects to unprotect.
    const auto sealed = Platform::DataProtection::Protect(moto->secretKey.toUtf8());
    ASSERT_TRUE(sealed);
    settings->Set("LogUpload", "SecretKey", QString::fromLatin1(sealed->toBase64()));

    // The failure box from the first click would otherwise end the wait at once and be taken for
    // the new result.
    sink->Clear();
    Click("btnUploadLog");
    box = Box();
    EXPECT_EQ(box.title, "上传日志成功");
    EXPECT_EQ(box.text, "上传成功。");
}

TEST_F(WgtVendrelSettingsTest, WhiteListGoesToTheClipboard)
{
    // The application name is global to the process and also serves as a settings group, so the
    // old one is kept and put back at the end.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("VendrelTrayDock");
    page.show();
    Click("btnWhiteList");
    EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Clipboard), "VendrelClient\nVendrelTrayDock");
    ASSERT_NE(ToolTip::Current(), nullptr);
    EXPECT_EQ(ToolTip::Current()->Text(), "已复制");
    QCoreApplication::setApplicationName(name);
}

TEST_F(WgtVendrelSettingsTest, QrPicturesAreTheConfiguredWebSite)
{
    // The service sends no QR for the account and the contact: the pages
    // draw the web site's, in the settings and in the customer pop-up.
    Settings::Instance()->Set("Vendrel", "WebHost", "www.site.test");
    WgtVendrelSettings fresh;
    // Declared after its parent, so it is destroyed first and leaves the parent's child list. In
    // the reverse order the parent would delete an object that lives on the stack.
    WgtVendrelCustomer customer(&fresh);
    // Reset once both widgets exist: the pictures are drawn at construction and must not depend on
    // the setting afterwards.
    Settings::Instance()->Set("Vendrel", "WebHost", "");
    // Both sides are brought to one pixel format, since a picture that went through a pixmap may
    // come back in another and the comparison is meant for the pixels.
    const QImage expected = MakeQrImage("https://www.site.test", 160).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull());
    for (QLabel* label : {fresh.findChild<QLabel*>("labVxQR"), fresh.findChild<QLabel*>("labVxQRCode"),
                          customer.findChild<QLabel*>("labQR")})
        EXPECT_EQ(label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB32), expected)
            << label->objectName().toStdString();
}

TEST_F(WgtVendrelSettingsTest, AboutPanelAndSpeedTest)
{
    EXPECT_EQ(page.findChild<QLabel*>("labAppVer")->text(), "当前版本：6.0.2.4");
    // Written after the page was made, so the address must be looked up at the click.
    Settings::Instance()->Set("Vendrel", "SpeedTestPage", "https://speed.site.test/run");
    PagesTest::LinkCatcher links;
    Click("btnNetCheck");
    ASSERT_EQ(links.urls.size(), 1);
    EXPECT_EQ(links.urls[0], QUrl("https://speed.site.test/run"));
}

TEST_F(WgtVendrelSettingsTest, SpeedTestWithoutABrowserSaysWhichPageFailed)
{
    Settings::Instance()->Set("Vendrel", "SpeedTestPage", "https://speed.site.test/run");
    // While this exists no link can be opened, and the address has to appear in the error box
    // instead.
    TestKit::NoOpener noOpener;
    Click("btnNetCheck");
    // The second Box call only adds the text to a failure message; the sink is not cleared in
    // between, so the box is still there.
    EXPECT_TRUE(Box().text.contains("https://speed.site.test/run")) << Box().text.toStdString();
}

} // namespace
