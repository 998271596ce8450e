// Under a display of its own: screenshots of the node list, the node creator
// and the images page in the module widget with the brand's style sheet, and
// the real remote-desktop client on a node where nothing listens.
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>

#include <StyleController.h>
#include <Utils/MenuBar.h>

#include "Controller.h"
#include "Creator/WgtPalumoNodeCreator.h"
#include "Image/WgtPalumoImage.h"
#include "ModalDriver/ModalDriver.h"
#include "Node/RemoteDesktopLaunch.h"
#include "Node/WgtPalumoNodeList.h"
#include "PagesTestKit.h"
#include "PalumoTiming.h"
#include "WgtPalumo.h"
#include "WgtPalumoMain.h"

namespace PalumoTest {
namespace {

using Kind = MessageBoxSink::Kind;

// Runs the pages inside the whole module widget. That widget comes from WgtPalumo::Instance and
// the fixture only borrows it and its page stack: neither pointer is deleted here.
class PalumoPages : public PalumoPagesTest {
protected:
    void SetUp() override
    {
        PalumoPagesTest::SetUp();
        palumo = WgtPalumo::Instance(nullptr);
        palumo->BuildPages();
        // The host window's default size.
        palumo->resize(1350, 800);
        // Searches below WgtPalumoMain and not from the top, so a stack of the same name elsewhere
        // in the module widget cannot be picked.
        pages = palumo->findChild<WgtPalumoMain*>()->findChild<QStackedWidget*>("stackedWidget");
    }
    // Brings the module to the state the pictures need: five nodes and three images ready at the
    // fake, signed in, styled and on screen. The order matters, since the replies must be in place
    // before anything asks for them.
    void SignInWithNodes()
    {
        std::vector<pb::TaskInfo> nodes;
        // Indexed by the loop below, so it needs an entry for each of the five nodes.
        const int statuses[] = {pb::TaskStatusRunning, pb::TaskStatusCreating, pb::TaskStatusFailed,
                                pb::TaskStatusFinished, pb::TaskStatusRunning};
        for (int i = 0; i < 5; ++i) {
            nodes.push_back(NodeAt("n" + std::to_string(i), i, statuses[i], "10.0.0." + std::to_string(i + 1)));
            nodes.back().set_title("云电脑-" + std::to_string(i + 1));
            // Fixed times, an hour apart, keep the texts on the cards from changing with the day
            // of the run.
            nodes.back().set_starttime(1765000000 + i * 3600);
            nodes.back().set_consume(1.25f * i);
        }
        pb::SignInResp reply = SignInReply(nodes);
        reply.mutable_userrights()->set_cloudimageenabled(true);
        fake.Set("ListImage", [] {
            pb::ListImageResp images;
            images.mutable_basic()->set_ok(true);
            for (int i = 0; i < 3; ++i) {
                auto* image = images.add_imageinfo();
                image->set_imageid("img" + std::to_string(i));
                image->set_title("软件环境-" + std::to_string(i + 1));
                // The third image is left unusable, so the picture also shows a card in that
                // state.
                image->set_useable(i != 2);
                image->set_imagesize(100 + 50 * i);
                image->set_createtime(1765000000 + i * 86400);
                image->set_expiretime(1767000000);
            }
            return images;
        }());
        fake.Push("SignIn", reply);
        pb::SignInReq request;
        session->SignIn(request);
        // The sign-in above goes straight through the session, so the signal that tells the pages
        // of it is sent by hand.
        emit Controller::Instance()->SglLoginSucceed();
        // The sheet is applied before the widget is shown, so the first thing painted already
        // wears it.
        StyleController::ChangeStyleSheet();
        palumo->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(palumo));
    }
    // Saves `widget` as build/screenshots/<name>.png and checks the picture:
    // of the widget's size, and `part` (a child the sheet draws) showing the
    // sheet's `colour` at `point`.
    static void ExpectShot(QWidget* widget, const QString& name, QSize size, QWidget* part, QPoint point,
                           const QColor& colour)
    {
        // The picture is written before anything is checked, so a failing colour still leaves a
        // file to look at.
        const QImage shot = TestKit::Screenshot(widget, name);
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.size(), size);
        ASSERT_NE(part, nullptr);
        // A hidden part is not in the picture, and its pixel would belong to whatever is drawn in
        // its place.
        ASSERT_TRUE(part->isVisible()) << part->objectName().toStdString();
        // The point is given in the part's own coordinates and looked up in the picture of the
        // whole widget.
        EXPECT_EQ(TestKit::PixelOf(shot, widget, part, point), colour)
            << name.toStdString() << ": " << part->objectName().toStdString() << " "
            << TestKit::PixelOf(shot, widget, part, point).name().toStdString();
    }

    WgtPalumo* palumo = nullptr;
    QStackedWidget* pages = nullptr;
};

TEST_F(PalumoPages, NodeListWithCards)
{
    SignInWithNodes();
    ASSERT_EQ(pages->currentIndex(), 0);
    auto* list = pages->widget(0)->findChild<QListWidget*>("listWidget");
    // The cards come through the event loop after the sign-in, so the layout is measured only when
    // all five are there.
    ASSERT_TRUE(WaitFor([&]() { return list->count() == 5; }));
    // Four cards a row at the default size, the fifth below them.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(list->visualItemRect(list->item(i)).top(), list->visualItemRect(list->item(0)).top()) << i;
    EXPECT_GT(list->visualItemRect(list->item(4)).top(), list->visualItemRect(list->item(0)).top());
    QWidget* card = list->itemWidget(list->item(0));
    // Going through the property system ticks the box from a plain QWidget pointer, without its
    // concrete type.
    card->findChild<QWidget*>("checkBox")->setProperty("checked", true);
    // The card's log-in button wears the sheet's teal outline.
    QWidget* login = card->findChild<QWidget*>("btnLogin");
    // The middle of the top edge lies on the outline and clear of the corners, where rounding
    // would mix colours.
    ExpectShot(palumo, "PalumoNodeList", QSize(1350, 800), login, QPoint(login->width() / 2, 0), QColor("#009284"));
}

