// The node list page fed through the fake service's ClientAsset.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <Utils/QueryLineEdit.h>

#include "Node/RemoteDesktopLaunch.h"
#include "Node/WgtPalumoNodeCard.h"
#include "Node/WgtPalumoNodeList.h"
#include "PagesTestKit.h"

namespace PalumoTest {
namespace {

// The page is built on top of the base fixture and torn down before it. The raw pointers are
// looked up by object name and belong to the page, so a test that resets the page must look them
// up again before using them.
class NodeList : public PalumoPagesTest {
protected:
    void SetUp() override
    {
        // The base goes first: it points the settings at the fake service and removes the
        // connection folder before the page exists.
        PalumoPagesTest::SetUp();
        page = std::make_unique<WgtPalumoNodeList>(nullptr);
        list = page->findChild<QListWidget*>("listWidget");
        query = page->findChild<QueryLineEdit*>("leQuery");
        batch = page->findChild<QToolButton*>("btnBatchRDP");
    }
    void TearDown() override
    {
        // The page goes while the session and the fake are still there; the base then stops the
        // sync and clears the folders.
        page.reset();
        PalumoPagesTest::TearDown();
    }
    // The row is the list's own row, hidden ones included, not the place among the visible cards.
    // The cast is unchecked, so the row must exist and carry a card.
    WgtPalumoNodeCard* Card(int row) const
    {
        return static_cast<WgtPalumoNodeCard*>(list->itemWidget(list->item(row)));
    }
    // The titles shown, in row order.
    QStringList Shown() const
    {
        QStringList titles;
        for (int row = 0; row < list->count(); ++row) {
            if (!list->item(row)->isHidden())
                titles << Card(row)->findChild<QLabel*>("labTitle")->text();
        }
        return titles;
    }
    // Turns the event loop once after setting the text, so that work the page has queued is done
    // before the caller reads Shown().
    void Search(const QString& text)
    {
        query->setText(text);
        QCoreApplication::processEvents();
    }
    // Title i becomes node "n<i>" at 10.0.0.<i+1>, listed in the order given. Ids depend on the
    // position alone, so a second call with the same titles names the same nodes and can be used
    // to remove them.
    static std::vector<pb::TaskInfo> Titled(const QStringList& titles)
    {
        std::vector<pb::TaskInfo> nodes;
        for (int i = 0; i < titles.size(); ++i) {
            nodes.push_back(
                NodeAt("n" + std::to_string(i), i, pb::TaskStatusRunning, "10.0.0." + std::to_string(i + 1)));
            nodes.back().set_title(titles[i].toStdString());
        }
        return nodes;
    }
    // Nodes "n0" onwards with the default title "node n<i>", all running at the same default
    // address.
    static std::vector<pb::TaskInfo> Many(int count)
    {
        std::vector<pb::TaskInfo> nodes;
        for (int i = 0; i < count; ++i)
            nodes.push_back(NodeAt("n" + std::to_string(i), i));
        return nodes;
    }

