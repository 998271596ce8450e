// The basic settings page against the fake service (sign-in and assets), the
// loopback HTTP server (QR picture, script update query), a fake
// network-reset program, moto (log upload) and the message box sink.
#include <gtest/gtest.h>

#include <atomic>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <Platform/DataProtection.h>
#include <Platform/Paths.h>
#include <Platform/RegistryStore.h>
#include <Utils/Logs.h>
#include <Utils/QrImage.h>
#include <Utils/Settings.h>

#include "Common/controller.h"
#include "Logic/functions.h"
#include "Common/ostrick_timing.h"
#include "HttpServer.h"
#include "Logic/settings.h"
#include "ModalDriver/ModalDriver.h"
#include "MotoFixture.h"
#include "Pages/basic_settings_widget.h"
#include "Pages/customer_qr_loader.h"
#include "Session/sessionRe.h"
#include "Support/Files.h"
#include "Support/TextFit.h"
#include "Support/Wait.h"
#include "Widgets/context_menu.h"
#include "Pages/main_page_widget.h"
#include "Widgets/plugin_install_result_widget.h"
#include "Widgets/tool_tip.h"
#include "module_test_kit.h"
#include "skin_test_kit.h"

namespace OstrickTest {
namespace {

using Kind = MessageBoxSink::Kind;
// Registry root that addMax writes its installations under. SetUp and TearDown both clear it, so
// an installation added by one test is not found by the repair of the next.
const char kMaxKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\3dsMax";
// The settings that storedValues compares. A new setting of the page has to be added here, or the
// test that building and showing write nothing will not notice a write to it.
const QStringList kKeys = {"save_path_mode",        "default_save_path",      "auto_download",
                           "auto_open_dir",         "auto_create_result_dir", "zip_format",
                           "cancel_upload_verify",  "upload_pool_size",       "cache_dir",
                           "max_3d_factory_closed", "last_use_path"};

// Encodes a plain blue picture in memory. The pictures differ just in size, so the QR tests give
// each address its own size and read from the label's size which download is on show.
QByteArray png(int w, int h)
{
    // The buffer is filled before saving because a new QImage has uninitialised pixels.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Fixture for the page: a temporary application folder, a loopback server and a request counter
// for each test. The page itself is not a member, so that a test can prepare the store, the
// sign-in and the settings before it calls makePage.
class BasicSettingsTest : public ModuleTest {
protected:
    // The base goes first. The application folder, the registry and the timing are in place before
    // module() is called, so whatever it sets up meets the test's values. If the server fails to
    // start, the assertion leaves SetUp and module() is not reached.
    void SetUp() override
    {
        ModuleTest::SetUp();
        // Static state of Functions, not of the fixture, which is why TearDown has to put it back.
        // The context menu test expects exactly this folder to be opened.
        Functions::setApplicationDir(app.path());
        TestKit::WriteFile(app.filePath("oskscripts/3dsMax/ostrick_startup.mse"), "startup");
        Platform::RegistryStore(kMaxKey).remove("");
        OstrickTiming timing = OstrickTiming::Get();
        // Keeps the wait short in the white list test, which waits for the "copied" tip to hide
        // itself. That test checks that the tip is visible straight after the click.
        timing.copiedTipDuration = std::chrono::milliseconds(50);
        OstrickTiming::Set(timing);
        ASSERT_TRUE(web.Start());
        module();
    }
    // Undoes what outlives the fixture object. This belongs here and not at the end of the tests,
    // because TearDown also runs when an ASSERT has ended a test early. The temporary folder is a
    // member and goes after TearDown, so the application folder no longer points at it by then.
    void TearDown() override
    {
        Functions::setApplicationDir(QString());
        Functions::setUploadingChecker({});
        // The picker set by the context menu test captures a local variable by reference. It must
        // be gone before another test could open a menu and call it.
        ContextMenu::setPicker({});
        Platform::RegistryStore(kMaxKey).remove("");
        ModuleTest::TearDown();
    }

    // Builds the page at a fixed size and shows it, since the tests check isVisible and the work
    // done on showing. The caller owns it, and leaving the scope destroys it. Values set before
    // the call are picked up here; the save path test hides and shows the page to have a later
    // change read.
    std::unique_ptr<BasicSettingsWidget> makePage()
    {
        auto page = std::make_unique<BasicSettingsWidget>();
        page->resize(997, 734);
        page->show();
        return page;
    }
    // Finds a child by object name and type. A base class works as T as well: QAbstractButton fits
    // both the radio buttons and the check boxes, and the default QWidget is enough for visibility
    // checks. A miss is reported with the name that was looked for.
    template <class T = QWidget>
    static T* child(BasicSettingsWidget& page, const char* name)
    {
        T* widget = page.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Takes a copy of the stored texts, so a snapshot from before an action can be compared with
    // one from after it.
    static QMap<QString, QString> storedValues()
    {
        QMap<QString, QString> values;
        for (const QString& key : kKeys)
            values[key] = LocalSettings::instance()->value(key);
        return values;
    }
    // The last box of a kind once one has come (wait boxes end later).
    MessageBoxSink::Box awaitBox(Kind kind, int count = 1)
    {
        // The count is the total of this kind so far, not the number of new boxes. A test that has
        // already seen one Error must ask for 2 to get the next, because with 1 the old box would
        // end the wait at once.
        EXPECT_TRUE(TestKit::WaitFor([&] { return sink->Shown(kind).size() >= count; })) << static_cast<int>(kind);
        const auto boxes = sink->Shown(kind);
        // After a timeout the list may be empty, and last() must not be called on an empty list.
        // The empty box then makes the caller's comparisons fail with a readable message.
        return boxes.isEmpty() ? MessageBoxSink::Box{} : boxes.last();
    }
    // The base name is qualified because this overload hides it: an unqualified call with three
    // arguments would not compile.
    void signInWith(float balance, int level) { ModuleTest::signInWith("settings", balance, level); }
    // Serves `reply` at `path`, counting the requests.
    void serveCounted(const QString& path, TestKit::HttpReply reply)
    {
        // The reply is captured by value, as the handler runs long after this call has returned.
        // One counter serves all paths registered here, so the tests check running totals and not
        // a number per address.
        web.Route("GET", path, [this, reply](const TestKit::HttpRequest&) {
            ++hits;
            return reply;
        });
    }
    std::string url(const QString& path) const { return web.Url(path).toStdString(); }
    // Size of the customer picture on show, or an invalid size when there is none. The null check
    // matters: a null pixmap reports 0 x 0, which QSize counts as valid, and the test for refused
    // addresses could not tell the two apart.
    static QSize qrSize(BasicSettingsWidget& page)
    {
        const QPixmap pixmap = child<QLabel>(page, "labQRCustomer")->pixmap(Qt::ReturnByValue);
        return pixmap.isNull() ? QSize() : pixmap.size();
    }
    QString addMax(const QString& key, const QString& productName, const QString& dirName, bool withExe)
    {
        Platform::RegistryStore store(kMaxKey);
        EXPECT_TRUE(store.setValue(key + "/Installdir", "D:\\Autodesk\\" + dirName + "\\"));
        EXPECT_TRUE(store.setValue(key + "/ProductName", productName));
        const QString folder = Platform::Paths::FromWindows("D:/Autodesk/" + dirName);
        QDir().mkpath(folder);
        if (withExe)
            TestKit::WriteFile(folder + "/3dsmax.exe", "exe");
        return folder;
    }

    QTemporaryDir app;
    TestKit::HttpServer web;
    // Requests answered through serveCounted. Atomic, so that a handler may raise it on another
    // thread while the test polls it.
    std::atomic<int> hits{0};
};

TEST_F(BasicSettingsTest, EmptyStoreDefaultsAndNothingWrittenByBuildingOrShowing)
{
    // A balance of 50 or more is what lets the toolbox box be enabled and checked below. Signed
    // out, it would be neither.
    signInWith(80.0f, 0);
    const auto before = storedValues();
    auto page = makePage();
    // Hiding and showing again runs the show handling a second time, which must not write defaults
    // into the store either.
    page->hide();
    page->show();
    EXPECT_EQ(storedValues(), before);
    EXPECT_FALSE(child<QCheckBox>(*page, "btnAutoDown")->isChecked());
    // The defaults differ from box to box: with nothing stored, opening the folder is on while
    // automatic download is off.
    EXPECT_TRUE(child<QCheckBox>(*page, "btnAutoOpenDir")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(*page, "btnNotCreateResultDir")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(*page, "btnZipZip")->isChecked());
    EXPECT_EQ(child<QComboBox>(*page, "comboxUploadPoolSize")->currentText(), "3");
    EXPECT_FALSE(child<QCheckBox>(*page, "btnUploadVerify")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(*page, "btnPathFixed")->isChecked());
    EXPECT_TRUE(child(*page, "wgtSavePath")->isVisible());
    EXPECT_EQ(child<QLineEdit>(*page, "lineEditSavePath")->text(), QDir::homePath() + "/Ostrick");
    // The default download folder is created on disk although its path is not stored.
    EXPECT_TRUE(QFileInfo(QDir::homePath() + "/Ostrick").isDir());
    // Compared as QDir and not as text, so a trailing slash in one of the paths makes no
    // difference.
    EXPECT_EQ(QDir(child<QLineEdit>(*page, "lineEditCacheDir")->text()), QDir(QDir::tempPath()));
    EXPECT_TRUE(child<QCheckBox>(*page, "btnOpenToolbox")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(*page, "btnOpenToolbox")->isEnabled());
    EXPECT_EQ(child<QLabel>(*page, "labAppVer")->text(),
              "当前版本  V" + QString::fromUtf8(SessionRe::instance()->clientVersion()));
}

TEST_F(BasicSettingsTest, EachControlStoresItsText)
{
    // The sign-in keeps btnOpenToolbox enabled. Clicking a disabled button does nothing, so the
    // last two rows would store nothing.
    signInWith(80.0f, 0);
    auto page = makePage();
    // The rows depend on their order, since they click one page and each starts from the state the
    // rows before left. Fixed path and zip are the defaults, so the other radio button of each
    // pair is clicked first. btnAutoOpenDir and btnOpenToolbox start checked, so their first click
    // unchecks them and stores "1": for these two keys "1" means off.
    const struct {
        const char* control;
        const char* key;
        const char* value;
    } cases[] = {
        {"btnPathFollowCgFile", "save_path_mode", "1"},
        {"btnPathFixed", "save_path_mode", "0"},
        {"btnAutoDown", "auto_download", "1"},
        {"btnAutoDown", "auto_download", "0"},
        {"btnAutoOpenDir", "auto_open_dir", "1"},
        {"btnAutoOpenDir", "auto_open_dir", "0"},
        {"btnNotCreateResultDir", "auto_create_result_dir", "1"},
        {"btnNotCreateResultDir", "auto_create_result_dir", "0"},
        {"btnZip7z", "zip_format", "7z"},
        {"btnZipZip", "zip_format", "zip"},
        {"btnUploadVerify", "cancel_upload_verify", "1"},
        {"btnUploadVerify", "cancel_upload_verify", "0"},
        {"btnOpenToolbox", "max_3d_factory_closed", "1"},
        {"btnOpenToolbox", "max_3d_factory_closed", "0"},
    };
    for (const auto& c : cases) {
        child<QAbstractButton>(*page, c.control)->click();
        EXPECT_EQ(LocalSettings::instance()->value(c.key), c.value) << c.control;
    }
    child<QComboBox>(*page, "comboxUploadPoolSize")->setCurrentText("10");
    EXPECT_EQ(LocalSettings::instance()->value("upload_pool_size"), "10");
}

TEST_F(BasicSettingsTest, StoredPoolSizeOutsideTheEntriesShowsTheFirst)
{
    LocalSettings::instance()->setValue("upload_pool_size", "4");
    auto page = makePage();
    // An unknown size falls back to the first entry, "1", and not to the "3" shown when nothing is
    // stored.
    EXPECT_EQ(child<QComboBox>(*page, "comboxUploadPoolSize")->currentText(), "1");
    // The fallback is for display alone. Selecting the entry while loading must not be taken for a
    // choice by the user and overwrite the stored 4.
    EXPECT_EQ(LocalSettings::instance()->value("upload_pool_size"), "4");
}

TEST_F(BasicSettingsTest, SavePathModeHidesAndShowsThePathBox)
{
    LocalSettings::instance()->setValue("save_path_mode", "1");
    auto page = makePage();
    EXPECT_TRUE(child<QRadioButton>(*page, "btnPathFollowCgFile")->isChecked());
    EXPECT_FALSE(child(*page, "wgtSavePath")->isVisible());
    child<QRadioButton>(*page, "btnPathFixed")->click();
    EXPECT_TRUE(child(*page, "wgtSavePath")->isVisible());
    // A mode that is neither 0 nor 1 is shown as the fixed path. It is read at the next show and
    // stays in the store as it was.
    LocalSettings::instance()->setValue("save_path_mode", "7");
    page->hide();
    page->show();
    EXPECT_TRUE(child<QRadioButton>(*page, "btnPathFixed")->isChecked());
    EXPECT_TRUE(child(*page, "wgtSavePath")->isVisible());
    EXPECT_EQ(LocalSettings::instance()->value("save_path_mode"), "7");
}

TEST_F(BasicSettingsTest, ToolboxRuleTable)
{
    // Without an identity the toolbox is refused whatever is stored. The inner block ends this
    // page before the next sign-in.
    SessionRe::instance()->forgetIdentity();
    {
        auto page = makePage();
        EXPECT_FALSE(child<QCheckBox>(*page, "btnOpenToolbox")->isEnabled());
        EXPECT_FALSE(child<QCheckBox>(*page, "btnOpenToolbox")->isChecked());
    }
    // The rows sit on the borders of the rule. A balance of 50.0 is enough at level 0, level 2 is
    // enough with 49.9, and 49.9 at level 1 meets neither condition.
    const struct {
        float balance;
        int level;
        bool allowed;
    } cases[] = {{50.0f, 0, true}, {49.9f, 2, true}, {49.9f, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        signInWith(c.balance, c.level);
        auto page = makePage();
        EXPECT_EQ(child<QCheckBox>(*page, "btnOpenToolbox")->isEnabled(), c.allowed);
        EXPECT_EQ(child<QCheckBox>(*page, "btnOpenToolbox")->isChecked(), c.allowed);
        // Each row starts signed out, so an allowed result cannot be left over from the row
        // before.
        SessionRe::instance()->forgetIdentity();
    }
    signInWith(50.0f, 0);
    // Being allowed and being switched on are separate: the stored "1" unchecks the box but leaves
    // it enabled. The key says closed, so checking the box stores "0".
    LocalSettings::instance()->setValue("max_3d_factory_closed", "1");
    auto page = makePage();
    auto* box = child<QCheckBox>(*page, "btnOpenToolbox");
    EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_EQ(LocalSettings::instance()->value("max_3d_factory_closed"), "0");
    EXPECT_TRUE(box->isChecked());
}

TEST_F(BasicSettingsTest, FolderChoicesGoThroughThePicker)
{
    auto page = makePage();
    const QString chosen = app.filePath("results");
    // An empty answer is a cancelled picker, after which nothing may be stored.
    sink->AnswerPicker({});
    child<QToolButton>(*page, "btnSelectPath")->click();
    EXPECT_TRUE(LocalSettings::instance()->value("default_save_path").isEmpty());
    sink->AnswerPicker({chosen});
    child<QToolButton>(*page, "btnSelectPath")->click();
    sink->AnswerPicker({app.filePath("cache")});
    child<QToolButton>(*page, "btnSelectCacheDir")->click();
    const auto folders = sink->Shown(Kind::Folder);
    // The cancelled picker is counted too, so the two real choices are at index 1 and 2.
    ASSERT_EQ(folders.size(), 3);
    EXPECT_EQ(folders[1].title, "请选择默认下载路径");
    // The picker opens at the folder in use. That is still the default one here, because the
    // cancelled choice changed nothing.
    EXPECT_EQ(folders[1].text, QDir::homePath() + "/Ostrick");
    EXPECT_EQ(folders[2].title, "请选择缓存路径");
    EXPECT_EQ(LocalSettings::instance()->value("default_save_path"), chosen);
    EXPECT_EQ(child<QLineEdit>(*page, "lineEditSavePath")->text(), chosen);
    EXPECT_EQ(LocalSettings::instance()->value("cache_dir"), app.filePath("cache"));
    EXPECT_EQ(child<QLineEdit>(*page, "lineEditCacheDir")->text(), app.filePath("cache"));
}

// Command 2 uploads and removes what lies below the cache folder: the root,
// a home folder or a folder above one is refused with a notice, and the
// folder chosen before stays.
TEST_F(BasicSettingsTest, ACacheFolderAtTheRootOrAHomeIsRefusedAndTheOldOneKept)
{
    auto page = makePage();
    const QString kept = app.filePath("cache");
    sink->AnswerPicker({kept});
    child<QToolButton>(*page, "btnSelectCacheDir")->click();
    ASSERT_EQ(LocalSettings::instance()->value("cache_dir"), kept);

    QStringList refused{"/", QDir::homePath()};
    // Adds the folders between the home and the root. cdUp runs before the first append, so the
    // home is not listed twice, and the loop stops at the root, which is already in the list. A
    // home of /home/user gives "/", "/home/user" and "/home".
    for (QDir dir(QDir::homePath()); dir.cdUp() && !dir.isRoot();)
        refused << dir.absolutePath();
    for (const QString& folder : refused) {
        sink->AnswerPicker({folder});
        child<QToolButton>(*page, "btnSelectCacheDir")->click();
        const auto warnings = sink->Shown(Kind::Warning);
        ASSERT_FALSE(warnings.isEmpty()) << folder.toStdString();
        EXPECT_EQ(warnings.last().text, "不能把根目录、主目录或其上级目录设为缓存目录");
        EXPECT_EQ(LocalSettings::instance()->value("cache_dir"), kept) << folder.toStdString();
        EXPECT_EQ(child<QLineEdit>(*page, "lineEditCacheDir")->text(), kept);
    }
    // One warning per refused folder. The check inside the loop reads the last warning, and as the
    // texts are equal it would also pass on the warning of an earlier round.
    EXPECT_EQ(sink->Shown(Kind::Warning).size(), refused.size());
}

// Every result would fail to land in a folder that takes no file: it is
// refused with the reason, and the folder chosen before stays.
TEST_F(BasicSettingsTest, ADownloadFolderThatTakesNoFileIsRefusedAndTheOldOneKept)
{
    auto page = makePage();
    const QString kept = app.filePath("results");
    ASSERT_TRUE(QDir().mkpath(kept));
    sink->AnswerPicker({kept});
    child<QToolButton>(*page, "btnSelectPath")->click();
    ASSERT_EQ(LocalSettings::instance()->value("default_save_path"), kept);

    const QString lockedPath = app.filePath("locked");
    // The immutable flag stops even root from creating a file, which permission bits would not do
    // when the tests run as root.
    ImmutableFolder locked(lockedPath);
    if (!locked.made())
        GTEST_SKIP() << "chattr +i is refused on this file system";
    sink->AnswerPicker({lockedPath});
    child<QToolButton>(*page, "btnSelectPath")->click();
    const auto warnings = sink->Shown(Kind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].title, "设置失败");
    EXPECT_TRUE(warnings[0].text.startsWith("所选文件夹无法写入，请重新选择下载目录。"))
        << warnings[0].text.toStdString();
    // The notice is followed by the reason, which names the refused folder and not the one kept.
    EXPECT_TRUE(warnings[0].text.contains("无法写入文件夹 " + lockedPath)) << warnings[0].text.toStdString();
    EXPECT_EQ(LocalSettings::instance()->value("default_save_path"), kept);
    EXPECT_EQ(child<QLineEdit>(*page, "lineEditSavePath")->text(), kept);
    // Hidden entries are listed as well, so a probe file whose name starts with a dot would also
    // be found.
    EXPECT_TRUE(QDir(kept).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "the probe leaves nothing behind";
}

TEST_F(BasicSettingsTest, QrSameAddressOnceFailedAgainAnotherAfterSuccess)
{
    auto page = makePage();
    // The first show's empty address loads nothing: it is refused at once.
    EXPECT_FALSE(page->findChild<CustomerQrLoader*>()->loaded());
    serveCounted("/qr.png", TestKit::HttpReply::Text(200, png(30, 30)));
    serveCounted("/other.png", TestKit::HttpReply::Text(200, png(40, 40)));
    serveCounted("/broken.png", TestKit::HttpReply::Text(404, "gone"));
    page->setCustomerQRUrl(url("/qr.png"));
    // The same address again while the first load may still be running. It must join that load and
    // not send a second request, which the count of 1 below confirms.
    page->setCustomerQRUrl(url("/qr.png"));
    ASSERT_TRUE(TestKit::WaitFor([&] { return qrSize(*page) == QSize(30, 30); }));
    page->hide();
    page->show();
    // A loaded address is not asked for again: a request sent now would show
    // in the count of the later loads below.
    EXPECT_EQ(hits, 1);
    EXPECT_TRUE(QFileInfo::exists(Platform::Paths::CacheDir("tmp/qr_customer")));

    page->setCustomerQRUrl(url("/broken.png"));
    ASSERT_TRUE(TestKit::WaitFor([&] { return hits == 2; }));
    // The failed load ends by clearing the flag; nothing is delivered.
    ASSERT_TRUE(
        TestKit::WaitFor([&] { return !page->findChild<CustomerQrLoader*>()->loaded(); }, std::chrono::seconds(30)));
    // The flag alone does not show that nothing was delivered. Events already posted are run
    // first, so a wrong delivery would have reached the label before its size is checked.
    ASSERT_TRUE(postedEventsRan());
    EXPECT_EQ(qrSize(*page), QSize(30, 30)) << "a failed load keeps the picture";
    page->hide();
    page->show();
    ASSERT_TRUE(TestKit::WaitFor([&] { return hits == 3; })) << "retried at the next show";

    page->setCustomerQRUrl(url("/other.png"));
    ASSERT_TRUE(TestKit::WaitFor([&] { return qrSize(*page) == QSize(40, 40); }));
    // An address loaded earlier is fetched again once another has taken its place, as just the
    // latest one counts as loaded.
    page->setCustomerQRUrl(url("/qr.png"));
    ASSERT_TRUE(TestKit::WaitFor([&] { return qrSize(*page) == QSize(30, 30); }));
    // The requests in order: qr, broken, broken again at the next show, other, and qr once more.
    EXPECT_EQ(hits, 5);
}

TEST_F(BasicSettingsTest, QrOfTwoOverlappingLoadsTheLatestAddressWins)
{
    auto page = makePage();
    TestKit::HttpReply slow = TestKit::HttpReply::Text(200, png(30, 30));
    // The server holds this reply back until Release("slow"), which makes the overlap certain and
    // not a matter of timing.
    slow.hold = "slow";
    serveCounted("/slow.png", slow);
    serveCounted("/fast.png", TestKit::HttpReply::Text(200, png(40, 20)));
    page->setCustomerQRUrl(url("/slow.png"));
    // Waits until the request has reached the server. Without this the second address could arrive
    // before the first load had begun.
    ASSERT_TRUE(TestKit::WaitFor([&] { return web.HeldCount("slow") == 1; }));
    // The slow load is still under way when the next address comes; the
    // loads take turns on the file, so the fast one follows its release.
    page->setCustomerQRUrl(url("/fast.png"));
    web.Release("slow");
    ASSERT_TRUE(TestKit::WaitFor([&] { return qrSize(*page) == QSize(40, 20); }));
    // Both loads have run; once their jobs have ended and what they posted
    // has run, the latest picture stays.
    ASSERT_TRUE(TestKit::WaitFor([&] { return web.ReplyCount("/slow.png") == 1 && web.ReplyCount("/fast.png") == 1; }));
    ASSERT_TRUE(endPoolJobs());
    // Checked a second time on purpose: a late delivery of the slow picture would have changed the
    // size to 30 x 30 by now.
    EXPECT_EQ(qrSize(*page), QSize(40, 20));
    EXPECT_EQ(hits, 2);
}

TEST_F(BasicSettingsTest, QrOnlyWebAddressesAreFetched)
{
    // A real, readable picture, so that the refusal can come from the file address alone and not
    // from a missing or broken file.
    TestKit::WriteFile(app.filePath("local.png"), png(10, 10));
    auto page = makePage();
    page->setCustomerQRUrl(QUrl::fromLocalFile(app.filePath("local.png")).toString().toStdString());
    // Refused before any load starts.
    EXPECT_FALSE(page->findChild<CustomerQrLoader*>()->loaded());
    EXPECT_FALSE(qrSize(*page).isValid());
    EXPECT_FALSE(QFileInfo::exists(CustomerQrLoader::filePath()));
    EXPECT_TRUE(logs->Contains("客服二维码地址不是http(s)"));
}

TEST_F(BasicSettingsTest, ManualRepairRemembersTheFolderAndReports)
{
    auto page = makePage();
    const QString folder = addMax("26.0", "Autodesk 3ds Max 2024", "Max2024", true);
    sink->AnswerPicker({folder + "/3dsmax.exe"});
    child<QToolButton>(*page, "btnManualRepair")->click();
    const auto picked = sink->Shown(Kind::OpenFile);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].title, "请选择3dsmax.exe的位置");
    // With no folder remembered the picker starts at C:/. The sink reports the start folder as the
    // box's text and the file filter as its button.
    EXPECT_EQ(picked[0].text, "C:/");
    EXPECT_EQ(picked[0].button, "3dsMax.exe(3dsmax.exe)");
    // The folder is stored, not the program's path, and the second picker below starts from it.
    EXPECT_EQ(LocalSettings::instance()->value("last_use_path"), folder);
    auto box = awaitBox(Kind::Info);
    EXPECT_EQ(box.title, "安装成功");
    EXPECT_EQ(box.text, "插件安装成功，请重启3dMax后提交任务。");

    // A folder that does not exist. The repair has to report the missing program and not just
    // leave the earlier success standing.
    sink->AnswerPicker({app.filePath("none/3dsmax.exe")});
    child<QToolButton>(*page, "btnManualRepair")->click();
    EXPECT_EQ(sink->Shown(Kind::OpenFile).last().text, folder);
    box = awaitBox(Kind::Error);
    EXPECT_EQ(box.title, "插件安装失败");
    EXPECT_EQ(box.text, "路径不正确，没有在路径下找到3dsMax.exe");
}

TEST_F(BasicSettingsTest, AutomaticRepairShowsTheResultDialog)
{
    auto page = makePage();
    addMax("26.0", "Autodesk 3ds Max 2024", "Max2024", true);
    const QString broken = addMax("25.0", "Autodesk 3ds Max 2023", "Max2023", true);
    // A plain file with the name of a folder makes the copy into this installation fail, while the
    // other one is repaired normally. One run so gives both outcomes.
    TestKit::WriteFile(broken + "/stdplugs", "in the way");
    TestKit::ModalDriver driver;
    QStringList reasons;
    QList<int> heights;
    QStringList states;
    // Registered before the click, because the modal dialog keeps the click on btnAutoRepair from
    // returning. This handler does the user's part and ends by pressing btnOk, which lets the
    // click return.
    driver.OnShown("PluginInstallResultWidget", [&](QWidget* window) {
        auto* table = window->findChild<QTableWidget*>("tableWidget");
        EXPECT_EQ(window->geometry(), Controller::instance()->root->geometry()) << "a root wider than 700";
        for (int row = 0; row < table->rowCount(); ++row) {
            heights << table->rowHeight(row);
            auto* button = qobject_cast<QToolButton*>(table->cellWidget(row, 2));
            states << button->text();
            button->click();
            PluginInstallErrorWidget* popup = PluginInstallErrorWidget::current();
            // One reason per row, empty when no pop-up is visible. The pop-up is shared and
            // outlives the row, so it is hidden after reading. Left open, it would pass for the
            // reason of the next row.
            reasons << (popup && popup->isVisible() ? popup->reason() : QString());
            if (popup)
                popup->hide();
        }
        window->findChild<QToolButton*>("btnOk")->click();
    });
    child<QToolButton>(*page, "btnAutoRepair")->click();
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_EQ(heights, QList<int>({55, 55}));
    ASSERT_EQ(states.size(), 2);
    // The order of the two rows is not relied on. The failed row is looked up, and the other is 1
    // - failed: if row 0 failed, row 1 is the repaired one.
    const int failed = states.indexOf("修复失败");
    ASSERT_GE(failed, 0);
    EXPECT_EQ(states[1 - failed], "修复成功");
    EXPECT_TRUE(reasons[1 - failed].isEmpty()) << "an ok row opens nothing";
    EXPECT_TRUE(reasons[failed].startsWith("插件文件拷贝失败")) << reasons[failed].toStdString();
}

TEST_F(BasicSettingsTest, ResultDialogPlacementAndReusedReasonPopup)
{
    // A root wider than the dialog is covered completely. At 700 or less the dialog keeps its size
    // and is centred: the second case gives y = 20 + (601 - 500) / 2 = 70, and the third x = (651
    // - 700) / 2 = -24, as integer division rounds towards zero. The position may thus lie outside
    // the root.
    EXPECT_EQ(PluginInstallResultWidget::placement(QRect(10, 20, 1271, 796), QSize(700, 500)),
              QRect(10, 20, 1271, 796));
    EXPECT_EQ(PluginInstallResultWidget::placement(QRect(10, 20, 700, 601), QSize(700, 500)), QRect(10, 70, 700, 500));
    EXPECT_EQ(PluginInstallResultWidget::placement(QRect(0, 0, 651, 400), QSize(700, 500)), QRect(-24, -50, 700, 500));
    PluginInstallErrorWidget::showReason(QPoint(900, 300), "第一个原因");
    PluginInstallErrorWidget* popup = PluginInstallErrorWidget::current();
    ASSERT_NE(popup, nullptr);
    // The pop-up is placed relative to the given point: 300 to the left, and 60 up then 27 down,
    // so (900, 300) gives (600, 267).
    EXPECT_EQ(popup->pos(), QPoint(900 - 300, 300 - 60 + 27));
    PluginInstallErrorWidget::showReason(QPoint(900, 400), "第二个原因");
    // A second reason moves and refills the pop-up already there, so no more than one is open at a
    // time.
    EXPECT_EQ(PluginInstallErrorWidget::current(), popup);
    EXPECT_EQ(popup->reason(), "第二个原因");
    EXPECT_EQ(popup->pos(), QPoint(600, 367));
    EXPECT_TRUE(popup->property("class_amended").toBool());
}

// The reason of a failed copy names two long paths: it wraps whole in the
// pop-up, which grows for it, with the picture beside the words.
TEST_F(BasicSettingsTest, ALongReasonWrapsWholeBesideThePicture)
{
    const QString reason = QStringLiteral(
        "插件文件拷贝失败: /opt/Autodesk/3ds Max 2024/scripts/startup/ostrick_startup.mse -> "
        "/home/customer/.local/share/Autodesk/3dsMax/2024-64bit/ENU/scripts/startup/ostrick_startup.mse，"
        "请关闭3dsMax后重试。");
    // The short reason guards the normal layout, the long one the growth. Each gets a pop-up of
    // its own, so the second does not inherit the size of the first.
    for (const QString& shown : {QStringLiteral("路径不正确，没有在路径下找到3dsMax.exe"), reason}) {
        SCOPED_TRACE(shown.toStdString());
        PluginInstallErrorWidget popup;
        popup.setReason(shown);
        popup.show();
        // Wrapping and growing are done by the layouts, so the geometry means nothing until they
        // have settled.
        TestKit::SettleLayouts(&popup);
        EXPECT_EQ(popup.reason(), shown);
        auto* picture = popup.findChild<QLabel*>("labPicture");
        ASSERT_NE(picture, nullptr);
        for (const char* text : {"labTitle", "labContent"})
            EXPECT_FALSE(picture->geometry().intersects(popup.findChild<QLabel*>(text)->geometry())) << text;
        TestKit::ExpectTextsFit(&popup, "reason pop-up");
        saveScreenshot(&popup,
                       shown == reason ? "plugin_install_error_widget_long" : "plugin_install_error_widget_short");
    }
}

// The logo beside "关于Ostrick" is a picture as tall as its label, not the
// brand's word shrunk into it.
TEST_F(BasicSettingsTest, TheAboutLogoFillsItsLabel)
{
    auto page = makePage();
    QLabel* logo = child<QLabel>(*page, "labLogo");
    const QImage image = logo->grab().toImage();
    // The corner pixel is taken as the background. Rows that hold at least one pixel of another
    // colour count as drawn.
    const QRgb ground = image.pixel(0, 0);
    int drawnRows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != ground) {
                ++drawnRows;
                // Leaves the row at its first drawn pixel, so that rows are counted and not
                // pixels.
                break;
            }
        }
    }
    // Two thirds leaves room for a margin: a label 30 high needs at least 20 drawn rows.
    EXPECT_GE(drawnRows, logo->height() * 2 / 3) << "of " << logo->height();
}

