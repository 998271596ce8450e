// The underway page as a new user meets it: service tasks after sign-in, a
// scene handed over through the local RPC socket and uploaded to moto's S3
// server, model conversions packed by the real 7-Zip, retry and cancel.
#include <signal.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <Utils/S3.h>

#include "Logic/functions.h"
#include "Logic/plugin_manager.h"
#include "Logic/settings.h"
#include "Pages/underway_widget.h"
#include "Session/sessionRe.h"
#include "Support/Files.h"
#include "Support/Wait.h"
#include "WgtOstrick.h"
#include "Widgets/context_menu.h"
#include "Pages/main_page_widget.h"
#include "Widgets/underway_task_widget.h"
#include "underway_test_kit.h"
#include "upload_test_kit.h"

namespace OstrickTest {
namespace {

using namespace std::chrono_literals;
using Kind = MessageBoxSink::Kind;

// Every file below `folder` (links not followed) with its bytes, and every
// link with its target.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(folder).relativeFilePath(info.filePath());
        if (info.isSymLink())
            files[name] = "-> " + info.symLinkTarget().toUtf8();
        else if (info.isFile())
            files[name] = TestKit::ReadFile(info.filePath());
        else
            files[name] = "<folder>";
    }
    return files;
}

class UnderwayPageTest : public UnderwayTest {
protected:
    UnderwayTaskWidget* rowOf(const QString& taskId)
    {
        for (UnderwayTaskWidget* row : rowWidgets())
            if (row->isVisible() && row->taskId() == taskId)
                return row;
        return nullptr;
    }
    bool rowShows(const QString& status)
    {
        return TestKit::WaitFor([&] { return !rows().isEmpty() && rows()[0].status == status; }, 20s);
    }
};

TEST_F(UnderwayPageTest, ANewUserSeesTheServiceTasksAfterSignIn)
{
    openPage({{"t-render", 50}, {"t-wait", 10}, {"t-done", 100}});
    ASSERT_TRUE(TestKit::WaitFor([&] { return rows().size() == 2; }));
    QStringList ids = {rows()[0].taskId, rows()[1].taskId};
    ids.sort();
    EXPECT_EQ(ids, QStringList({"t-render", "t-wait"}));
    for (const RowView& row : rows()) {
        EXPECT_EQ(row.page, row.taskId == "t-render" ? "pagePreview" : "pageWaitAnimation");
        EXPECT_TRUE(row.checkBox);
    }
}

TEST_F(UnderwayPageTest, AHandedOverSceneWaitsUploadsIsAnnouncedAndLeaves)
{
    openPage();
    const QString folder = sceneFolder("handover");
    auto gate = std::make_unique<QueueGate>(uploadQueue());
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const auto config = uploadConfigReply(moto, bucket, moto.secretKey, "tok-0123456789abcdef/+=&");
    fake->SetHandler("FindTaskUploadConfig", [released, config](const FakeOstrick::CallRecord&) {
        released.wait_for(20s);
        return FakeOstrick::Reply::Of(config);
    });
    handOver("s.max", folder, R"({"Cameras":[{"Name":"CamA"},{"Name":"CamB"}]})");
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows()[0].status, "等待上传");
    EXPECT_EQ(rows()[0].desc, "等待其他任务上传完成");
    EXPECT_EQ(rows()[0].camera, "CamA,CamB");
    EXPECT_EQ(rows()[0].page, "pageWaitAnimation");
    EXPECT_FALSE(rows()[0].checkBox);
    EXPECT_TRUE(page()->isUploading());

    gate->open();
    ASSERT_TRUE(rowShows("上传中"));
    EXPECT_TRUE(rows()[0].desc.startsWith("网速: ")) << rows()[0].desc.toStdString();
    EXPECT_EQ(rows()[0].page, "pageProgress");

    const size_t syncs = fake->CallCount("SyncAssets");
    release.set_value();
    ASSERT_TRUE(TestKit::WaitFor([&] { return rows().isEmpty(); }, 20s));
    EXPECT_EQ(fake->CallCount("NotifyTaskUploadCompleted"), 1u);
    EXPECT_TRUE(callsReach("SyncAssets", syncs + 1));
    EXPECT_FALSE(page()->isUploading());
    EXPECT_TRUE(TestKit::WaitFor([&] { return !QFileInfo::exists(folder); }));
}

