// Node and image actions whose question is open while the list behind it is
// replaced: the real boxes, driven inside their own event loops, and the
// request that goes out afterwards.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>

#include "Controller.h"
#include "Image/WgtPalumoImage.h"
#include "Image/WgtPalumoImageCard.h"
#include "ModalDriver/ModalDriver.h"
#include "Node/WgtPalumoNodeCard.h"
#include "Node/WgtPalumoNodeList.h"
#include "PagesTestKit.h"
#include "PalumoTiming.h"

namespace PalumoTest {
namespace {

// Long ids live in buffers of their own, which a stale read would find freed.
std::string LongId(const std::string& head, int n)
{
    // The tail alone has 36 characters, so "asked" with 0 gives 44, well past the roughly 15 to 22
    // that common std::string implementations keep inside the object.
    return head + "-" + std::to_string(n) + "-0123456789abcdefghijklmnopqrstuvwxyz";
}

QString Title(QWidget* card)
{
    return card->findChild<QLabel*>("labTitle")->text();
}

// The wait box is a MessageBox as well, so false means that neither a question nor a wait box is
// on screen.
bool BoxOpen()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("MessageBox") && window->isVisible())
            return true;
    }
    return false;
}

// click() runs the slots before it returns. If one of them opens a modal box, this call lasts
// until that box is closed, so whatever answers the box must be in place beforehand.
void Click(QWidget* parent, const char* name)
{
    parent->findChild<QToolButton*>(name)->click();
}

class HeldIds : public PalumoPagesBase {
protected:
    void SetUp() override
    {
        PalumoPagesBase::SetUp();
        // The session takes this widget as the parent of its name prompt. TearDown clears it again
        // while the widget still exists.
        Controller::Instance()->mainWidget = &main;
    }
    void TearDown() override
    {
        Controller::Instance()->mainWidget = nullptr;
        PalumoPagesBase::TearDown();
    }
    // The flag decides which way CreateImage goes: straight to the name prompt, or through the
    // paid enabling question first.
    static pb::SignInResp WithImageService(bool on, const std::vector<pb::TaskInfo>& nodes = {})
    {
        pb::SignInResp reply = SignInReply(nodes);
        reply.mutable_userrights()->set_cloudimageenabled(on);
        return reply;
    }

    QWidget main;
};

struct NodeCase {
    const char* button;
    bool imageService;
    // The box during which the node list is replaced.
    QString replaceDuring;
    std::string method;
};

// In every case the asked node is swapped for another while a box is open, then the box is
// confirmed. The request must still carry the first id, although the card that was clicked now
// stands for the second.
TEST_F(HeldIds, NodeActionsSendTheNodeAskedAboutThoughTheListChangedMeanwhile)
{
    WgtPalumoNodeList page(nullptr);
    auto* list = page.findChild<QListWidget*>("listWidget");
    // The third case swaps the nodes in the enabling question, the earliest box. The id then has
    // to survive the enabling request and the name prompt before it is sent.
    const std::vector<NodeCase> cases = {
        {"btnDelete", false, "操作确认", "DeleteNode"},
        {"btnCreateImage", true, "创建镜像", "CreateImage"},
        {"btnCreateImage", false, "开通「软件环境」存储服务", "CreateImage"},
    };
    pb::CloudImageEnableResp enabled;
    enabled.mutable_basic()->set_ok(true);
    enabled.mutable_userrights()->set_cloudimageenabled(true);
    fake.Set("CloudImageEnable", enabled);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const NodeCase& c = cases[i];
        // The case number is part of both ids, so a request left over from an earlier case cannot
        // pass for this one.
        const std::string asked = LongId("asked", int(i));
        const std::string other = LongId("other", int(i));
        SignIn(WithImageService(c.imageService, {NodeAt(asked, 0)}));
        auto* card = static_cast<WgtPalumoNodeCard*>(list->itemWidget(list->item(0)));
        ASSERT_EQ(Title(card), QString::fromStdString("node " + asked));
        // Clears what earlier cases recorded, so the count of exactly 1 below belongs to this
        // click.
        fake.ClearCalls();

        TestKit::ModalDriver driver;
        QStringList boxes;
        // Installed before the click, which does not return while a box is open. It runs inside
        // the box's own event loop and answers each titled box, noting the titles for the failure
        // messages.
        driver.OnShown("MessageBox", [&](QWidget* box) {
            const QString title = box->windowTitle();
            if (title.isEmpty())
                return; // the wait box
            boxes << title;
            if (title == c.replaceDuring) {
                // The asked node leaves; another takes its card.
                Feed({NodeAt(other, -1)}, {NodeAt(asked, 0)});
                // Proves that the same card object was reused. Code reading the id from the card
                // after the question would now get the other node, which is the mistake this test
                // is meant to catch.
                EXPECT_EQ(Title(card), QString::fromStdString("node " + other)) << c.button;
            }
            if (title == "创建镜像")
                box->findChild<QLineEdit*>("leInput")->setText("镜像一");
            Click(box, "btnOk");
        });
        Click(card, c.button);
        // The prompt after opening the service comes from a completion step on this thread.
        ASSERT_TRUE(WaitFor([&]() { return fake.CallCount(c.method) == 1; })) << boxes.join(", ").toStdString();
        const FakePalumo::CallRecord call = fake.Calls(c.method)[0];
        if (c.method == "DeleteNode") {
            EXPECT_EQ(call.As<pb::DeleteNodeReq>().taskid(), asked);
        } else {
            EXPECT_EQ(call.As<pb::CreateImageReq>().taskid(), asked) << boxes.join(", ").toStdString();
            EXPECT_EQ(call.As<pb::CreateImageReq>().title(), "镜像一");
        }
        // The wait box has gone before the next case asks again.
        ASSERT_TRUE(WaitFor([]() { return !BoxOpen(); }));
    }
}