TEST_F(BasicSettingsTest, UpdateCheckThreeOutcomes)
{
    // Sends the version query to the loopback server. The route for the query is set again before
    // each click, so one page goes through the outcomes in turn.
    ASSERT_TRUE(Settings::Instance()->Set("Ostrick", "ScriptUpdateSite", web.Url()));
    auto page = makePage();
    QSignalSpy updated(page.get(), &BasicSettingsWidget::sglUpdateSuccess);

    web.Route("GET", "/api/client_v2/maxScript", TestKit::HttpReply::Text(200, R"({"update": false})"));
    child<QToolButton>(*page, "btnCheckUpdate")->click();
    auto box = awaitBox(Kind::Info);
    EXPECT_EQ(box.title, "无需更新");
    EXPECT_EQ(box.text, "当前客户端处于最新版本");
    EXPECT_EQ(sink->Shown(Kind::Wait).size(), 1) << "behind the wait box";

    web.Route("GET", "/api/client_v2/maxScript", TestKit::HttpReply::Text(500, "down"));
    child<QToolButton>(*page, "btnCheckUpdate")->click();
    box = awaitBox(Kind::Error);
    EXPECT_EQ(box.title, "检测更新失败");
    EXPECT_TRUE(box.text.startsWith("查询更新失败: ")) << box.text.toStdString();

    const QByteArray package = "not the announced package";
    web.Route("GET", "/package", TestKit::HttpReply::Text(200, package));
    // The announced checksum does not fit the bytes served, so the download succeeds and the check
    // after it has to refuse the package.
    const QJsonObject announce{{"update", true}, {"downloadUrl", web.Url("/package")}, {"md5", "0123"}};
    web.Route("GET", "/api/client_v2/maxScript", TestKit::HttpReply::Text(200, QJsonDocument(announce).toJson()));
    child<QToolButton>(*page, "btnCheckUpdate")->click();
    // The failed query above already left one error box, hence 2.
    box = awaitBox(Kind::Error, 2);
    EXPECT_EQ(box.text, "更新包校验失败: MD5不一致");

    // An installation has to exist for the update to reach. Its name and version in the log show
    // that it was handled.
    addMax("26.0", "Autodesk 3ds Max 2024", "Max2024", true);
    const QJsonObject good{{"update", true},
                           {"downloadUrl", web.Url("/package")},
                           {"md5", QString(QCryptographicHash::hash(package, QCryptographicHash::Md5).toHex())}};
    web.Route("GET", "/api/client_v2/maxScript", TestKit::HttpReply::Text(200, QJsonDocument(good).toJson()));
    child<QToolButton>(*page, "btnCheckUpdate")->click();
    ASSERT_TRUE(TestKit::WaitFor([&] { return updated.count() == 1; }));
    // The one info box is still that of the first outcome: a finished update is announced by the
    // signal and not by another box.
    EXPECT_EQ(sink->Shown(Kind::Info).size(), 1);
    EXPECT_TRUE(logs->Contains("Autodesk 3ds Max 2024 2024 "));
    Settings::Instance()->Set("Ostrick", "ScriptUpdateSite", "");
}

