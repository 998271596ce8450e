// The upload road: packing with the real 7-Zip, the upload configuration from
// the fake service (keys enciphered under the session token) pointing at
// moto's S3 server, the announcement, and the temporary folder's fate.
#include <algorithm>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <Utils/S3.h>

#include "Common/ostrick_timing.h"
#include "Logic/settings.h"
#include "Logic/transmit/common.h"
#include "Logic/transmit/file_list.h"
#include "Logic/transmit/handover.h"
#include "Logic/transmit/task_uploader.h"
#include "MotoFixture.h"
#include "Support/Files.h"
#include "Support/OtherUser.h"
#include "Support/SwapRace.h"
#include "Support/Wait.h"
#include "bs.pb.h"
#include "session_test_kit.h"
#include "upload_test_kit.h"

namespace OstrickTest {
namespace {

using namespace std::chrono_literals;
using enum transmit::UploadState;
using States = std::vector<transmit::UploadState>;

// Used both for the login and to encipher the keys in configReply(). The two must stay the same,
// or the upload cannot recover the storage keys.
const std::string kToken = "tok-0123456789abcdef/+=&";
// The common tail of the message for a folder whose files are not as recorded. The tests put
// uploadErrorTips or zipErrorTips before it, depending on the step that found the loss.
const char kLost[] = "\n\n错误代码：\n需要重新在3dsMax中提交任务，文件已经丢失。";

// A test builds an entry for the current folder, wraps it with task(), and pushes it with run(),
// which returns once the submission has left both queues. The callback records the reports on the
// way; afterwards the test compares them with what the storage server and the fake service
// received.
class OstrickTaskUploadTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        OstrickTiming timing = OstrickTiming::Get();
        timing.poolPause = 5ms;
        timing.queuePause = 5ms;
        // Two attempts leave room for a repeat while keeping the cases in which the service goes
        // on refusing short.
        timing.uploadConfigAttempts = 2;
        timing.uploadNotifyAttempts = 2;
        OstrickTiming::Set(timing);
        login(kToken, 7);
        auto store = newUploadStore("ostrick-upload");
        // The store must be there before the replies are set, since configReply() reads both moto
        // and bucket.
        ASSERT_TRUE(store) << store.error().toStdString();
        moto = store->moto;
        bucket = store->bucket;
        fake->Set("FindTaskUploadConfig", configReply(moto.secretKey));
        fake->Set("NotifyTaskUploadCompleted", notifyReply(true, ""));
        // Every test starts with an accepted folder. One that needs another must change this field
        // before it calls entry(), which builds its paths from it.
        folder = handedOver(temp.filePath("scene"));
    }

    // A scene folder the local RPC server has accepted, links resolved.
    static QString handedOver(const QString& path)
    {
        // The contents are five and seven bytes long, and the test of the file list counts on
        // these sizes.
        TestKit::WriteFile(path + "/s.max", "scene");
        TestKit::WriteFile(path + "/maps/tex.png", "texture");
        const auto accepted = transmit::acceptHandedOverFolder(path);
        EXPECT_TRUE(accepted) << path.toStdString() << " " << accepted.error().toStdString();
        // The accepted path, links resolved, is what the entries must use. On failure the plain
        // path is returned so the test can go on with the failure already recorded; ASSERT cannot
        // be used in a function that returns a value.
        return accepted.value_or(path);
    }
    // A model conversion's own folder, as the underway page names it.
    static QString conversionFolder()
    {
        // This folder does not pass through acceptHandedOverFolder, yet the conversion test
        // expects it to be uploaded and removed. The random number keeps runs from meeting in the
        // same folder.
        const QString path = QDir::tempPath() + "/ostrick_" + QString::number(QRandomGenerator::global()->generate());
        TestKit::WriteFile(path + "/s.max", "scene");
        return path;
    }

    // The secret is a parameter of its own so that a test can send a well-formed configuration
    // with a wrong key.
    pb::FindTaskUploadConfigResponse configReply(const QString& secret) const
    {
        return uploadConfigReply(moto, bucket, secret, kToken);
    }

    void TearDown() override
    {
        // The settings and the S3 timing belong to the whole process, so a value left here would
        // reach the next test.
        LocalSettings::instance()->setCacheDir(QString());
        S3::Timing::Set({});
        SessionTest::TearDown();
    }