    std::unique_ptr<WgtPalumoNodeList> page;
    QListWidget* list = nullptr;
    QueryLineEdit* query = nullptr;
    QToolButton* batch = nullptr;
};

TEST_F(NodeList, ConstructionMakesNoCardAndRemovesOldConnectionFiles)
{
    // The fixture's page has to go first: the stale file must be on disk before a constructor
    // runs. The widget pointers of the fixture are dead from here, so the list is looked up anew
    // below.
    page.reset();
    QDir().mkpath(RemoteDesktopLaunch::Folder());
    QFile old(RemoteDesktopLaunch::Folder() + "/1.2.3.4.rdp");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    page = std::make_unique<WgtPalumoNodeList>(nullptr);
    EXPECT_FALSE(QFile::exists(RemoteDesktopLaunch::Folder()));
    list = page->findChild<QListWidget*>("listWidget");
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(page->findChildren<WgtPalumoNodeCard*>().isEmpty());
    EXPECT_TRUE(page->findChild<QToolButton*>("btnBatchRDP")->isHidden());
    EXPECT_EQ(page->findChild<QToolButton*>("btnCreate")->text(), "创建机器");
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_TRUE(list->isWrapping());
}

TEST_F(NodeList, DestroyingThePageRemovesTheConnectionFiles)
{
    FakeRdpClient client;
    // A waiting client is still running when the page is destroyed, which shows that the folder
    // goes even while a connection file is in use.
    client.SetWaiting(true);
    SignIn(SignInReply(Titled({"one"})));
    QCoreApplication::processEvents();
    Card(0)->SlotBtnLogin();
    ASSERT_TRUE(client.WaitForRuns(1));
    ASSERT_TRUE(QFile::exists(RemoteDesktopLaunch::Folder() + "/10.0.0.1.rdp")) << "its client still runs";
    page.reset();
    EXPECT_FALSE(QFileInfo::exists(RemoteDesktopLaunch::Folder()));
    // Emits the application's quit signal by hand, on this thread and before the call returns. The
    // event loop lives on, so the wait below can still see the launch end in an error box.
    QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
    ASSERT_TRUE(WaitFor([&]() { return !sink.Shown(MessageBoxSink::Kind::Error).isEmpty(); }));
}

TEST_F(NodeList, SearchFiltersByATrimmedCaseSensitiveSubstring)
{
    SignIn(SignInReply(Titled({"alpha", "Beta", "gamma-alpha"})));
    QCoreApplication::processEvents();
    struct Case {
        QString query;
        QStringList shown;
    };
    // Blanks alone trim to an empty query, which matches everything. "Alpha" finds nothing because
    // case counts, and "ta" finds only "Beta", as "gamma-alpha" has no "t" in it.
    const std::vector<Case> cases = {
        {"", {"alpha", "Beta", "gamma-alpha"}},
        {"   ", {"alpha", "Beta", "gamma-alpha"}},
        {"alpha", {"alpha", "gamma-alpha"}},
        {"Alpha", {}},
        {" Beta ", {"Beta"}},
        {"mma-al", {"gamma-alpha"}},
        {"ta", {"Beta"}},
        {"pha", {"alpha", "gamma-alpha"}},
    };
    for (const auto& c : cases) {
        Search(c.query);
        EXPECT_EQ(Shown(), c.shown) << c.query.toStdString();
    }
    // A list arriving later is filtered at once; clearing the search shows it whole.
    Search("new");
    // The search for "new" stays set while the node arrives, so the refill itself has to apply it.
    // Order 9 lists the node after the first three.
    Feed({[] {
        pb::TaskInfo node = NodeAt("n9", 9);
        node.set_title("new one");
        return node;
    }()});
    EXPECT_EQ(Shown(), QStringList({"new one"}));
    Search("");
    EXPECT_EQ(Shown(), QStringList({"alpha", "Beta", "gamma-alpha", "new one"}));
}

TEST_F(NodeList, CardsAreMadeUpToTheLongestListAndNeverDestroyed)
{
    SignIn(SignInReply(Many(1000)));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->count(), 1000);
    EXPECT_EQ(Shown().size(), 1000);
    EXPECT_EQ(Shown().last(), "node n999");

    // Order 1000 gives an older creation time than the thousand before it, so the new node lands
    // in the last row.
    Feed({NodeAt("n1000", 1000)});
    EXPECT_EQ(list->count(), 1001) << "a list over 1,000 grows the pool";
    EXPECT_EQ(Shown().size(), 1001);
    EXPECT_EQ(Shown().last(), "node n1000");