TEST_F(BasicSettingsTest, CacheClearingIsRefusedWhileAnUploadRuns)
{
    // No cache folder is stored, so the page uses the system's temporary folder, and a task folder
    // placed there is what clearing has to remove.
    const QString folder = QDir::temp().filePath("ostrick_task1");
    QDir().mkpath(folder);
    auto page = makePage();
    Functions::setUploadingChecker([] { return true; });
    child<QToolButton>(*page, "btnClearCache")->click();
    auto box = awaitBox(Kind::Warning);
    EXPECT_EQ(box.title, "清理失败");
    EXPECT_EQ(box.text, "当前有任务正在上传，请稍后再清理缓存。");
    // The refusal comes before anything is deleted. The same folder then proves the second half,
    // where no upload runs.
    EXPECT_TRUE(QFileInfo::exists(folder));

    Functions::setUploadingChecker([] { return false; });
    child<QToolButton>(*page, "btnClearCache")->click();
    box = awaitBox(Kind::Info);
    EXPECT_EQ(box.title, "清理成功");
    EXPECT_EQ(box.text, "Ostrick缓存文件已被清空");
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(BasicSettingsTest, NetworkResetSaysDoneOnlyWhenItRanAndExitedZero)
{
    const QString program = app.filePath("fake-reset");
    // Prints its argument, then exits with 0 for "ok". Otherwise it writes "denied" to the error
    // output and exits with 3, so the test can follow both streams and the exit code.
    TestKit::WriteFile(program, "#!/bin/sh\necho \"reset $1\"\n[ \"$1\" = ok ] && exit 0\necho denied >&2\nexit 3\n");
    // A written file is not executable by itself, and without this bit even the "ok" row would
    // fail to start.
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    auto page = makePage();
    const struct {
        QString command;
        Kind kind;
        QString text; // contained
    } cases[] = {
        {program + " ok", Kind::Info, "重置完成"},
        {program + " no", Kind::Error, "denied"},
        {"", Kind::Error, "重置失败: "},
    };
    int infos = 0;
    int errors = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        Settings::Instance()->Set("Ostrick", "NetworkResetCommand", c.command);
        // The number of info boxes before the click is also the index of the notice that this
        // click brings up first.
        const int notices = sink->Shown(Kind::Info).size();
        child<QToolButton>(*page, "btnNetReset")->click();
        EXPECT_EQ(sink->Shown(Kind::Info)[notices].title, "重置网络");
        EXPECT_TRUE(sink->Shown(Kind::Info)[notices].text.startsWith("重置网络是Windows的系统功能"));
        // A success is an info box like the notice before it, so it is the second new one. In the
        // first row notices is 0 and the wait is for 2. The failures come as errors, counted one
        // by one: 1 for the second row and 2 for the third.
        const auto box = c.kind == Kind::Info ? awaitBox(Kind::Info, notices + 2) : awaitBox(Kind::Error, ++errors);
        infos += c.kind == Kind::Info;
        EXPECT_EQ(box.title, "重置网络");
        EXPECT_TRUE(box.text.contains(c.text)) << box.text.toStdString();
    }
    EXPECT_TRUE(logs->Contains("重置网络reset ok"));
    // One wait box per row, including the row whose command could not be run.
    EXPECT_EQ(sink->Shown(Kind::Wait).size(), 3);
    Settings::Instance()->Set("Ostrick", "NetworkResetCommand", "");
}