TEST_F(UnderwayPageTest, APackedSceneIsPackedUploadedAnnouncedAndLeaves)
{
    openPage();
    const QString folder = sceneFolder("packed");
    page()->slotSubmitNewRenderTask("s.max", folder, R"({"Cameras":[{"Name":"CamA"}]})", "max", false);
    // The row may come and go within one turn of the events: the outcome is
    // awaited, an announced upload or a failed row.
    QList<RowView> shown;
    ASSERT_TRUE(TestKit::WaitFor(
        [&] {
            shown = rows();
            if (shown.isEmpty())
                return fake->CallCount("NotifyTaskUploadCompleted") > 0;
            return shown[0].status == "压缩失败" || shown[0].status == "上传失败";
        },
        30s));
    ASSERT_TRUE(shown.isEmpty()) << page()->findEntry(shown[0].taskId.toStdString()).upload.error;
    EXPECT_EQ(fake->CallCount("NotifyTaskUploadCompleted"), 1u);
    EXPECT_EQ(firstRequest<pb::FindTaskUploadConfigRequest>("FindTaskUploadConfig").sourcepackagemd5().size(), 32u);
    EXPECT_TRUE(TestKit::WaitFor([&] { return !QFileInfo::exists(folder); }));
    EXPECT_TRUE(sink->Shown(Kind::Error).isEmpty());
}

// The 渲染中 badge counts the rows the list shows: a local submission that
// failed stays in the list, and in the count.
TEST_F(UnderwayPageTest, TheBadgeCountsAFailedLocalSubmission)
{
    openPage({{"t-render", 50}, {"t-wait", 10}});
    QLabel* badge = badges().at(0);
    ASSERT_TRUE(TestKit::WaitFor([&] { return badge->isVisible() && badge->text() == "2"; }));
    fake->Push("FindTaskUploadConfig", refusal<pb::FindTaskUploadConfigResponse>("上传配置被拒绝"));
    handOver("s.max", sceneFolder("refused"));
    ASSERT_TRUE(rowShows("上传失败"));
    EXPECT_EQ(rows().size(), 3);
    EXPECT_TRUE(TestKit::WaitFor([&] { return badge->text() == "3"; })) << badge->text().toStdString();
    EXPECT_TRUE(badge->isVisible());
}

TEST_F(UnderwayPageTest, ARefusedUploadShowsItsErrorAndOneRetrySucceeds)
{
    openPage();
    fake->Push("FindTaskUploadConfig", refusal<pb::FindTaskUploadConfigResponse>("上传配置被拒绝"));
    const QString folder = sceneFolder("refused");
    handOver("s.max", folder);
    ASSERT_TRUE(rowShows("上传失败"));
    EXPECT_EQ(rows()[0].page, "pageShowError");
    EXPECT_FALSE(page()->isUploading());
    const QString id = rows()[0].taskId;
    rowOf(id)->findChild<QPushButton*>("btnShowError")->click();
    ASSERT_EQ(sink->Shown(Kind::Error).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "上传失败");
    EXPECT_EQ(sink->Shown(Kind::Error)[0].text, "上传配置被拒绝");

    auto gate = std::make_unique<QueueGate>(uploadQueue());
    QStringList entries;
    ContextMenu::setPicker([&entries](const QStringList& shown) {
        entries = shown;
        return QStringLiteral("重新上传");
    });
    rowOf(id)->findChild<QToolButton*>("btnMore")->click();
    EXPECT_EQ(entries, QStringList({"重新上传", "取消任务"}));
    EXPECT_TRUE(uploadQueue()->contains(id.toStdString()));
    EXPECT_EQ(rows()[0].status, "上传失败"); // unchanged until the task starts
    page()->slotUploadRetry(id);             // still queued: refused
    ContextMenu::setPicker({});

    gate->open();
    ASSERT_TRUE(TestKit::WaitFor([&] { return rows().isEmpty(); }, 20s));
    EXPECT_EQ(fake->CallCount("FindTaskUploadConfig"), 2u);
    EXPECT_TRUE(logs->Contains("验证temp文件夹下文件是否完整"));
    EXPECT_EQ(sink->Shown(Kind::Error).size(), 1);
}

