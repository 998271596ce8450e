// The host of this binary's brand, signed in with the demo account, on a
// small laptop's screen: the window opens inside the free area and stays
// there once the signed-in page is built, and its bottom bars are whole.
#include <QStackedWidget>
#include <QTest>

#include <vector>

#include "Brand.h"
#include "SandboxTestKit.h"
#include "Support/Screen.h"
#include "Support/TextFit.h"
#include "Support/Wait.h"

namespace {

using namespace std::chrono_literals;

struct SignedInPage {
    const char* brand;
    // The page on show once signed in (null: the brand's tab has no login).
    const char* main;
    // Parts of that page along its lower edge.
    std::vector<const char*> bottom;
};

const SignedInPage kPages[] = {
    {"Vendrel", "WgtVendrelMain", {}},
    {"Palumo", "WgtPalumoMain", {}},
    {"Ostrick", "MainPageWidget", {"wgtBottom", "wgtHorn"}},
    {"Zentiq", nullptr, {}},
};

// Each widget under `root` whose least height exceeds `height`, with it.
std::string TallerThan(QWidget* root, int height)
{
    std::string found;
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (child->minimumSizeHint().height() <= height)
            continue;
        found += " " + std::string(child->metaObject()->className()) + "#" + child->objectName().toStdString() + "=" +
                 std::to_string(child->minimumSizeHint().height());
    }
    return found;
}

class LaptopScreenSandbox : public SandboxTest::SandboxTest {};

TEST_F(LaptopScreenSandbox, SignedInWindowFitsWithItsBottomBarWhole)
{
    // 1366×768 with a task bar 40 high along its bottom.
    TestKit::ScreenOfSize screen(QSize(1366, 768), QRect(0, 0, 1366, 728));
    ASSERT_TRUE(screen.Ok());
    const QRect free = screen.Free();
    const QString brand = TrayDock::BrandWord();
    const SignedInPage* page = nullptr;
    for (const SignedInPage& candidate : kPages) {
        if (brand == candidate.brand)
            page = &candidate;
    }
    ASSERT_NE(page, nullptr) << brand.toStdString();

    Start(brand);
    EXPECT_TRUE(free.contains(window->frameGeometry())) << "before sign-in";
    QWidget* shown = nullptr;
    if (page->main) {
        SignIn();
        ASSERT_TRUE(TestKit::WaitFor([&] { return (shown = Visible<QWidget>(page->main)); }, 30s));
    } else {
        shown = window->findChild<QStackedWidget*>("stackedWidget")->currentWidget();
    }
    TestKit::SettleLayouts(window.get());
    ASSERT_TRUE(TestKit::RunPostedEvents());

    EXPECT_TRUE(free.contains(window->frameGeometry()))
        << window->width() << "x" << window->height() << ", too tall:" << TallerThan(window.get(), free.height());
    std::vector<const char*> parts = {"lblVersion", "wgtSpeed", "lblUploadSpeed", "lblDownloadSpeed", "btnClose"};
    parts.insert(parts.end(), page->bottom.begin(), page->bottom.end());
    for (const char* name : parts) {
        QWidget* part = Visible<QWidget>(name);
        ASSERT_NE(part, nullptr) << name;
        const QRect global(part->mapToGlobal(QPoint()), part->size());
        EXPECT_TRUE(free.contains(global)) << name << " at " << global.y() << "+" << global.height();
        EXPECT_TRUE(window->rect().contains(QRect(part->mapTo(window.get(), QPoint()), part->size()))) << name;
        TestKit::ExpectTextsFit(part, brand + "-" + name + "-1366x768");
    }
    // The signed-in page lies inside the window, its lower edge in sight.
    EXPECT_TRUE(window->rect().contains(QRect(shown->mapTo(window.get(), QPoint()), shown->size())));
    TestKit::Screenshot(window.get(), brand + "SignedIn-1366x768", "sandbox");
}

} // namespace