TEST_F(BasicSettingsTest, LogUploadOutcomes)
{
    auto page = makePage();
    // The upload target is not set up yet, so this click must end in an error with some reason.
    child<QToolButton>(*page, "btnUploadLog")->click();
    auto box = awaitBox(Kind::Error);
    EXPECT_EQ(box.title, "上传日志失败");
    EXPECT_FALSE(box.text.isEmpty());

    const auto moto = TestKit::ReadMotoState();
    ASSERT_TRUE(moto) << moto.error().toStdString();
    const auto bucket = TestKit::NewBucket(*moto);
    ASSERT_TRUE(bucket) << bucket.error().toStdString();
    QDir().mkpath(Logs::LogDir());
    // Gives the upload something to send.
    TestKit::WriteFile(Logs::LogDir() + "/OstrickTrayDock.log", "I 日志\n");
    Settings* settings = Settings::Instance();
    settings->Set("LogUpload", "Endpoint", moto->endpoint);
    settings->Set("LogUpload", "Region", moto->region);
    settings->Set("LogUpload", "Bucket", *bucket);
    settings->Set("LogUpload", "AccessKey", moto->accessKey);
    // The secret key is stored sealed and in Base64, unlike the other values, so the test has to
    // protect it in the same way before writing it.
    const auto sealed = Platform::DataProtection::Protect(moto->secretKey.toUtf8());
    ASSERT_TRUE(sealed);
    settings->Set("LogUpload", "SecretKey", QString::fromLatin1(sealed->toBase64()));
    child<QToolButton>(*page, "btnUploadLog")->click();
    // Success and failure arrive as the same kind of box. The wait is therefore for the second
    // one, and the title tells them apart.
    box = awaitBox(Kind::Error, 2);
    EXPECT_EQ(box.title, "上传日志成功");
    EXPECT_EQ(box.text, "上传成功。");
}

