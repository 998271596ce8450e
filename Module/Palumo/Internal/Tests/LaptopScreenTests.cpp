// Every top-level window of the module on a small laptop's screen, under the
// host's sheets: each opens inside the free area with its buttons in sight
// and its texts readable on their grounds.
#include <QApplication>
#include <QDialog>
#include <QTest>

#include <functional>
#include <memory>

#include "Controller.h"
#include "Creator/WgtPalumoNodeCreator.h"
#include "Image/WgtPalumoImageSelector.h"
#include "ModalDriver/ModalDriver.h"
#include "PagesTestKit.h"
#include <StyleController.h>
#include "Support/Contrast.h"
#include "Support/Screen.h"
#include "Support/TextFit.h"
#include "WgtPalumoTransfer.h"

namespace PalumoTest {
namespace {

pb::ListNodesResp Offers()
{
    pb::ListNodesResp offers;
    offers.mutable_basic()->set_ok(true);
    pb::NodeTypeDesc* host = offers.add_nodetype();
    host->set_nodetype(static_cast<pb::NodeType>(1));
    host->set_title("标准型");
    host->set_desc("8核 32G");
    host->set_price(2.5f);
    host->set_userdiscount(100);
    host->set_postpaid(true);
    host->set_hardwaretype(pb::GPU);
    pb::SystemDiskSizeDesc* disk = offers.add_systemdisksize();
    disk->set_systemdisksize(static_cast<pb::SystemDiskSize>(1));
    disk->set_size(100);
    disk->set_desc("100G高效盘");
    disk->set_price(0.1f);
    return offers;
}

pb::ImageInfo Image(const std::string& id, const std::string& title)
{
    pb::ImageInfo image;
    image.set_imageid(id);
    image.set_title(title);
    image.set_imagesize(256);
    image.set_price(1.5f);
    return image;
}

class LaptopScreen : public PalumoPagesTest {
protected:
    void SetUp() override
    {
        PalumoPagesTest::SetUp();
        // The module's windows are children of its root and wear its sheet.
        StyleController::Register(&main, ":/StyleSheet/Palumo.qss");
        StyleController::Init();
        main.resize(800, 600);
        main.show();
        Controller::Instance()->mainWidget = &main;
        SignIn();
    }
    void TearDown() override
    {
        Controller::Instance()->mainWidget = nullptr;
        PalumoPagesTest::TearDown();
    }

    QWidget main;
};

// Checks the window at once, the same way whichever path opened it.
void Check(QWidget* window, const QRect& free, const char* name)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << name;
    TestKit::SettleLayouts(window);
    TestKit::ExpectButtonsInside(window, free, name);
    TestKit::ExpectReadable(window, QString("Palumo ") + name, window->grab().toImage(), 3.0,
                            TestKit::BrandColours("Palumo"));
}

TEST_F(LaptopScreen, EveryWindowOpensInsideWithItsButtonsInSight)
{
    // 1366×768 with a task bar 40 high along its bottom.
    TestKit::ScreenOfSize screen(QSize(1366, 768), QRect(0, 0, 1366, 728));
    ASSERT_TRUE(screen.Ok());
    const QRect free = screen.Free();
    // Each case opens its window the way the module does; a modal one is
    // checked and closed from inside its loop.
    const struct {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        {"WgtPalumoNodeCreator",
         [&] {
             fake.Push("ListNodes", Offers());
             WgtPalumoNodeCreator::Exec();
         }},
        {"WgtPalumoImageSelector",
         [] {
             WgtPalumoImageSelector selector({Image("a", "甲"), Image("b", "乙")}, "a");
             selector.Exec();
         }},
    };
    for (const auto& c : cases) {
        TestKit::ModalDriver driver;
        driver.OnShown(c.name, [&](QWidget* window) {
            Check(window, free, c.name);
            static_cast<QDialog*>(window)->reject();
        });
        c.open();
        EXPECT_TRUE(WaitFor([&] { return driver.Handled() == 1; })) << c.name;
    }
    // The transfer list stays beside the net disk: not modal.
    auto transfer = std::make_unique<WgtPalumoTransfer>();
    transfer->show();
    Check(transfer.get(), free, "WgtPalumoTransfer");
}

} // namespace
} // namespace PalumoTest