TEST_F(UnderwayPageTest, AFailedRetryOpensItsErrorWithoutAClick)
{
    openPage();
    fake->Push("FindTaskUploadConfig", refusal<pb::FindTaskUploadConfigResponse>("第一次"));
    fake->Push("FindTaskUploadConfig", refusal<pb::FindTaskUploadConfigResponse>("第二次"));
    handOver("s.max", sceneFolder("twice"));
    ASSERT_TRUE(rowShows("上传失败"));
    page()->slotUploadRetry(rows()[0].taskId);
    ASSERT_TRUE(TestKit::WaitFor([&] { return sink->Shown(Kind::Error).size() == 1; }, 20s));
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "上传失败");
    EXPECT_EQ(sink->Shown(Kind::Error)[0].text, "第二次");
    EXPECT_EQ(page()->findEntry(rows()[0].taskId.toStdString()).upload.retryCount, 1);
}

// Signed out, a scene handed over cannot be uploaded: the plug-in still gets
// its "ok", the row fails at once saying why, nothing is asked of the
// service, and after the sign-in a retry uploads it as a first attempt.
TEST_F(UnderwayPageTest, ASceneHandedOverSignedOutFailsAtOnceAndUploadsAfterTheSignIn)
{
    ASSERT_NE(mainPage(), nullptr);
    ASSERT_EQ(SessionRe::instance()->userId(), -1);
    handOver("s.max", sceneFolder("signed-out"));
    ASSERT_TRUE(TestKit::WaitFor([&] { return !sink->Shown(Kind::Error).isEmpty(); }));
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "上传失败");
    EXPECT_EQ(sink->Shown(Kind::Error)[0].text, "请先登录Ostrick客户端");
    ASSERT_TRUE(markerCallThroughThePool());
    EXPECT_EQ(fake->CallCount("FindTaskUploadConfig"), 0u);

    openPage();
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows()[0].status, "上传失败");
    EXPECT_EQ(rows()[0].page, "pageShowError");
    const QString id = rows()[0].taskId;
    EXPECT_EQ(page()->findEntry(id.toStdString()).upload.error, "请先登录Ostrick客户端");
    EXPECT_FALSE(page()->isUploading());

    page()->slotUploadRetry(id);
    ASSERT_TRUE(TestKit::WaitFor([&] { return rows().isEmpty(); }, 20s))
        << page()->findEntry(id.toStdString()).upload.error;
    EXPECT_EQ(fake->CallCount("FindTaskUploadConfig"), 1u);
    EXPECT_EQ(fake->CallCount("NotifyTaskUploadCompleted"), 1u);
    EXPECT_TRUE(logs->Contains("记录temp文件夹下所有文件的大小")) << "the retry was the first attempt";
    EXPECT_EQ(sink->Shown(Kind::Error).size(), 1u);
}

// The local plug-in server takes scenes from the start, before the main
// page has its content (nobody signed in, the window never shown): a scene
// handed over then is on the underway page once it is.
TEST_F(UnderwayPageTest, AHandOverBeforeTheMainPageIsBuiltIsKept)
{
    auto* main = qobject_cast<MainPageWidget*>(WgtOstrick::Instance(nullptr)->widget(1));
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->findChild<UnderwayWidget*>(), nullptr);
    auto gate = std::make_unique<QueueGate>(uploadQueue());
    handOver("early.max", sceneFolder("early"));
    ASSERT_TRUE(TestKit::WaitFor([&] { return main->findChild<UnderwayWidget*>() != nullptr; }));
    openPage();
    const QList<RowView> shown = rows();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].scene, "early.max");
}