TEST_F(BasicSettingsTest, WhiteListAndContextMenu)
{
    auto page = makePage();
    child<QToolButton>(*page, "btnExeListCopy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "Ostrick\nOstrickTrayDock\nosk_downloader\nosk_uploader\nosk_7z");
    ASSERT_NE(ToolTip::current(), nullptr);
    EXPECT_EQ(ToolTip::current()->text(), "复制成功");
    EXPECT_TRUE(ToolTip::current()->isVisible());
    // The tip is hidden and not destroyed, so current() can still be asked after its time is up.
    EXPECT_TRUE(TestKit::WaitFor([] { return !ToolTip::current()->isVisible(); }));

    QStringList offered;
    // Takes the user's place at the menu: it records the entries offered and returns the one to
    // choose.
    ContextMenu::setPicker([&](const QStringList& entries) {
        offered = entries;
        return QStringLiteral("打开安装目录");
    });
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.get(), &left);
    // Checked before the right click, which fills the list. A left click must not open the menu.
    EXPECT_TRUE(offered.isEmpty());
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(page.get(), &right);
    EXPECT_EQ(offered, QStringList{"打开安装目录"});
    ASSERT_EQ(openedLinks.size(), 1);
    // The entry opens the application folder that SetUp has set.
    EXPECT_EQ(openedLinks[0], QUrl::fromLocalFile(app.path()));
}

