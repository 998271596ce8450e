// Every top-level window of the module on a small laptop's screen, in each
// skin: each opens inside the free area with its buttons in sight, its texts
// whole and readable on their grounds.
#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <memory>

#include "Widgets/adv_widget.h"
#include "Widgets/clone_task_dialog.h"
#include "Widgets/customer_widget.h"
#include "Widgets/email_send_dialog.h"
#include "Pages/main_page_widget.h"
#include "Widgets/message_dialog.h"
#include "Widgets/plugin_install_result_widget.h"
#include "Widgets/render_config_dialog.h"
#include "Widgets/render_preview_dialog.h"
#include "Widgets/skin_change_widget.h"
#include "Widgets/theme.h"
#include "Widgets/tool_tip.h"
#include "Widgets/user_detail_widget.h"
#include "Support/Contrast.h"
#include "Support/Screen.h"
#include "Support/TextFit.h"
#include "main_page_test_kit.h"

namespace {

using namespace OstrickTest;

class LaptopScreenTest : public MainPageTest {};

// Walks every window through every skin, twelve by three, so 36 passes. A failed ASSERT ends the
// whole test, while a failed EXPECT lets the remaining windows be checked.
TEST_F(LaptopScreenTest, EveryWindowOpensInsideWithItsButtonsInSight)
{
    // 1366×768 with a task bar 40 high along its bottom.
    TestKit::ScreenOfSize screen(QSize(1366, 768), QRect(0, 0, 1366, 728));
    // Stops here if the screen could not be set up, since the checks below would otherwise measure
    // against some other free area.
    ASSERT_TRUE(screen.Ok());
    const QRect free = screen.Free();
    signInWith("小明", 88.5f, 3);
    // The windows that live on (pop-ups of the page, the shared tool tip)
    // are shown and hidden; the others are made for the case.
    const struct {
        const char* name;
        // A callable, not a ready pointer: it runs inside the loop after setSkin, so an owned
        // window is built afresh under each skin.
        std::function<QWidget*()> show;
        // True when the loop must delete the window. False for one that lives elsewhere and comes
        // back for the next skin.
        bool owned;
    } cases[] = {
        {"MessageDialog",
         [] {
             auto* dialog = new MessageDialog(nullptr);
             dialog->setMessage("网页跳转失败", "请先设置默认浏览器，或联系客服协助处理。");
             return dialog;
         },
         true},
        {"QuestionDialog",
         [] {
             auto* dialog = new QuestionDialog(nullptr);
             dialog->setQuestion("更新成功", "更新包下载完成", "重启3dsMax即可生效。");
             return dialog;
         },
         true},
        {"CloneTaskDialog", [] { return new CloneTaskDialog(QStringLiteral("task-1")); }, true},
        {"EmailSendDialog", [] { return new EmailSendDialog(); }, true},
        {"PluginInstallResultWidget", [] { return new PluginInstallResultWidget(nullptr); }, true},
        {"RenderConfigDialog", [] { return new RenderConfigDialog(); }, true},
        {"RenderPreviewDialog", [] { return new RenderPreviewDialog(nullptr); }, true},
        {"AdvWidget", [] { return new AdvWidget(); }, true},
        {"UserDetailWidget", [] { return UserDetailWidget::instance(); }, false},
        {"CustomerWidget", [this] { return mainPage()->findChild<CustomerWidget*>(); }, false},
        {"SkinChangeWidget", [this] { return mainPage()->findChild<SkinChangeWidget*>(); }, false},
        {"ToolTip",
         [this] {
             // The tip has to be shown first, as current() is asked for the tip that this call
             // puts up.
             ToolTip::showTipAt(mainPage()->findChild<QWidget*>("btnLuckyDraw"), "幸运抽奖");
             return ToolTip::current();
         },
         false},
    };
    for (const int skin : {theme::kDefaultSkin, theme::kDarkSkin, theme::kFreshSkin}) {
        theme::setSkin(skin);
        for (const auto& c : cases) {
            // The name carries the skin, so a failure tells which of the three passes it belongs
            // to.
            const QString name = QString("%1-skin%2").arg(c.name).arg(skin);
            SCOPED_TRACE(name.toStdString());
            QWidget* window = c.show();
            // findChild gives null when the page has no such child; stop before it is used.
            ASSERT_NE(window, nullptr);
            // Deletes an owned window at the end of the pass, also when an ASSERT below returns
            // early. For a shared one it holds null and deletes nothing.
            std::unique_ptr<QWidget> owned(c.owned ? window : nullptr);
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            // Positions and text widths are measured next, so the layouts must have come to rest
            // after the window is exposed.
            TestKit::SettleLayouts(window);
            TestKit::ExpectButtonsInside(window, free, c.name);
            TestKit::ExpectTextsFit(window, name + "-1366x768");
            TestKit::ExpectReadable(window, "Ostrick " + name, window->grab().toImage(), 3.0,
                                    TestKit::BrandColours("Ostrick"));
            // A shared window outlives the pass; left visible, it would stay up during the
            // following cases.
            window->hide();
        }
    }
    // The skin is set through a free function, not on a window, so it would carry over into later
    // tests in the same process.
    theme::setSkin(theme::kDefaultSkin);
}

} // namespace
