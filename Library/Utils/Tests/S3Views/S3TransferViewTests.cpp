// The transfer list: batches off the GUI thread, the has-auth and downloaded
// callbacks, keys that would leave the chosen folder, local names that
// stand, prompt destruction.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

#include "S3ViewTestKit.h"
#include "Support/Wait.h"
#include "Utils/S3TransferCard.h"
#include "Utils/S3TransferView.h"

namespace S3ViewTest {
namespace {

using State = S3TransferCard::State;
using TestKit::WaitFor;

// Adds one view to the bucket, auth and temp folder of the base fixture. As a member of the
// derived class the view is destroyed first, so the folder is still there while the view shuts
// down.
class S3TransferViewTest : public S3ViewTest {
protected:
    // Waits for the card at `index` to be Done or Failed and returns it. A timeout only records a
    // failure and the test goes on, so the result may be a card still under way, or null when the
    // list has no such index.
    S3TransferCard* Ended(int index = 0)
    {
        const bool ended = WaitFor([&]() {
            const auto cards = view.Cards();
            return cards.size() > index &&
                   (cards[index]->GetState() == State::Done || cards[index]->GetState() == State::Failed);
        });
        EXPECT_TRUE(ended);
        return view.Cards().value(index);
    }
    // Gives the paths relative to `folder` in sorted order, so they compare directly with a
    // literal list. A folder that does not exist gives an empty list, and hidden files are left
    // out by the filter.
    QStringList FilesIn(const QString& folder) const
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(folder).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    S3TransferView view;
};

TEST_F(S3TransferViewTest, DownloadedCallbackGetsEachFileOffTheGuiThread)
{
    Put("u7/a.txt", "12345");
    Put("u7/d/b.txt", "123");
    // The callback runs on another thread, so `sizes` is touched only under this mutex, also in
    // the final check.
    std::mutex mutex;
    QList<qint64> sizes;
    std::atomic<bool> onGui{false};
    QThread* gui = QThread::currentThread();
    view.SetDownloadedCallback([&](qint64 bytes) {
        std::lock_guard lock(mutex);
        sizes.append(bytes);
        // Sticks at true once a call came on the GUI thread; a later call elsewhere cannot reset
        // it.
        onGui = onGui || QThread::currentThread() == gui;
    });
    std::atomic<qint64> asked{-1};
    view.SetHasAuthCallback([&](qint64 bytes) -> std::expected<void, QString> {
        asked = bytes;
        return {};
    });
    view.Download(auth, bucket, "u7/", {{"u7/a.txt", 5}, {"u7/d/b.txt", 3}}, dir.filePath("out"));
    S3TransferCard* card = Ended();
    ASSERT_EQ(card->GetState(), State::Done) << card->Message().toStdString();
    // The permission is asked for the batch as a whole: 5 + 3 = 8. Asked per file in turn, the
    // last value kept here would be 3.
    EXPECT_EQ(asked.load(), 8);
    std::lock_guard lock(mutex);
    EXPECT_EQ(sizes, QList<qint64>({5, 3}));
    EXPECT_FALSE(onGui.load());
    EXPECT_EQ(TestKit::ReadFile(dir.filePath("out/d/b.txt")), "123");
}

TEST_F(S3TransferViewTest, RefusalShowsItsTextAndWritesNothing)
{
    Put("u7/a.txt", "12345");
    bool reported = false;
    view.SetHasAuthCallback([](qint64) -> std::expected<void, QString> { return std::unexpected("流量不足"); });
    view.SetDownloadedCallback([&](qint64) { reported = true; });
    view.Download(auth, bucket, "u7/", {{"u7/a.txt", 5}}, dir.filePath("out"));
    S3TransferCard* card = Ended();
    EXPECT_EQ(card->GetState(), State::Failed);
    EXPECT_EQ(card->Message(), "流量不足");
    EXPECT_TRUE(FilesIn(dir.filePath("out")).isEmpty());
    EXPECT_FALSE(reported);
}

TEST_F(S3TransferViewTest, KeysThatWouldLeaveTheFolderAreRefusedByName)
{
    Put("u7/ok.txt", "fine");
    // Two levels below the temp folder, so that a key climbing twice still ends inside it:
    // deep/out/../../evil.txt is evil.txt in `dir`, where the check for evil files after the loop
    // finds it.
    const QString out = dir.filePath("deep/out");
    // Parent steps at the start or behind a folder, a rest that is an absolute path once u7/ is
    // cut, backslash steps, a key outside the prefix, and a bare parent.
    const QString escaping[] = {"u7/../../evil.txt",   "u7/a/../../../evil.txt", "u7//etc/evil.txt",
                                "u7/..\\..\\evil.txt", "u8/other.txt",           "u7/.."};
    int index = 0;
    for (const QString& key : escaping) {
        // Each batch also holds a harmless key, so the check that `out` stays empty shows that one
        // bad key refuses the whole batch.
        view.Download(auth, bucket, "u7/", {{"u7/ok.txt", 4}, {key, 5}}, out);
        // Ended cards stay in the list, and index 0 must name this round's key, so the newest card
        // is expected first.
        S3TransferCard* card = Ended(0);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->GetState(), State::Failed) << key.toStdString();
        EXPECT_TRUE(card->Message().contains(key)) << card->Message().toStdString();
        ++index;
    }
    EXPECT_EQ(view.Cards().size(), index);
    EXPECT_TRUE(FilesIn(dir.path()).filter("evil").isEmpty());
    EXPECT_TRUE(FilesIn(out).isEmpty()) << "a refused batch writes nothing";
}

TEST_F(S3TransferViewTest, NamesThatStandLocallyAreNeverWrittenOver)
{
    Put("u7/d/a.txt", "new a");
    Put("u7/b", "new b");
    Put("u7/c.txt", "new c");
    // a.txt and a(2).txt are taken, so the download must move on to a(3).txt; b has no extension
    // and gets its number at the end; c.txt is free and keeps its name.
    WriteFile("out/d/a.txt", "my a");
    WriteFile("out/d/a(2).txt", "my a(2)");
    WriteFile("out/b", "my b");
    const QString out = dir.filePath("out");
    view.Download(auth, bucket, "u7/", {{"u7/d/a.txt", 5}, {"u7/b", 5}, {"u7/c.txt", 5}}, out);
    S3TransferCard* card = Ended();
    ASSERT_EQ(card->GetState(), State::Done) << card->Message().toStdString();
    // Folders keep their structure; only the file name takes the number.
    const std::pair<QString, QByteArray> expected[] = {
        {"b", "my b"},           {"b(2)", "new b"},   {"c.txt", "new c"}, {"d/a(2).txt", "my a(2)"},
        {"d/a(3).txt", "new a"}, {"d/a.txt", "my a"},
    };
    QStringList names;
    for (const auto& [name, content] : expected) {
        names.append(name);
        EXPECT_EQ(TestKit::ReadFile(dir.filePath("out/" + name)), content) << name.toStdString();
    }
    EXPECT_EQ(FilesIn(out), names);
}

TEST_F(S3TransferViewTest, FailedDownloadLeavesNoPlaceholder)
{
    // The key is not stored, so the fetch fails, while the local name is taken. A file reserved
    // under a numbered name would show up in the listing.
    WriteFile("out/gone.txt", "mine");
    const QString out = dir.filePath("out");
    view.Download(auth, bucket, "u7/", {{"u7/gone.txt", 4}}, out);
    S3TransferCard* card = Ended();
    EXPECT_EQ(card->GetState(), State::Failed);
    EXPECT_EQ(FilesIn(out), QStringList{"gone.txt"});
    EXPECT_EQ(TestKit::ReadFile(dir.filePath("out/gone.txt")), "mine");
}

TEST_F(S3TransferViewTest, UploadFailureShowsTheStoreText)
{
    const QString file = WriteFile("up/a.txt", "abc");
    QSignalSpy uploaded(&view, &S3TransferView::SglUploaded);
    // Only the secret is wrong, so the store itself refuses the upload, and its 403 must reach the
    // card without the secret.
    auto wrong = S3::Auth::New(moto.accessKey.toStdString(), "not-the-secret", moto.endpoint.toStdString(),
                               moto.region.toStdString(), false);
    view.Upload(wrong, bucket, "u7/", dir.filePath("up"), {file});
    S3TransferCard* card = Ended();
    EXPECT_EQ(card->GetState(), State::Failed);
    EXPECT_TRUE(card->Message().contains("403")) << card->Message().toStdString();
    EXPECT_FALSE(card->Message().contains("not-the-secret"));
    // The signal would be posted by the job after the card ended: let the job
    // end, then run what it posted.
    ASSERT_TRUE(view.Stop(std::chrono::seconds(30)));
    ASSERT_TRUE(TestKit::RunPostedEvents());
    EXPECT_EQ(uploaded.count(), 0);
}

TEST_F(S3TransferViewTest, DestroyingDuringATransferReturnsPromptly)
{
    // 48 << 20 is 50331648 bytes, large enough that the upload should still be under way when the
    // view is destroyed.
    const QString big = WriteFile("big.bin", QByteArray(48 << 20, 'b'));
    auto doomed = std::make_unique<S3TransferView>();
    QSignalSpy uploaded(doomed.get(), &S3TransferView::SglUploaded);
    doomed->Upload(auth, bucket, "u7/", dir.path(), {big});
    ASSERT_TRUE(WaitFor([&]() { return doomed->Cards()[0]->GetState() == State::Running; }));
    QElapsedTimer timer;
    timer.start();
    doomed.reset();
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST_F(S3TransferViewTest, ClearStopsTheBatchesAndEmptiesTheList)
{
    const QString big = WriteFile("big.bin", QByteArray(48 << 20, 'b'));
    QSignalSpy uploaded(&view, &S3TransferView::SglUploaded);
    view.Upload(auth, bucket, "u7/", dir.path(), {big});
    ASSERT_TRUE(WaitFor([&]() { return view.Cards()[0]->GetState() == State::Running; }));
    QElapsedTimer timer;
    timer.start();
    view.Clear();
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(view.Cards().isEmpty());

    // Later batches run as before; the stopped one announces nothing.
    view.Upload(auth, bucket, "u7/", dir.path(), {WriteFile("small.txt", "small")});
    EXPECT_EQ(Ended()->GetState(), State::Done);
    // The card can be Done before the signal has been delivered, so the count is waited for.
    ASSERT_TRUE(WaitFor([&]() { return uploaded.count() == 1; }));
    EXPECT_EQ(view.Cards().size(), 1);
    EXPECT_FALSE(Keys("u7/").contains("u7/big.bin"));
}

// A batch stopped after some of its files were stored still announces them,
// so the object list shows what is on the store.
TEST_F(S3TransferViewTest, AStoppedBatchAnnouncesWhatItStored)
{
    // The order matters: the small file is to be stored first, and the big one keeps the batch
    // running until it is stopped.
    const QString small = WriteFile("small.txt", "small");
    const QString big = WriteFile("big.bin", QByteArray(48 << 20, 'b'));
    QSignalSpy uploaded(&view, &S3TransferView::SglUploaded);
    view.Upload(auth, bucket, "u8/", dir.path(), {small, big});
    ASSERT_TRUE(WaitFor([&]() { return Keys("u8/").contains("u8/small.txt"); }));
    view.Clear();
    EXPECT_TRUE(WaitFor([&]() { return uploaded.count() == 1; }));
}

} // namespace
} // namespace S3ViewTest