TEST_F(BasicSettingsTest, NetworkDiagnosisOpensTheConfiguredPage)
{
    Settings::Instance()->Set("Ostrick", "SpeedTestPage", "https://speed.site.test/run");
    auto page = makePage();
    child<QToolButton>(*page, "btnNetCheck")->click();
    ASSERT_EQ(openedLinks.size(), 1);
    EXPECT_EQ(openedLinks[0], QUrl("https://speed.site.test/run"));
    Settings::Instance()->Set("Ostrick", "SpeedTestPage", "");
}

TEST_F(BasicSettingsTest, TheMainPageShowsItAtRowFourAndPassesItsSignals)
{
    MainPageWidget* main = mainPage();
    // The page that the main page built itself, not one from makePage, as the connection between
    // the two is what is tested.
    auto* page = main->findChild<BasicSettingsWidget*>();
    ASSERT_NE(page, nullptr);
    QSignalSpy relayed(main, &MainPageWidget::sglUpdateSuccess);
    // Sent by hand, so the relay is tested without running an update.
    emit page->sglUpdateSuccess();
    EXPECT_EQ(relayed.count(), 1);
    main->findChild<QRadioButton*>("btn_main_menu_basic_settings")->click();
    EXPECT_EQ(main->findChild<QStackedWidget*>("stackedWidget")->currentWidget(), page);
}