TEST_F(UnderwayPageTest, ReportsThatComeAfterThePageIsGoneAreDropped)
{
    openPage();
    auto gate = std::make_unique<QueueGate>(uploadQueue());
    const QString folder = sceneFolder("late");
    auto* gone = new UnderwayWidget(nullptr);
    gone->slotSubmitNewRenderTask("s.max", folder, "{}", "max", true);
    delete gone;
    gate->open();
    // Uploaded and announced, every step reported into a callback whose page
    // has gone.
    ASSERT_TRUE(TestKit::WaitFor([&] { return !QFileInfo::exists(folder); }, 30s));
    EXPECT_EQ(fake->CallCount("NotifyTaskUploadCompleted"), 1u);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(UnderwayPageTest, AModelConversionPacksEachFileInItsOwnFolder)
{
    openPage();
    fake->Set("FindTaskUploadConfig", refusal<pb::FindTaskUploadConfigResponse>("停在这里"));
    QTemporaryDir models;
    TestKit::WriteFile(models.filePath("a.max"), QByteArray(4096, 'a'));
    TestKit::WriteFile(models.filePath("b.max"), QByteArray(4096, 'b'));
    zipGate = std::make_unique<QueueGate>(zipQueue());
    QSignalSpy refreshes(page(), &UnderwayWidget::sglRefresh);
    page()->submitModelConvertTask({models.filePath("a.max"), models.filePath("b.max")}, "2018");
    EXPECT_EQ(refreshes.count(), 1);
    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(rows()[0].scene, "b");
    EXPECT_EQ(rows()[1].scene, "a");
    EXPECT_EQ(rows()[0].camera, "模型转换至2018");
    EXPECT_EQ(rows()[0].status, "等待压缩");
    QStringList packages;
    for (const RowView& row : rows())
        packages << QString::fromStdString(page()->findEntry(row.taskId.toStdString()).upload.packagePath);
    for (const QString& package : packages) {
        EXPECT_TRUE(package.startsWith(QDir::tempPath() + "/ostrick_")) << package.toStdString();
        EXPECT_TRUE(QFileInfo(package).fileName().startsWith(QFileInfo(package).dir().dirName().mid(8)));
    }
    EXPECT_NE(QFileInfo(packages[0]).dir(), QFileInfo(packages[1]).dir());

    zipGate->open();
    ASSERT_TRUE(TestKit::WaitFor(
        [&] { return rows().size() == 2 && rows()[0].status == "上传失败" && rows()[1].status == "上传失败"; }, 30s));
    for (const QString& package : packages)
        EXPECT_TRUE(TestKit::ReadFile(package).startsWith("PK")) << package.toStdString();
}

TEST_F(UnderwayPageTest, AConversionWhosePackingFailsShowsCompressionFailed)
{
    openPage();
    page()->submitModelConvertTask({QDir::tempPath() + "/missing/none.max"}, "2020");
    ASSERT_TRUE(rowShows("压缩失败"));
    page()->slotShowTaskErrorMessage(rows()[0].taskId);
    ASSERT_EQ(sink->Shown(Kind::Error).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "压缩失败");
    EXPECT_FALSE(sink->Shown(Kind::Error)[0].text.isEmpty());
}

TEST_F(UnderwayPageTest, CancellingAConversionBeingPackedStopsSevenZipAndDeletesItsFolder)
{
    QTemporaryDir application;
    const QString pidFile = application.filePath("7z.pid");
    TestKit::WriteFile(
        application.filePath("7z/osk_7z"),
        QString("#!/bin/sh\nmkdir -p \"$(dirname \"$6\")\" && touch \"$6\"\necho $$ > '%1'\nexec sleep 60\n")
            .arg(pidFile)
            .toUtf8());
    QFile(application.filePath("7z/osk_7z")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Functions::setApplicationDir(application.path());
    openPage();
    QTemporaryDir models;
    TestKit::WriteFile(models.filePath("a.max"), "model");
    page()->submitModelConvertTask({models.filePath("a.max")}, "2018");
    ASSERT_TRUE(rowShows("压缩中"));
    ASSERT_TRUE(TestKit::WaitFor([&] { return !TestKit::ReadFile(pidFile).trimmed().isEmpty(); }));
    const int pid = TestKit::ReadFile(pidFile).trimmed().toInt();
    const QString id = rows()[0].taskId;
    const QString folder =
        QFileInfo(QString::fromStdString(page()->findEntry(id.toStdString()).upload.packagePath)).path();
    ASSERT_TRUE(QFileInfo(folder).isDir());

    sink->AnswerQuestion(true);
    page()->slotCancelTask(id);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(sink->Shown(Kind::Question)[0].text, "任务正在提交中，确定要取消任务吗？");
    EXPECT_TRUE(TestKit::WaitFor([&] { return ::kill(pid, 0) != 0; }));
    EXPECT_TRUE(TestKit::WaitFor([&] { return !zipQueue()->contains(id.toStdString()); }));
    EXPECT_FALSE(page()->isUploading());
    Functions::setApplicationDir(QString());
}

TEST_F(UnderwayPageTest, CancellingAHandOverFromOutsideTheRootsKeepsItsFolder)
{
    openPage();
    zipGate = std::make_unique<QueueGate>(zipQueue());
    const QString outside = QDir::homePath() + "/scenes/kept";
    TestKit::WriteFile(outside + "/s.max", "scene");
    page()->slotSubmitNewRenderTask("s.max", outside, "{}", "max", false);
    const QString id = rows()[0].taskId;
    sink->AnswerQuestion(true);
    page()->slotCancelTask(id);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(outside + "/s.max"));
    EXPECT_TRUE(logs->Contains("保留"));
    EXPECT_TRUE(logs->Contains("删除缓存文件夹 " + outside.toStdString() + " 0"));
}

// Any local process can send command 2: only a folder strictly inside the
// cache folder or the system temporary folder is taken, links resolved.
TEST_F(UnderwayPageTest, HandOverTable)
{
    openPage();
    const QString cache = QDir::homePath() + "/osk-cache";
    LocalSettings::instance()->setCacheDir(cache);
    TestKit::WriteFile(cache + "/keep.txt", "cache file");
    const QString outside = QDir::homePath() + "/documents";
    TestKit::WriteFile(outside + "/key.pem", "secret key");
    TestKit::WriteFile(outside + "/sub/notes.txt", "notes");
    ASSERT_TRUE(QFile::link(outside, cache + "/link"));
    TestKit::WriteFile(cache + "/scene-a/s.max", "scene");
    TestKit::WriteFile(QDir::tempPath() + "/scene-b/s.max", "scene");
    const auto before = snapshot(outside);
    const auto cacheBefore = snapshot(cache);
    QSignalSpy handedOver(PluginManager::instance(), &PluginManager::sglNewTask);
    const auto ask = [](const QString& folder) {
        const auto b64 = [](const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); };
        const QJsonObject request{
            {"cmd", 2}, {"max_name", b64("s.max")}, {"temp_dir", b64(folder)}, {"renderer_config", b64("{}")}};
        const QByteArray reply =
            localRpcExchange(localRpcPort(), {framed(QJsonDocument(request).toJson(QJsonDocument::Compact))});
        EXPECT_EQ(reply.left(10).toInt(), reply.size() - 10) << reply.toStdString();
        return QJsonDocument::fromJson(reply.mid(10)).object();
    };

    const struct {
        const char* name;
        QString folder;
    } refused[] = {
        {"the cache folder itself", cache},
        {"the system temporary folder itself", QDir::tempPath()},
        {"a folder outside", outside},
        {"a link inside pointing out", cache + "/link"},
        {"a folder below a link inside pointing out", cache + "/link/sub"},
        {"\"..\" leading out", cache + "/scene-a/../../documents"},
        {"a missing folder", QDir::tempPath() + "/missing"},
        {"a file", cache + "/keep.txt"},
        {"a relative path", "osk-cache/scene-a"},
        {"no path", ""},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const QJsonObject reply = ask(c.folder);
        EXPECT_FALSE(reply["ok"].toBool());
        EXPECT_TRUE(reply["error"].toString().startsWith("Not valid temp_dir"))
            << reply["error"].toString().toStdString();
        EXPECT_EQ(handedOver.count(), 0);
        // The server still answers.
        const QByteArray state = localRpcExchange(localRpcPort(), {framed(R"({"cmd":1})")});
        EXPECT_TRUE(QJsonDocument::fromJson(state.mid(10)).object()["ok"].toBool()) << state.toStdString();
    }
    EXPECT_TRUE(logs->Contains("命令2(提交任务)拒绝了文件夹: " + outside.toStdString()));
    EXPECT_TRUE(rows().isEmpty());

    // Folders inside either place are taken, uploaded and removed; by then
    // anything the refused ones had started would have happened.
    const QStringList accepted = {cache + "/scene-a", QDir::tempPath() + "/scene-b"};
    for (const QString& folder : accepted) {
        SCOPED_TRACE(folder.toStdString());
        const QString resolved = QFileInfo(folder).canonicalFilePath();
        EXPECT_TRUE(ask(folder)["ok"].toBool());
        EXPECT_EQ(handedOver.value(handedOver.count() - 1).value(1).toString(), resolved);
    }
    ASSERT_EQ(handedOver.count(), 2);
    ASSERT_TRUE(
        TestKit::WaitFor([&] { return fake->CallCount("NotifyTaskUploadCompleted") == 2 && rows().isEmpty(); }, 30s));
    for (const QString& folder : accepted)
        EXPECT_TRUE(TestKit::WaitFor([&] { return !QFileInfo::exists(folder); })) << folder.toStdString();
    EXPECT_EQ(snapshot(outside), before);
    auto cacheAfter = cacheBefore;
    cacheAfter.remove("scene-a");
    cacheAfter.remove("scene-a/s.max");
    EXPECT_EQ(snapshot(cache), cacheAfter);
    EXPECT_TRUE(QFileInfo(QDir::tempPath()).isDir());
}