    WgtPalumoNodeCard* first = Card(0);
    // Removes n3 to n999, 997 of the 1,001 nodes, which leaves n0, n1, n2 and n1000. The other
    // rows stay in the list as hidden spares, so count() keeps at 1,001 while Shown() drops to
    // four.
    std::vector<pb::TaskInfo> gone = Many(1000);
    gone.erase(gone.begin(), gone.begin() + 3);
    Feed({}, gone);
    EXPECT_EQ(list->count(), 1001) << "a refill that fits makes no card and destroys none";
    EXPECT_EQ(Card(0), first);
    EXPECT_EQ(Shown(), QStringList({"node n0", "node n1", "node n2", "node n1000"}));
}

TEST_F(NodeList, ATickFollowsItsNode)
{
    SignIn(SignInReply(Titled({"a", "b", "c"})));
    QCoreApplication::processEvents();
    Card(0)->SetChecked(true);
    Card(2)->SetChecked(true);
    EXPECT_FALSE(batch->isHidden());

    // "a" leaves: "c" moves up a row and keeps its tick; "a"'s tick goes with it.
    const auto nodes = Titled({"a", "b", "c"});
    // nodes[0] has the id "n0", the same as the signed-in "a", so the service's removal hits that
    // node.
    Feed({}, {nodes[0]});
    EXPECT_EQ(Shown(), QStringList({"b", "c"}));
    // Row 0 was ticked for "a" and now shows "b": a tick kept by card instead of by node would
    // still be here.
    EXPECT_FALSE(Card(0)->IsChecked());
    EXPECT_TRUE(Card(1)->IsChecked());
    // Order 0 puts "a" back on top and pushes "c" down to row 2 again, tick included.
    Feed({nodes[0]});
    EXPECT_EQ(Shown(), QStringList({"a", "b", "c"}));
    EXPECT_FALSE(Card(0)->IsChecked()) << "a node that came back is not ticked";
    EXPECT_TRUE(Card(2)->IsChecked());

    Card(2)->SetChecked(false);
    EXPECT_TRUE(batch->isHidden()) << "unticking the last ticked card hides the button";
}

TEST_F(NodeList, BatchRemoteDesktopOpensTheTickedVisibleRunningNodesInRowOrder)
{
    FakeRdpClient client;
    std::vector<pb::TaskInfo> nodes = Titled({"one", "two", "three", "four", "five"});
    nodes[2].set_status(pb::TaskStatusCreating);
    SignIn(SignInReply(nodes));
    QCoreApplication::processEvents();
    // Row 3, "four", stays unticked. Of the ticked ones, "three" is not running and "two" gets
    // hidden by the second search, so only "one" and "five" are left to open.
    for (int row : {0, 1, 2, 4})
        Card(row)->SetChecked(true);
    // The first search hides the ticked "three" and "five", the second brings them back: "five"
    // can open later only if its tick outlives being hidden.
    Search("o");
    EXPECT_EQ(Shown(), QStringList({"one", "two", "four"}));
    Search("e");
    EXPECT_EQ(Shown(), QStringList({"one", "three", "five"}));
    batch->click();
    ASSERT_TRUE(client.WaitForRuns(2));
    // Waits for both launches to end in their error boxes before the marker starts, since the
    // marker uses the same connection file name as the first run.
    ASSERT_TRUE(WaitFor([&]() { return sink.Shown(MessageBoxSink::Kind::Error).size() == 2; }));
    // A marker: the first node opened on its own; a further run of the batch
    // would have come before it.
    Card(0)->SlotBtnLogin();
    ASSERT_TRUE(client.WaitForRuns(3));
    // Runs() sorts by the time the connection files were written, so the first two entries show
    // the order in which the batch opened the nodes.
    const auto runs = client.Runs();
    ASSERT_EQ(runs.size(), 3);
    EXPECT_TRUE(runs[0].name.startsWith("10.0.0.1-"));
    EXPECT_TRUE(runs[1].name.startsWith("10.0.0.5-"));
    EXPECT_TRUE(runs[2].name.startsWith("10.0.0.1-"));
    EXPECT_FALSE(QFile::exists(RemoteDesktopLaunch::Folder() + "/10.0.0.2.rdp")) << "hidden by the search";
    EXPECT_FALSE(QFile::exists(RemoteDesktopLaunch::Folder() + "/10.0.0.3.rdp")) << "not running";
}

TEST_F(NodeList, CreateOpensTheNodeCreator)
{
    SignIn();
    // The refusal is queued before the click. It ends the creator in an error box, which proves
    // the button reached it without a dialog to drive.
    fake.Push("ListNodes", Refused<pb::ListNodesResp>("无库存"));
    page->findChild<QToolButton*>("btnCreate")->click();
    ASSERT_TRUE(WaitFor([&]() { return !Boxes().isEmpty(); }));
    EXPECT_EQ(Boxes(), QStringList({"创建机器失败|获取可创建机器配置失败，无库存"}));
}

} // namespace
} // namespace PalumoTest
