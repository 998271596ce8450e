// The browser: one level at a time below its prefix, uploads and downloads
// asked for through its signals, confirmed deletes, errors on btnErr.
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QTest>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QThread>
#include <QToolButton>

#include <memory>

#include "S3ViewTestKit.h"
#include "SheetSelectors.h"
#include "Support/Wait.h"
#include "Utils/MessageBoxSink.h"
#include "Utils/S3ObjectView.h"
#include "Utils/S3TransferCard.h"
#include "Utils/S3TransferView.h"

namespace S3ViewTest {
namespace {

using TestKit::WaitFor;

// Fixture that gives each test its own view and an empty picker and question sink. Listings arrive
// asynchronously, so the helpers that start one return after SglListed, and a test can read the
// table straight away. A helper's failed ASSERT leaves the helper alone, not the test that called
// it.
class S3ObjectViewTest : public S3ViewTest {
protected:
    void SetUp() override
    {
        S3ViewTest::SetUp();
        view = std::make_unique<S3ObjectView>();
        table = view->findChild<QTableWidget*>("tableWidget");
        // A fatal failure in SetUp keeps the test body from running, so the tests use `table`
        // without a null check.
        ASSERT_NE(table, nullptr);
    }
    // Points the view at `prefix` and waits for the listing.
    void Show(const QString& prefix, const S3::Auth::Type& with = nullptr)
    {
        // The spy must exist before UpdateData: a listing that ended before the spy was connected
        // would go uncounted and the wait would time out.
        QSignalSpy listed(view.get(), &S3ObjectView::SglListed);
        view->UpdateData(with ? with : auth, bucket, prefix);
        ASSERT_TRUE(WaitFor([&]() { return listed.count() > 0; }));
    }
    void Refresh()
    {
        QSignalSpy listed(view.get(), &S3ObjectView::SglListed);
        view->SlotBtnRefresh();
        ASSERT_TRUE(WaitFor([&]() { return listed.count() > 0; }));
    }
    // Names in display order, taken from column 0, so comparing with a list checks the sorting as
    // well as the content. Each row needs an item in that column, since its pointer is used
    // unchecked.
    QStringList Rows() const
    {
        QStringList names;
        for (int row = 0; row < table->rowCount(); ++row)
            names.append(table->item(row, 0)->text());
        return names;
    }
    // Replaces the selection with the rows of these names. Rows are added one by one with Select,
    // which keeps those already chosen. A name that is not in the table is skipped silently, so a
    // misspelt one shows up only in what the test checks later.
    void Select(const QStringList& names)
    {
        table->clearSelection();
        for (int row = 0; row < table->rowCount(); ++row) {
            if (names.contains(table->item(row, 0)->text()))
                table->selectionModel()->select(table->model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Finds a child by object name and class. The result is null if either does not match, and
    // callers use it unchecked.
    template <class W>
    W* Part(const char* name) const
    {
        return view->findChild<W*>(name);
    }
    // Five objects below "u7/", one of them two folders deep, and one below "u8/" that must stay
    // out of listings and deletes of "u7/". They are not put in sorted order.
    void PutTree()
    {
        Put("u7/b.txt", "bee");
        Put("u7/a/x.txt", "ex");
        Put("u7/a/deep/y.txt", "why");
        Put("u7/z/q.txt", "queue");
        Put("u7/c.txt", "sea");
        Put("u8/other.txt", "other user");
    }

    // Declared before `view`, so it is destroyed after it and can still answer while the view goes
    // down.
    MessageBoxSink sink;
    std::unique_ptr<S3ObjectView> view;
    // Owned by `view`; valid as long as the view lives.
    QTableWidget* table = nullptr;
};

// Style sheets match by class name, object name and declared property, so renaming one breaks the
// styling without a compile error. This test turns such a rename into a failure.
TEST(S3ViewNames, WhatTheSheetsSelectExists)
{
    S3ObjectView view;
    S3TransferView transfers;
    S3TransferCard card("title");
    EXPECT_STREQ(view.metaObject()->className(), "S3ObjectView");
    EXPECT_STREQ(transfers.metaObject()->className(), "S3TransferView");
    EXPECT_STREQ(card.metaObject()->className(), "S3TransferCard");
    for (const char* property : {"folderIcon", "fileIcon"}) {
        // indexOfProperty finds properties declared in the class and gives -1 for one merely set
        // at run time with setProperty.
        const int index = view.metaObject()->indexOfProperty(property);
        ASSERT_GE(index, 0) << property;
        EXPECT_EQ(view.metaObject()->property(index).type(), QVariant::String) << property;
    }
    auto* opt = view.findChild<QWidget*>("wgtOpt");
    ASSERT_NE(opt, nullptr);
    for (const char* name : {"btnRefresh", "btnUploadFile", "btnDownload", "btnDelete"})
        EXPECT_NE(opt->findChild<QToolButton*>(name, Qt::FindDirectChildrenOnly), nullptr) << name;
    EXPECT_NE(view.findChild<QToolButton*>("btnUpLevel"), nullptr);
    EXPECT_NE(view.findChild<QLineEdit*>("lePath"), nullptr);
    EXPECT_TRUE(view.findChild<QLineEdit*>("lePath")->isReadOnly());
    // Every name the sheets select below the classes built here.
    const auto selected = NamesSelectedUnder({"S3ObjectView", "S3TransferCard"});
    // Without these two checks a class absent from the sheets would give an empty list, and its
    // loop below would pass having compared nothing.
    ASSERT_TRUE(selected.contains("S3ObjectView"));
    ASSERT_TRUE(selected.contains("S3TransferCard"));
    for (const QString& name : selected.value("S3ObjectView"))
        EXPECT_NE(view.findChild<QObject*>(name), nullptr) << name.toStdString();
    for (const QString& name : selected.value("S3TransferCard"))
        EXPECT_NE(card.findChild<QObject*>(name), nullptr) << name.toStdString();
    EXPECT_NE(card.findChild<QProgressBar*>(), nullptr);
}

TEST_F(S3ObjectViewTest, BuildingTouchesNoStorageAndWaitsForUpdateData)
{
    QSignalSpy listed(view.get(), &S3ObjectView::SglListed);
    view->SlotBtnRefresh();
    // Gives a listing signal that was posted rather than emitted at once its chance to arrive
    // before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(listed.count(), 0);
    EXPECT_FALSE(Part<QToolButton>("btnUploadFile")->isEnabled());
}

TEST_F(S3ObjectViewTest, FoldersBeforeFilesOneLevelAtATime)
{
    PutTree();
    // An icon path that leads to no file must not disturb the listing.
    view->setProperty("folderIcon", ":/no/folder.png");
    Show("u7"); // the missing slash is added
    // "a/x.txt" and "a/deep/y.txt" fold into the one row "a", and "z/q.txt" into "z"; then come
    // the files. Row 2 is therefore "b.txt", whose three bytes "bee" give "3B" below.
    EXPECT_EQ(Rows(), QStringList({"a", "z", "b.txt", "c.txt"}));
    EXPECT_EQ(view->Location(), "u7/");
    // The path is shown relative to the prefix: location "u7/" reads "/", and "u7/a/" reads "/a/".
    EXPECT_EQ(Part<QLineEdit>("lePath")->text(), "/");
    EXPECT_FALSE(Part<QToolButton>("btnUpLevel")->isEnabled());
    EXPECT_EQ(table->item(2, 1)->text(), "3B");
    EXPECT_TRUE(Part<QPushButton>("btnErr")->isHidden());
}

TEST_F(S3ObjectViewTest, EntersFoldersAndGoesUpNeverAbovePrefix)
{
    PutTree();
    Show("u7/");
    QSignalSpy listed(view.get(), &S3ObjectView::SglListed);
    emit table->cellDoubleClicked(0, 0); // "a"
    ASSERT_TRUE(WaitFor([&]() { return listed.count() == 1; }));
    EXPECT_EQ(view->Location(), "u7/a/");
    EXPECT_EQ(Part<QLineEdit>("lePath")->text(), "/a/");
    EXPECT_EQ(Rows(), QStringList({"deep", "x.txt"}));

    emit table->cellDoubleClicked(1, 0); // a file: stays
    emit table->cellDoubleClicked(0, 0);
    ASSERT_TRUE(WaitFor([&]() { return listed.count() == 2; }));
    EXPECT_EQ(Part<QLineEdit>("lePath")->text(), "/a/deep/");
    EXPECT_EQ(Rows(), QStringList({"y.txt"}));

    auto* up = Part<QToolButton>("btnUpLevel");
    for (const QString expected : {"u7/a/", "u7/"}) {
        up->click();
        // Waits for rows as well as the location, so the next click meets a filled table.
        ASSERT_TRUE(WaitFor([&]() { return view->Location() == expected && table->rowCount() > 0; }));
    }
    EXPECT_FALSE(up->isEnabled());
    // Qt ignores click() on a disabled button, so the location must still be the prefix.
    up->click();
    EXPECT_EQ(view->Location(), "u7/");
    EXPECT_EQ(Part<QLineEdit>("lePath")->text(), "/");
}

TEST_F(S3ObjectViewTest, UploadedFilesLandAtTheLocation)
{
    Put("u7/a/x.txt", "ex");
    Show("u7/");
    emit table->cellDoubleClicked(0, 0);
    ASSERT_TRUE(WaitFor([&]() { return view->Location() == "u7/a/"; }));

    S3TransferView transfers;
    // The view just emits what it wants uploaded; this connection is what makes the transfer
    // happen.
    QObject::connect(view.get(), &S3ObjectView::SglNeedUpload, &transfers, &S3TransferView::Upload);
    QSignalSpy uploaded(&transfers, &S3TransferView::SglUploaded);
    const QString one = WriteFile("pick/one.txt", "first");
    const QString two = WriteFile("pick/two.bin", QByteArray(5000, 'x'));
    // The answer is set before the click, because the click is what opens the picker.
    sink.AnswerPicker({one, two});
    Part<QToolButton>("btnUploadFile")->click();
    ASSERT_TRUE(WaitFor([&]() { return uploaded.count() == 1; }));
    // One SglUploaded was awaited for two files, and both must be on the store by then, beside the
    // object that was already there.
    EXPECT_EQ(Keys("u7/a/"), QSet<QString>({"u7/a/x.txt", "u7/a/one.txt", "u7/a/two.bin"}));
    EXPECT_EQ(transfers.Cards().value(0)->GetState(), S3TransferCard::State::Done);
    EXPECT_EQ(sink.Shown(MessageBoxSink::Kind::OpenFiles).size(), 1);

    sink.AnswerPicker({}); // cancelled: nothing asked for
    QSignalSpy asked(view.get(), &S3ObjectView::SglNeedUpload);
    Part<QToolButton>("btnUploadFile")->click();
    EXPECT_EQ(asked.count(), 0);
}

TEST_F(S3ObjectViewTest, SelectedFolderDownloadsWhole)
{
    PutTree();
    Show("u7/");
    S3TransferView transfers;
    QObject::connect(view.get(), &S3ObjectView::SglNeedDownload, &transfers, &S3TransferView::Download);
    QSignalSpy asked(view.get(), &S3ObjectView::SglNeedDownload);
    Select({"a", "c.txt"});
    const QString target = dir.filePath("target");
    QDir().mkpath(target);
    sink.AnswerPicker({target});
    Part<QToolButton>("btnDownload")->click();
    ASSERT_TRUE(WaitFor([&]() { return asked.count() == 1; }));
    // Argument 3 maps object keys and argument 2 is the base cut from them: "u7/a/deep/y.txt" less
    // "u7/" lands at "a/deep/y.txt" below the target. QMap keeps its keys sorted, so the list
    // comparison does not depend on the order of selection.
    const auto objects = asked[0][3].value<QMap<QString, qint64>>();
    EXPECT_EQ(objects.keys(), QStringList({"u7/a/deep/y.txt", "u7/a/x.txt", "u7/c.txt"}));
    EXPECT_EQ(asked[0][2].toString(), "u7/");
    // The emptiness test comes first, as indexing an empty list is not allowed.
    ASSERT_TRUE(WaitFor([&]() {
        return !transfers.Cards().isEmpty() && transfers.Cards()[0]->GetState() == S3TransferCard::State::Done;
    })) << transfers.Cards().value(0)->Message().toStdString();
    EXPECT_EQ(TestKit::ReadFile(target + "/a/x.txt"), "ex");
    EXPECT_EQ(TestKit::ReadFile(target + "/a/deep/y.txt"), "why");
    EXPECT_EQ(TestKit::ReadFile(target + "/c.txt"), "sea");
    EXPECT_FALSE(QFile::exists(target + "/b.txt"));
}

TEST_F(S3ObjectViewTest, ConfirmedDeleteStaysUnderThePrefix)
{
    PutTree();
    Show("u7/");
    QSignalSpy deleted(view.get(), &S3ObjectView::SglDeleted);
    Select({"a", "b.txt"});
    sink.AnswerQuestion(false);
    Part<QToolButton>("btnDelete")->click();
    EXPECT_EQ(sink.Shown(MessageBoxSink::Kind::Question).size(), 1);
    EXPECT_EQ(deleted.count(), 0);
    EXPECT_EQ(Keys("u7/").size(), 5);

    // Created after Show, so it counts the listing that follows the delete and not the first one.
    QSignalSpy listed(view.get(), &S3ObjectView::SglListed);
    sink.AnswerQuestion(true);
    Part<QToolButton>("btnDelete")->click();
    ASSERT_TRUE(WaitFor([&]() { return deleted.count() >= 1 && listed.count() >= 1; }));
    // A delete started by the declined question would have ended by now too.
    ASSERT_TRUE(view->Stop(std::chrono::seconds(30)));
    // Delivers signals still queued when the work stopped; otherwise a second SglDeleted could
    // come after the count below.
    ASSERT_TRUE(TestKit::RunPostedEvents());
    EXPECT_EQ(deleted.count(), 1);
    // Folder "a" takes two objects with it and "b.txt" is the third, so three of the six remain.
    EXPECT_EQ(Keys(), QSet<QString>({"u7/c.txt", "u7/z/q.txt", "u8/other.txt"}));
    EXPECT_EQ(Rows(), QStringList({"z", "c.txt"}));
}

TEST_F(S3ObjectViewTest, WrongKeysShowThroughBtnErr)
{
    Put("u7/b.txt", "bee");
    const std::string wrongSecret = "wrong-secret-key-123";
    // Show waits for SglListed here too, so a listing that fails must also emit it.
    Show("u7/", S3::Auth::New(moto.accessKey.toStdString(), wrongSecret, moto.endpoint.toStdString(),
                              moto.region.toStdString(), false));
    auto* err = Part<QPushButton>("btnErr");
    EXPECT_FALSE(err->isHidden());
    EXPECT_TRUE(view->LastError().contains("403")) << view->LastError().toStdString();
    // The error text reaches the tooltip and a message box, so the secret must not appear in it.
    EXPECT_FALSE(view->LastError().contains(QString::fromStdString(wrongSecret)));
    EXPECT_EQ(err->toolTip(), view->LastError());
    EXPECT_EQ(table->rowCount(), 0);
    err->click();
    ASSERT_EQ(sink.Shown(MessageBoxSink::Kind::Error).size(), 1);
    EXPECT_EQ(sink.Shown(MessageBoxSink::Kind::Error)[0].text, view->LastError());

    Show("u7/"); // good keys again: the error goes
    EXPECT_TRUE(err->isHidden());
    EXPECT_EQ(Rows(), QStringList({"b.txt"}));
}

TEST_F(S3ObjectViewTest, ClearForgetsTheLocationAndWhatItsWorkBringsLater)
{
    PutTree();
    Show("u7/");
    Select({"a"});
    sink.AnswerPicker({dir.path()});
    QSignalSpy download(view.get(), &S3ObjectView::SglNeedDownload);
    // The folder is listed off the GUI thread; its answer arrives after the clear.
    Part<QToolButton>("btnDownload")->click();
    // No events are processed between the click and this call, so an answer posted to the GUI
    // thread is still undelivered when the view is cleared.
    view->Clear();
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(view->Location().isEmpty());
    EXPECT_FALSE(Part<QToolButton>("btnRefresh")->isEnabled());
    EXPECT_FALSE(Part<QToolButton>("btnUploadFile")->isEnabled());

    // Waiting for this listing runs the event loop, which gives the old folder's answer a chance
    // to arrive and be dropped. The rows must come from "u8/" alone.
    Show("u8/");
    EXPECT_EQ(Rows(), QStringList({"other.txt"}));
    EXPECT_EQ(download.count(), 0) << "the request of the cleared location never comes";
}

} // namespace
} // namespace S3ViewTest
