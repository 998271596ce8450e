// Windows and dialogs keep their start size where it fits their screen and
// are fitted to its available area, inside it, where it does not.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <Utils/Dialog.h>
#include <Utils/FramelessWgt.h>
#include <Utils/MessageBox.h>
#include <Utils/ScreenFit.h>
#include <Utils/WgtUserDetail.h>

#include <StyleController.h>

#include <functional>

#include "ModalDriver/ModalDriver.h"
#include "Support/Contrast.h"
#include "Support/Screen.h"
#include "Support/TextFit.h"

namespace {

// A small laptop's screen with a task bar 40 high along its bottom.
const QSize kLaptop(1366, 768);
const QRect kLaptopFree(0, 0, 1366, 728);

TEST(ScreenFit, FittedTable)
{
    struct Case {
        const char* what;
        QRect window;
        QSize minimum;
        QRect available;
        QRect fitted;
    };
    const QRect area(0, 0, 1366, 728);
    const Case cases[] = {
        {"fits: left alone", {100, 50, 886, 600}, {}, area, {100, 50, 886, 600}},
        {"too tall: as tall as the area, at its top", {240, 0, 886, 811}, {}, area, {240, 0, 886, 728}},
        {"too large: the whole area", {0, 0, 1400, 900}, {}, area, area},
        {"fits but off the right edge: moved in", {900, 100, 600, 400}, {}, area, {766, 100, 600, 400}},
        {"off the top-left: moved in", {-50, -20, 600, 400}, {}, area, {0, 0, 600, 400}},
        {"a task bar on top: below it", {0, 0, 886, 811}, {}, {0, 40, 1366, 728}, {0, 40, 886, 728}},
        {"a second screen to the right", {1300, 0, 886, 811}, {}, {1366, 0, 1920, 1040}, {1366, 0, 886, 811}},
        {"a minimum beyond the area: the top-left kept in", {0, 0, 886, 811}, {886, 760}, area, {0, 0, 886, 760}},
        {"no area known: left alone", {0, 0, 886, 811}, {}, {}, {0, 0, 886, 811}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenFit::Fitted(c.window, c.minimum, c.available), c.fitted) << c.what;
}

// A dialog whose form can shrink (a stretch in its layout), of a start size.
struct FormDialog : Dialog {
    explicit FormDialog(QSize start)
        : Dialog(nullptr, false)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addStretch();
        resize(start);
    }
};

struct FormWindow : FramelessWgt {
    explicit FormWindow(QSize start)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addStretch();
        resize(start);
    }
};

TEST(ScreenFit, TopLevelsOnALaptopScreen)
{
    TestKit::ScreenOfSize screen(kLaptop, kLaptopFree);
    ASSERT_TRUE(screen.Ok());
    struct Case {
        const char* what;
        bool dialog;
        QSize start;
        QSize shown;
    };
    const Case cases[] = {
        {"the task editor's start size", true, {886, 811}, {886, 728}},
        {"a dialog that fits", true, {600, 400}, {600, 400}},
        {"the main window's start size", false, {1350, 800}, {1350, 728}},
        {"a window wider than the screen", false, {1500, 600}, {1366, 600}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> window;
        if (c.dialog)
            window = std::make_unique<FormDialog>(c.start);
        else
            window = std::make_unique<FormWindow>(c.start);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get())) << c.what;
        EXPECT_EQ(window->size(), c.shown) << c.what;
        EXPECT_TRUE(kLaptopFree.contains(window->frameGeometry()))
            << c.what << ": " << window->frameGeometry().x() << "," << window->frameGeometry().y();
        // Shown again, as from the tray, it is still inside.
        window->hide();
        window->move(900, 500);
        window->show();
        EXPECT_TRUE(kLaptopFree.contains(window->frameGeometry())) << c.what << " shown again";
    }
}

TEST(ScreenFit, TestsStartOnADesktopScreen)
{
    // The screen the test main gives every test: the host's window fits.
    EXPECT_EQ(QApplication::primaryScreen()->availableGeometry().size(), TestKit::kDefaultScreen);
    FormWindow window({1350, 800});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(1350, 800));
}

// The kit's own top-level windows on a laptop's screen, under the shared
// sheet the hosts apply: each opens inside with its buttons in sight and its
// texts readable. (Their text sizes come from the brands' sheets, which this
// binary does not load: the hosts' tests measure them.)
TEST(ScreenFit, KitWindowsOpenInsideWithTheirButtonsInSight)
{
    TestKit::ScreenOfSize screen(kLaptop, kLaptopFree);
    ASSERT_TRUE(screen.Ok());
    StyleController::Init();
    const auto check = [](QWidget* window, const char* name) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << name;
        TestKit::SettleLayouts(window);
        TestKit::ExpectButtonsInside(window, kLaptopFree, name);
        TestKit::ExpectReadable(window, QString("Utils ") + name, window->grab().toImage(), 3.0,
                                TestKit::BrandColours("Utils"));
    };
    // The boxes run modally: checked and closed from inside their loops.
    const struct {
        const char* name;
        std::function<void()> open;
    } boxes[] = {
        {"error box", [] { MessageBox::ShowError(nullptr, "上传失败", "网络连接已断开，请检查网络后重试。"); }},
        {"question box", [] { MessageBox::ShowQuestion(nullptr, "退出", "确定要退出吗？", "退出"); }},
    };
    for (const auto& box : boxes) {
        TestKit::ModalDriver driver;
        driver.OnShown("MessageBox", [&](QWidget* window) {
            check(window, box.name);
            static_cast<QDialog*>(window)->reject();
        });
        box.open();
        EXPECT_EQ(driver.Handled(), 1) << box.name;
    }
    WgtUserDetail detail;
    detail.show();
    check(&detail, "WgtUserDetail");
}

} // namespace