// Inside an accepted folder a linked file goes up only when it resolves
// inside the folder: a link to a key file elsewhere is neither listed nor stored.
TEST_F(UnderwayPageTest, AFileLinkPointingOutOfAHandedOverFolderIsNotUploaded)
{
    openPage();
    fake->Set("NotifyTaskUploadCompleted", notifyReply(false, "通知失败")); // the folder stays to be read
    const QByteArray secret = "-----BEGIN PRIVATE KEY----- not to be uploaded";
    const QString outside = QDir::homePath() + "/.ssh";
    TestKit::WriteFile(outside + "/id_key", secret);
    const QString folder = sceneFolder("with-links");
    ASSERT_TRUE(QFile::link(outside + "/id_key", folder + "/key.pem"));
    ASSERT_TRUE(QFile::link(folder + "/maps/tex.png", folder + "/maps/tex-copy.png"));
    handOver("s.max", folder);
    ASSERT_TRUE(rowShows("上传失败"));
    EXPECT_EQ(fake->CallCount("NotifyTaskUploadCompleted"), 1u);

    QStringList listed;
    for (const QJsonValue file : QJsonDocument::fromJson(TestKit::ReadFile(folder + "/maps/clientRecord.json")).array())
        listed << file["path"].toString();
    EXPECT_EQ(listed, (QStringList{"/maps/tex-copy.png", "/maps/tex.png", "/s.max"}));
    const QByteArray packageList = TestKit::ReadFile(folder + "/cloud-9");
    EXPECT_TRUE(packageList.contains("tex-copy.png")) << packageList.toStdString();
    EXPECT_FALSE(packageList.contains("key.pem")) << packageList.toStdString();

    const auto auth = S3::Auth::New(moto.accessKey.toStdString(), moto.secretKey.toStdString(),
                                    moto.endpoint.toStdString(), moto.region.toStdString(), false);
    const auto stored = S3::ListObjects(auth, bucket.toStdString(), "");
    ASSERT_TRUE(stored) << stored.error();
    const std::string keyObject =
        "upload/1/" + QCryptographicHash::hash(secret, QCryptographicHash::Md5).toHex().toStdString();
    std::vector<std::string> keys;
    for (const auto& object : *stored)
        keys.push_back(object.key);
    EXPECT_FALSE(keys.empty());
    EXPECT_EQ(std::find(keys.begin(), keys.end(), keyObject), keys.end());
    EXPECT_EQ(TestKit::ReadFile(outside + "/id_key"), secret);
}

TEST_F(UnderwayPageTest, CancellingAGoneTaskAsksAndRemovesNothing)
{
    openPage();
    sink->AnswerQuestion(true);
    page()->slotCancelTask("gone");
    EXPECT_EQ(sink->Shown(Kind::Question).size(), 1);
    EXPECT_TRUE(sink->Shown(Kind::Warning).isEmpty());
    EXPECT_FALSE(logs->Contains("删除缓存文件夹"));
}

} // namespace
} // namespace OstrickTest
