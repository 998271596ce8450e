#include <gtest/gtest.h>

#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "Logic/settings.h"
#include "Pages/tool_desc_widget.h"
#include "Pages/toolbox_widget.h"
#include "Session/sessionRe.h"
#include "Support/Wait.h"
#include "module_test_kit.h"
#include "skin_test_kit.h"

namespace OstrickTest {
namespace {

class ToolboxPageTest : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        LocalSettings::instance()->setValue("max_3d_factory_closed", QString());
    }
    void TearDown() override
    {
        LocalSettings::instance()->setValue("max_3d_factory_closed", QString());
        LocalSettings::instance()->setValue("skin", QString());
        ModuleTest::TearDown();
    }

    void signInWith(float balance, int level) { ModuleTest::signInWith("toolbox", balance, level); }

    // Hides and shows the page, so it reads the rule and the switch again.
    static void reshow(ToolboxWidget& page)
    {
        page.hide();
        page.show();
    }
    static QToolButton* openButton(ToolboxWidget& page) { return page.findChild<QToolButton*>("btnOpen"); }
    static bool statusShown(ToolboxWidget& page) { return page.findChild<QLabel*>("labStatus")->isVisibleTo(&page); }
};

TEST_F(ToolboxPageTest, NobodySignedInMayNotOpen)
{
    SessionRe::instance()->forgetIdentity();
    for (const QString key : {"", "0", "1"}) {
        LocalSettings::instance()->setValue("max_3d_factory_closed", key);
        ToolboxWidget page;
        page.show();
        EXPECT_FALSE(openButton(page)->isEnabled()) << key.toStdString();
        EXPECT_EQ(openButton(page)->text(), "开启工具箱");
        EXPECT_FALSE(statusShown(page));
    }
}

TEST_F(ToolboxPageTest, RuleAtEachShow)
{
    struct Case {
        float balance;
        int level;
        bool allowed;
    };
    const Case cases[] = {{49.99f, 1, false}, {50.0f, 1, true}, {0.0f, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        signInWith(c.balance, c.level);
        ToolboxWidget page;
        page.show();
        EXPECT_EQ(openButton(page)->isEnabled(), c.allowed);
        EXPECT_EQ(openButton(page)->text(), c.allowed ? "停止使用" : "开启工具箱");
        EXPECT_EQ(statusShown(page), c.allowed);
        SessionRe::instance()->forgetIdentity();
        reshow(page);
        EXPECT_FALSE(openButton(page)->isEnabled());
    }
}

TEST_F(ToolboxPageTest, SwitchStoresAndFlipsTextAndPicture)
{
    signInWith(50.0f, 1);
    LocalSettings::instance()->setValue("max_3d_factory_closed", "1");
    ToolboxWidget page;
    page.show();
    EXPECT_TRUE(openButton(page)->isEnabled());
    EXPECT_EQ(openButton(page)->text(), "开启工具箱");
    EXPECT_FALSE(statusShown(page));

    openButton(page)->click();
    EXPECT_EQ(LocalSettings::instance()->value("max_3d_factory_closed"), "0");
    EXPECT_EQ(openButton(page)->text(), "停止使用");
    EXPECT_TRUE(statusShown(page));

    openButton(page)->click();
    EXPECT_EQ(LocalSettings::instance()->value("max_3d_factory_closed"), "1");
    EXPECT_EQ(openButton(page)->text(), "开启工具箱");
    EXPECT_FALSE(statusShown(page));
}

TEST_F(ToolboxPageTest, ToolButtonsShowTheirPagesAndAnimationsDieWithThem)
{
    auto page = std::make_unique<ToolboxWidget>();
    page->show();
    auto* stack = page->findChild<QStackedWidget*>("stackedWidget");
    EXPECT_EQ(stack->currentIndex(), 0);
    EXPECT_TRUE(page->findChild<QRadioButton*>("btn0")->isChecked());
    page->findChild<QRadioButton*>("btn3")->click();
    EXPECT_TRUE(page->findChild<QRadioButton*>("btn3")->isChecked());
    EXPECT_EQ(stack->currentWidget()->objectName(), "page_3");
    auto* desc = dynamic_cast<ToolDescWidget*>(stack->currentWidget());
    ASSERT_NE(desc, nullptr);
    QPointer<QMovie> movie = desc->animation();
    ASSERT_FALSE(movie.isNull());
    EXPECT_EQ(movie->fileName(), "://tool_3.gif");
    page.reset();
    EXPECT_TRUE(movie.isNull());
}

TEST_F(ToolboxPageTest, ScreenshotsInEachSkin)
{
    signInWith(50.0f, 1);
    QList<QImage> shots;
    for (int skin = 0; skin < 3; ++skin) {
        LocalSettings::instance()->setValue("skin", QString::number(skin));
        ToolboxWidget page;
        page.resize(1016, 552);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        // The animation is never decoded smaller than the picture itself
        // (then blown up into blocks on the page).
        auto* desc = dynamic_cast<ToolDescWidget*>(page.findChild<QStackedWidget*>("stackedWidget")->currentWidget());
        ASSERT_NE(desc, nullptr);
        const QSize own = QImageReader(desc->animation()->fileName()).size();
        EXPECT_EQ(desc->animation()->currentPixmap().size(), own);
        shots << saveSkinnedScreenshot(&page, QStringLiteral("toolbox_widget_%1").arg(skin), "toolbox_widget", skin);
    }
    expectSkinsChangeThePicture(shots, "toolbox_widget");
}

} // namespace
} // namespace OstrickTest