TEST_F(PalumoPages, ImagesPage)
{
    SignInWithNodes();
    // The menu and the page stack are both set to index 2, so the picture shows the menu entry
    // that goes with the page.
    palumo->findChild<MenuBar*>("menuBar")->SlotSetCurrent(2);
    pages->setCurrentIndex(2);
    auto* list = pages->widget(2)->findChild<QListWidget*>("listWidget");
    ASSERT_TRUE(WaitFor([&]() { return list->count() == 3; }));
    // The card's delete button wears the sheet's red outline.
    QWidget* remove = list->itemWidget(list->item(0))->findChild<QWidget*>("btnDelete");
    ExpectShot(palumo, "PalumoImages", QSize(1350, 800), remove, QPoint(remove->width() / 2, 0), QColor("#FF0000"));
}

TEST_F(PalumoPages, NodeCreator)
{
    SignInWithNodes();
    pb::ListNodesResp offers;
    offers.mutable_basic()->set_ok(true);
    const char* titles[] = {"标准型 4核8G", "高性能 8核16G", "GPU T4"};
    for (int i = 0; i < 3; ++i) {
        auto* host = offers.add_nodetype();
        host->set_nodetype(static_cast<pb::NodeType>(i + 1));
        host->set_title(titles[i]);
        host->set_desc("Windows Server 2019，适合办公与轻量渲染");
        host->set_price(1.5f + i);
        // Only the second host is discounted: its price is 1.5 + 1 = 2.5, at 80 percent 2.0, so
        // its card shows both prices while the others show one.
        host->set_userdiscount(i == 1 ? 80 : 100);
        host->set_postpaid(true);
        host->set_hardwaretype(i == 2 ? pb::GPU : pb::CPU);
        // One, seven and thirty days. The longest gets 85, shown as "8.5折", the others 95, shown
        // as "9.5折".
        for (int hours : {24, 168, 720}) {
            auto* period = host->add_prepaiddesc();
            period->set_hours(hours);
            period->set_discount(hours == 720 ? 85 : 95);
        }
    }
    for (int size : {100, 200, 500}) {
        auto* disk = offers.add_systemdisksize();
        disk->set_size(size);
        disk->set_desc(std::to_string(size) + "G SSD");
        // Gives 0.1, 0.2 and 0.5. The float divisor matters: with whole numbers each price would
        // come out as 0.
        disk->set_price(size / 1000.0f);
    }
    fake.Push("ListNodes", offers);
    TestKit::ModalDriver driver;
    // Exec() below runs the dialog modally, so the handler must be registered first. It takes the
    // picture while the dialog is open and then closes it.
    driver.OnShown("WgtPalumoNodeCreator", [&](QWidget* dialog) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // The section titles carry the sheet's teal bar on their left.
        ExpectShot(dialog, "PalumoNodeCreator", QSize(936, 675), dialog->findChild<QWidget*>("labRegionText"),
                   QPoint(1, 15), QColor("#009284"));
        // Rejecting lets Exec() return and leaves the dialog without ordering a node.
        static_cast<QDialog*>(dialog)->reject();
    });
    WgtPalumoNodeCreator::Exec();
    // Without this check the test would pass even if the dialog never appeared and nothing was
    // compared.
    EXPECT_TRUE(WaitFor([&]() { return driver.Handled() == 1; }));
}

// No FakeRdpClient is created here, so PATH stays as it is and the launch finds the installed
// client.
TEST_F(PalumoPages, TheRealClientOnANodeWhereNothingListensFailsNamingTheNode)
{
    // Starts from the current values so the test's other short timings stay. The next SetUp sets
    // them all afresh, which ends this change.
    PalumoTiming timing = PalumoTiming::Get();
    timing.rdpClientStart = std::chrono::seconds(10);
    PalumoTiming::Set(timing);
    SignIn();
    const pb::TaskInfo node = NodeAt("real", 0, pb::TaskStatusRunning, "127.0.0.1");
    RemoteDesktopLaunch::Open(node);
    // Twenty seconds leave room beyond the ten allowed for the client's start.
    ASSERT_TRUE(WaitFor([&]() { return !sink.Shown(Kind::Error).isEmpty(); }, std::chrono::seconds(20)));
    // The client's end shows its boxes at once: a billing notice would be here.
    const auto boxes = sink.Shown(Kind::Error);
    ASSERT_EQ(boxes.size(), 1) << "no session ran: no billing notice";
    EXPECT_EQ(boxes[0].title, "登录失败");
    // Only the beginning is compared, up to the colon; the reason after it is the client's.
    EXPECT_TRUE(boxes[0].text.startsWith("连接云电脑“node real”（127.0.0.1）失败：")) << boxes[0].text.toStdString();
    EXPECT_FALSE(boxes[0].text.contains("ERRCONNECT_")) << "the client's own code stays in the log";
}

} // namespace
} // namespace PalumoTest