TEST_F(HeldIds, ImageDeleteSendsTheImageAskedAboutThoughItsCardWentMeanwhile)
{
    PalumoTiming timing = PalumoTiming::Get();
    // A periodic refresh during the test would use up a queued listing or replace the list at the
    // wrong moment. With 60 seconds between them, the list changes when the test says so.
    timing.imageRefresh = std::chrono::seconds(60);
    PalumoTiming::Set(timing);
    SignIn(WithImageService(true));
    // Set before the page exists, so the page does not react to this change. SetRegion stays
    // silent for an unchanged value, which is why the signal is emitted by hand once the listing
    // is queued.
    Controller::Instance()->SetRegion(pb::TENCENT_SHANGHAI);
    WgtPalumoImage page(nullptr);
    auto* list = page.findChild<QListWidget*>("listWidget");
    const std::string asked = LongId("image", 1);
    const std::string other = LongId("image", 2);
    const auto images = [](const std::string& id) {
        pb::ListImageResp reply;
        reply.mutable_basic()->set_ok(true);
        auto* image = reply.add_imageinfo();
        image->set_imageid(id);
        image->set_title(id);
        image->set_useable(true);
        return reply;
    };
    fake.Push("ListImage", images(asked));
    emit Controller::Instance()->SglRegionChanged();
    ASSERT_TRUE(WaitFor([&]() { return list->count() == 1; }));
    // A QPointer turns null when its widget is destroyed, which lets the handler below tell that
    // the card is really gone and not just changed.
    QPointer<QWidget> card = list->itemWidget(list->item(0));
    ASSERT_EQ(Title(card), QString::fromStdString(asked));

    TestKit::ModalDriver driver;
    driver.OnShown("MessageBox", [&](QWidget* box) {
        // Leaves the wait box alone, which has another title; only the delete question is
        // answered.
        if (box->windowTitle() != "操作确认")
            return;
        // A refresh replaces the list, and the asked image's card goes.
        fake.Push("ListImage", images(other));
        emit Controller::Instance()->SglImageRemoved();
        // Holds the answer back until the old card is destroyed and the new image is listed.
        // Confirming earlier would let the test pass even if the id were read from the card.
        EXPECT_TRUE(WaitFor([&]() {
            return !card && list->count() == 1 &&
                   Title(list->itemWidget(list->item(0))) == QString::fromStdString(other);
        }));
        Click(box, "btnOk");
    });
    // Returns after the question has closed, by which time the card is gone. The id reaches the
    // request because DeleteImage took its own copy before asking.
    Click(card, "btnDelete");
    // The request leaves from a worker thread, so it may not have been recorded yet when the click
    // returns.
    ASSERT_TRUE(fake.WaitForCalls("DeleteImage", 1, std::chrono::seconds(30)));
    EXPECT_EQ(fake.Calls("DeleteImage")[0].As<pb::DeleteImageReq>().imageid(), asked);
}

} // namespace
} // namespace PalumoTest