    // In file mode the files are uploaded one by one by a TaskUploader; otherwise a TaskZip packs
    // them first. A task info with cameras stands for a render, an empty one for a model
    // conversion, which has no file list.
    transmit::UploadEntry entry(bool fileMode, const std::string& taskInfo = "{\"Cameras\":[]}") const
    {
        transmit::UploadEntry made;
        made.taskId = "local-1";
        made.sceneName = "s.max";
        made.appType = "max";
        made.taskInfo = taskInfo;
        made.packagePath = (folder + "/local-1.zip").toStdString();
        made.packSource = (folder + "/*").toStdString();
        made.uploadMd5 = fileMode;
        made.uploadDir = folder.toStdString();
        made.state = fileMode ? WaitingToUpload : WaitingToPack;
        return made;
    }
    template <class Task>
    std::shared_ptr<Task> task(transmit::UploadEntry record)
    {
        auto made = std::make_shared<Task>(std::move(record));
        made->callback = [this](const transmit::UploadEntry& report) {
            // Reports come from queue workers. The lock is still held while onUploading runs, so
            // that hook must not call seen() or run(), which take the same mutex and would block
            // for good.
            std::lock_guard lock(mutex);
            states.push_back(report.state);
            last = report;
            if (report.state == Uploading && onUploading)
                onUploading();
        };
        return made;
    }
    // Pushes and waits until neither queue holds the submission.
    void run(const std::shared_ptr<TaskQueue::Task>& made, TaskQueue* queue)
    {
        {
            // The lock ends with this block, before the push: the task's first report needs it.
            // Only the states are cleared; last keeps the previous run's report until a new one
            // comes.
            std::lock_guard lock(mutex);
            states.clear();
        }
        ASSERT_TRUE(queue->push(made));
        // A packed submission moves from the zip queue to the upload queue, so the zip queue is
        // looked at first. In the other order the move could fall between the two looks and end
        // the wait too early.
        ASSERT_TRUE(TestKit::WaitFor(
            [&] { return !zipQueue()->contains("local-1") && !uploadQueue()->contains("local-1"); }, 20s));
    }
    // Lists the bucket with the server's real keys, apart from the uploader, so it shows what was
    // stored and not what was reported. Sorting makes the result independent of the listing order.
    std::vector<std::string> storedKeys() const
    {
        const auto auth = S3::Auth::New(moto.accessKey.toStdString(), moto.secretKey.toStdString(),
                                        moto.endpoint.toStdString(), moto.region.toStdString(), false);
        std::vector<std::string> keys;
        const auto listed = S3::ListObjects(auth, bucket.toStdString(), "");
        EXPECT_TRUE(listed) << listed.error();
        if (listed)
            for (const auto& info : *listed)
                keys.push_back(info.key);
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // Folds neighbouring repeats, since how often a state is reported depends on progress:
    // Uploading, Uploading, Announced becomes two states. A state that comes back later is kept.
    States seen()
    {
        std::lock_guard lock(mutex);
        States unique;
        for (const transmit::UploadState state : states)
            if (unique.empty() || unique.back() != state)
                unique.push_back(state);
        return unique;
    }

    TestKit::MotoState moto;
    QString bucket;
    QTemporaryDir temp;
    QString folder;
    // Guards states and last against the workers. The tests read last without it after run() has
    // returned, when the task has left both queues.
    std::mutex mutex;
    States states;
    transmit::UploadEntry last;
    std::function<void()> onUploading;
};

TEST_F(OstrickTaskUploadTest, FileModeRecordsUploadsAnnouncesAndRemovesTheFolder)
{
    run(task<transmit::TaskUploader>(entry(true)), uploadQueue());
    EXPECT_EQ(seen(), (States{Uploading, Announced}));
    const auto keys = storedKeys();
    EXPECT_EQ(keys.size(), 4u); // s.max, tex.png, clientRecord.json and the package list
    EXPECT_NE(std::find(keys.begin(), keys.end(), "src/cloud-9.json"), keys.end());
    EXPECT_EQ(fake->CallCount("NotifyTaskUploadCompleted"), 1u);
    // The announcement must carry the id given by the service, not the entry's own "local-1".
    EXPECT_EQ(firstRequest<pb::NotifyTaskUploadCompletedRequest>("NotifyTaskUploadCompleted").taskid(), "cloud-9");
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(OstrickTaskUploadTest, TheListNamesEveryFileFromTheFirstAttempt)
{
    // A refused announcement leaves the folder in place, so the list can still be read after the
    // run.
    fake->Set("NotifyTaskUploadCompleted", notifyReply(false, "通知失败"));
    run(task<transmit::TaskUploader>(entry(true)), uploadQueue());
    QFile list(folder + "/maps/clientRecord.json");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    QStringList paths;
    for (const QJsonValue file : QJsonDocument::fromJson(list.readAll()).array())
        paths << file["path"].toString() + ":" + QString::number(file["size"].toInt());
    // The order is compared too, and the list does not name itself although it lies in the same
    // maps folder.
    EXPECT_EQ(paths, (QStringList{"/maps/tex.png:7", "/s.max:5"}));
}

TEST_F(OstrickTaskUploadTest, RefusedAnnouncementKeepsTheFolderAndTheRetryFinishes)
{
    fake->Set("NotifyTaskUploadCompleted", notifyReply(false, "通知失败"));
    run(task<transmit::TaskUploader>(entry(true)), uploadQueue());
    EXPECT_EQ(last.state, UploadFailed);
    EXPECT_EQ(last.error, "通知失败");
    // The retry below uploads this file again, so there is no point in going on without it.
    ASSERT_TRUE(QFileInfo::exists(folder + "/s.max"));

    fake->Set("NotifyTaskUploadCompleted", notifyReply(true, ""));
    transmit::UploadEntry retry = entry(true);
    // A count above zero tells the folder check to expect the list of the first attempt. With
    // zero, that same list would make the submission fail, as FolderCheckCases shows.
    retry.retryCount = 1;
    run(task<transmit::TaskUploader>(retry), uploadQueue());
    EXPECT_EQ(seen(), (States{Uploading, Announced}));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(OstrickTaskUploadTest, FolderCheckCases)
{
    // A first attempt that finds a list already there.
    TestKit::WriteFile(folder + "/maps/clientRecord.json", "[]");
    run(task<transmit::TaskUploader>(entry(true)), uploadQueue());
    EXPECT_EQ(last.state, UploadFailed);
    EXPECT_EQ(last.error, transmit::uploadErrorTips + kLost);

    // A retry after a listed file went.
    TestKit::WriteFile(folder + "/maps/clientRecord.json", R"([{"path": "/s.max", "size": 5}])");
    // The list just written promises s.max with five bytes, so the retry finds a recorded file
    // missing.
    QFile::remove(folder + "/s.max");
    transmit::UploadEntry retry = entry(true);
    retry.retryCount = 1;
    run(task<transmit::TaskUploader>(retry), uploadQueue());
    EXPECT_EQ(last.state, UploadFailed);
    EXPECT_EQ(last.error, transmit::uploadErrorTips + kLost);
    // Both failures come from the folder check, which has to run before the service is asked for
    // anything.
    EXPECT_EQ(fake->CallCount("FindTaskUploadConfig"), 0u);

    // The same two cases for a packed submission stop before packing.
    LocalSettings::instance()->setZipFormat("zip");
    // The folder is still as the last case left it and fails either way: with 0 because a list is
    // already there, with 1 because the listed s.max is gone.
    for (int retryCount : {0, 1}) {
        transmit::UploadEntry packed = entry(false);
        packed.retryCount = retryCount;
        run(task<transmit::TaskZip>(packed), zipQueue());
        EXPECT_EQ(seen(), (States{Packing, PackFailed})) << retryCount;
        EXPECT_EQ(last.error, transmit::zipErrorTips + kLost) << retryCount;
    }
    EXPECT_FALSE(QFileInfo::exists(folder + "/local-1.zip"));
    EXPECT_EQ(fake->CallCount("FindTaskUploadConfig"), 0u);
}

TEST_F(OstrickTaskUploadTest, PackageModeRenderListsPacksUploadsAndAnnounces)
{
    // The upload that follows the packing proves the list the packing wrote.
    LocalSettings::instance()->setZipFormat("zip");
    // The test pushes the packing alone. The states after WaitingToUpload show that the zip task
    // queues the upload itself.
    run(task<transmit::TaskZip>(entry(false)), zipQueue());
    EXPECT_EQ(seen(), (States{Packing, WaitingToUpload, Uploading, Announced})) << last.error;
    EXPECT_TRUE(logs->Contains("记录完成 " + (folder + "/maps/clientRecord.json").toStdString()));
    EXPECT_TRUE(logs->Contains("验证temp文件夹下文件是否完整 " + folder.toStdString()));
    EXPECT_EQ(storedKeys(), (std::vector<std::string>{"src/cloud-9.zip"}));
    EXPECT_EQ(fake->CallCount("NotifyTaskUploadCompleted"), 1u);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(OstrickTaskUploadTest, PackageModeRenderRetryAfterAFailedUploadPacksAgainAndFinishes)
{
    LocalSettings::instance()->setZipFormat("zip");
    // Push answers one call ahead of the standing reply from SetUp. Two attempts are allowed, so
    // asking again would have succeeded; the expected failure shows that a refusal ends the upload
    // at once.
    fake->Push("FindTaskUploadConfig", refusal<pb::FindTaskUploadConfigResponse>("余额不足"));
    run(task<transmit::TaskZip>(entry(false)), zipQueue());
    EXPECT_EQ(seen(), (States{Packing, WaitingToUpload, Uploading, UploadFailed}));
    EXPECT_EQ(last.error, "余额不足");

    transmit::UploadEntry retry = entry(false);
    retry.retryCount = 1;
    // The retry enters at the zip queue again, and the list written by the first packing must now
    // pass the folder check instead of blocking it.
    run(task<transmit::TaskZip>(retry), zipQueue());
    EXPECT_EQ(seen(), (States{Packing, WaitingToUpload, Uploading, Announced})) << last.error;
    EXPECT_EQ(fake->CallCount("NotifyTaskUploadCompleted"), 1u);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(OstrickTaskUploadTest, PackageModeModelConversionPacksAndSkipsTheList)
{
    LocalSettings::instance()->setZipFormat("zip");
    // Set before entry() is called, so that the package path and the pack source lie in this
    // folder and not in the one from SetUp.
    folder = conversionFolder();
    run(task<transmit::TaskZip>(entry(false, "")), zipQueue());
    EXPECT_EQ(seen(), (States{Packing, WaitingToUpload, Uploading, Announced}));
    EXPECT_EQ(storedKeys(), (std::vector<std::string>{"src/cloud-9.zip"}));
    EXPECT_FALSE(QFileInfo::exists(folder));
    const auto request = firstRequest<pb::FindTaskUploadConfigRequest>("FindTaskUploadConfig");
    // An MD5 sum is 16 bytes, hence 32 hex digits; an empty sum would show that the package was
    // not hashed before the request.
    EXPECT_EQ(request.sourcepackagemd5().size(), 32u);
}

TEST_F(OstrickTaskUploadTest, FailuresGiveTheirStatesAndTexts)
{
    fake->Set("FindTaskUploadConfig", refusal<pb::FindTaskUploadConfigResponse>("余额不足"));
    run(task<transmit::TaskUploader>(entry(true)), uploadQueue());
    EXPECT_EQ(last.state, UploadFailed);
    EXPECT_EQ(last.error, "余额不足");

    // The service now grants the upload but hands out a wrong storage key, so the failure comes
    // from the storage and gets the general text instead of the service's own.
    fake->Set("FindTaskUploadConfig", configReply("not-the-secret"));
    transmit::UploadEntry retry = entry(true);
    retry.retryCount = 1;
    run(task<transmit::TaskUploader>(retry), uploadQueue());
    EXPECT_EQ(last.state, UploadFailed);
    // rfind with position 0 can match at the very start only, so this is a prefix check; the
    // detail after the prefix is left open.
    EXPECT_EQ(last.error.rfind(transmit::uploadErrorTips + "\n\n错误代码：\n", 0), 0u);
    EXPECT_EQ(fake->CallCount("NotifyTaskUploadCompleted"), 0u);
    EXPECT_TRUE(QFileInfo::exists(folder));
}

TEST_F(OstrickTaskUploadTest, CancelWhileQueuedOrUploadingReportsNothingMore)
{
    auto queued = task<transmit::TaskUploader>(entry(true));
    // Cancelled before it is pushed. The queue still takes it and runs it, and it must then return
    // without a single report.
    queued->cancel();
    run(queued, uploadQueue());
    EXPECT_TRUE(seen().empty());

    std::shared_ptr<transmit::TaskUploader> uploading = task<transmit::TaskUploader>(entry(true));
    // Called on the worker from within the report, so the cancel arrives while the upload is under
    // way.
    onUploading = [&] {
        // The uploader's own reports come once it is published.
        if (uploading->uploader.load())
            uploading->cancel();
    };
    run(uploading, uploadQueue());
    // No UploadFailed follows: a cancel is not reported as a failure, and the folder stays.
    EXPECT_EQ(seen(), (States{Uploading}));
    EXPECT_EQ(fake->CallCount("NotifyTaskUploadCompleted"), 0u);
    EXPECT_TRUE(QFileInfo::exists(folder));
}

TEST_F(OstrickTaskUploadTest, CancelWhilePackingReportsNothingMore)
{
    // 48 MiB of random bytes hardly compress, which keeps 7-Zip busy long enough for the cancel to
    // meet it at work.
    QByteArray noise(48 << 20, Qt::Uninitialized);
    // The fixed seed gives the same data on each run. The size divides by four, so the 12582912
    // words fill the whole uninitialized array.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    folder = conversionFolder();
    TestKit::WriteFile(folder + "/big.bin", noise);
    auto packing = task<transmit::TaskZip>(entry(false, ""));
    // Pushed directly because run() returns only after the end, while this cancel has to come in
    // the middle.
    ASSERT_TRUE(zipQueue()->push(packing));
    // Until the zipper is published there is no packing to interrupt, and the cancel would test
    // the queued case instead.
    ASSERT_TRUE(TestKit::WaitFor([&] { return packing->zipper.load() != nullptr; }));
    packing->cancel();
    ASSERT_TRUE(TestKit::WaitFor([&] { return !zipQueue()->contains("local-1"); }, 20s));
    EXPECT_EQ(seen(), (States{Packing}));
    // A cancelled packing must not hand its submission on to the upload queue.
    EXPECT_FALSE(uploadQueue()->contains("local-1"));
}

// Only the folder accepted at the hand-over is written into, uploaded and
// removed: not one that was never accepted, nor one whose place a link took
// afterwards; a change of the cache setting meanwhile does not matter.
TEST_F(OstrickTaskUploadTest, OnlyTheFolderAcceptedAtTheHandOverIsWrittenUploadedAndRemoved)
{
    QTemporaryDir home(QDir::homePath() + "/scene-XXXXXX");
    TestKit::WriteFile(home.filePath("s.max"), "scene");
    const QString cache = QDir::homePath() + "/cache-before";
    LocalSettings::instance()->setCacheDir(cache);
    // One folder for each mode, since a successful upload removes the folder it used.
    const QString inCache[] = {handedOver(cache + "/scene-1"), handedOver(cache + "/scene-2")};
    const QString swapped = handedOver(temp.filePath("swapped"));
    const QString neverAccepted = temp.filePath("never");
    TestKit::WriteFile(neverAccepted + "/s.max", "scene");
    ASSERT_TRUE(QDir(swapped).removeRecursively());
    // The path is the accepted one but now leads to the home folder, so a check by path alone
    // would let the upload write there and remove it.
    ASSERT_TRUE(QFile::link(home.path(), swapped));
    LocalSettings::instance()->setCacheDir(QDir::homePath() + "/cache-after");

    for (bool fileMode : {true, false}) {
        const struct {
            const char* name;
            QString folder;
            bool uploads;
        } cases[] = {
            {"outside, never accepted", home.path(), false},
            {"inside the temporary folder, never accepted", neverAccepted, false},
            {"accepted, then a link to outside in its place", swapped, false},
            {"accepted in the cache folder before the setting changed", inCache[fileMode ? 0 : 1], true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fileMode ? ", by file" : ", packed"));
            folder = c.folder;
            // Read anew for each case, because the accepted cases raise the count: the packed
            // round already starts at one.
            const size_t announced = fake->CallCount("NotifyTaskUploadCompleted");
            if (fileMode)
                run(task<transmit::TaskUploader>(entry(true)), uploadQueue());
            else
                run(task<transmit::TaskZip>(entry(false)), zipQueue());
            if (c.uploads) {
                EXPECT_EQ(last.state, Announced) << last.error;
                EXPECT_FALSE(QFileInfo::exists(c.folder));
                continue;
            }
            EXPECT_EQ(last.state, fileMode ? UploadFailed : PackFailed);
            EXPECT_NE(last.error.find("需要重新在3dsMax中提交任务"), std::string::npos) << last.error;
            EXPECT_EQ(fake->CallCount("NotifyTaskUploadCompleted"), announced);
            // Checked in every refused case, since the link leads here as well: no list, package
            // or other file may have appeared.
            EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"s.max"});
            EXPECT_EQ(TestKit::ReadFile(c.folder + "/s.max"), "scene");
            EXPECT_FALSE(QFileInfo::exists(c.folder + "/maps/clientRecord.json"));
            EXPECT_FALSE(QFileInfo::exists(c.folder + "/local-1.zip"));
            // Nor does a cancel remove it.
            EXPECT_FALSE(transmit::removeTemporaryFolder(entry(fileMode)));
            EXPECT_TRUE(QFileInfo::exists(c.folder + "/s.max"));
        }
    }
    // One request for each mode, from the accepted cache folders; the six refused runs stopped
    // before asking.
    EXPECT_EQ(fake->CallCount("FindTaskUploadConfig"), 2u);
}

// The two lists an upload writes land in the folder itself: a "maps" link,
// or a link under the package list's name, carries no write out of it.
TEST_F(OstrickTaskUploadTest, TheListsAreNotWrittenThroughLinksInTheFolder)
{
    fake->Set("NotifyTaskUploadCompleted", notifyReply(false, "通知失败")); // the folder stays to be read
    QTemporaryDir outside(QDir::homePath() + "/elsewhere-XXXXXX");
    folder = handedOver(temp.filePath("linked"));
    ASSERT_TRUE(QDir(folder + "/maps").removeRecursively());
    ASSERT_TRUE(QFile::link(outside.path(), folder + "/maps"));
    // The target does not exist, so a write through this link would create it and show up in the
    // listing of the outside folder below.
    ASSERT_TRUE(QFile::link(outside.filePath("planted"), folder + "/cloud-9"));
    run(task<transmit::TaskUploader>(entry(true)), uploadQueue());
    EXPECT_EQ(last.state, UploadFailed);
    // The error is that of the announcement, so a list that could not be recorded did not stop the
    // upload.
    EXPECT_EQ(last.error, "通知失败");
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(logs->Contains("文件列表的位置是链接: " + (folder + "/maps/clientRecord.json").toStdString()));
    const QFileInfo packageList(folder + "/cloud-9");
    // The link itself has to be replaced by a regular file, and the next check shows that the list
    // was really written there.
    EXPECT_FALSE(packageList.isSymLink());
    EXPECT_TRUE(TestKit::ReadFile(packageList.filePath()).contains("s.max"));
}

// Another user who can write in a sub-folder of a handed-over folder swaps
// that sub-folder for a link to a folder of ours, over and over, while the
// upload road removes the handed-over folder: nothing of ours goes.
TEST(OstrickHandedOverRemoval, LosesNothingOutsideWhileAnotherUserSwapsASubFolder)
{
    if (!TestKit::OtherUser::Available())
        GTEST_SKIP() << TestKit::OtherUser::SkipReason();
    // Must live until the race is over, since the shared folder serves as the temporary folder
    // only while this object exists.
    const TestKit::OtherUser::SharedTemp shared; // the system temporary folder meanwhile
    ASSERT_TRUE(shared.IsValid());
    const QString folder = shared.Path() + "/scene";
    const auto race = TestKit::SwapRace::Race(shared.Path(), folder, folder + "/maps", [&] {
        const auto accepted = transmit::acceptHandedOverFolder(folder);
        // Inside the lambda a failed ASSERT leaves this call alone, not the whole test.
        ASSERT_TRUE(accepted) << accepted.error().toStdString();
        transmit::UploadEntry entry;
        entry.taskId = "local-1";
        entry.taskInfo = "{\"Cameras\":[]}";
        entry.packagePath = (*accepted + "/local-1.zip").toStdString();
        (void)transmit::removeTemporaryFolder(entry);
    });
    // Checked before the comparison: if the race did not run properly, an unchanged folder would
    // prove nothing.
    ASSERT_TRUE(race.failure.isEmpty()) << race.failure.toStdString();
    EXPECT_EQ(race.swapperStatus, 0);
    EXPECT_TRUE(race.after == race.before) << "the victim folder had " << race.before.size() << " entries, now "
                                           << race.after.size() << " after " << race.rounds << " rounds";
}

} // namespace
} // namespace OstrickTest