TEST_F(BasicSettingsTest, ScreenshotsInEachSkin)
{
    signInWith(80.0f, 3);
    QList<QImage> pages;
    QList<QImage> results;
    QList<QImage> errors;
    for (int skin = 0; skin < 3; ++skin) {
        // The skin is set before the widgets are made, and each round builds new ones, so a
        // picture cannot carry over the look of the skin before.
        LocalSettings::instance()->setValue("skin", QString::number(skin));
        auto page = makePage();
        pages << saveSkinnedScreenshot(page.get(), QStringLiteral("basic_settings_widget_%1").arg(skin),
                                       "basic_settings_widget", skin);
        PluginInstallResultWidget dialog(nullptr);
        // One repaired and one failed row, so that the picture shows both states in each skin.
        dialog.addResult({true, {}, "Autodesk 3ds Max 2024", "2024", "/opt/Autodesk/3ds Max 2024"});
        dialog.addResult({false, "插件文件拷贝失败", "Autodesk 3ds Max 2023", "2023", "/opt/Autodesk/3ds Max 2023"});
        dialog.show();
        results << saveSkinnedScreenshot(&dialog, QStringLiteral("plugin_install_result_widget_%1").arg(skin),
                                         "plugin_install_result_widget", skin);
        PluginInstallErrorWidget popup;
        popup.show();
        errors << saveSkinnedScreenshot(&popup, QStringLiteral("plugin_install_error_widget_%1").arg(skin),
                                        "plugin_install_error_widget", skin);
    }
    // Compares the pictures of one widget across the skins, which catches a skin that is stored
    // but not applied.
    expectSkinsChangeThePicture(pages, "basic_settings_widget");
    expectSkinsChangeThePicture(results, "plugin_install_result_widget");
    expectSkinsChangeThePicture(errors, "plugin_install_error_widget");
    LocalSettings::instance()->setValue("skin", QString());
}

TEST_F(BasicSettingsTest, OfficialAccountQrIsTheConfiguredWebSite)
{
    signInWith(80.0f, 0);
    Settings::Instance()->Set("Ostrick", "WebSite", "https://www.site.test");
    auto page = makePage();
    // Cleared again as soon as the page stands: the code must have been drawn from the address
    // while the page was built and shown.
    Settings::Instance()->Set("Ostrick", "WebSite", "");
    const QPixmap shown = child<QLabel>(*page, "labQROstrick")->pixmap(Qt::ReturnByValue);
    // Both sides are brought to one format, because QImage counts images of different formats as
    // unequal even when they look the same.
    EXPECT_EQ(shown.toImage().convertToFormat(QImage::Format_RGB32),
              MakeQrImage("https://www.site.test", 180).convertToFormat(QImage::Format_RGB32));
}

} // namespace
} // namespace OstrickTest
