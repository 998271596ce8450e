// Style sheets select the kit's widgets by class name and their children by
// object name: both must stay as the sheets write them.
#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <memory>

#include "Utils/Dialog.h"
#include "Utils/MenuBar.h"
#include "Utils/MessageBox.h"
#include "Utils/OperateButton.h"
#include "Utils/Pager.h"
#include "Utils/PathSelectLineEdit.h"
#include "Utils/QueryLineEdit.h"
#include "Utils/TabBar.h"
#include "Utils/WgtLogin.h"

struct NamesCase
{
    const char* className;
    std::function<QWidget*()> make;
    QStringList children;
};

class StyleNamesTest : public ::testing::TestWithParam<NamesCase>
{};

TEST_P(StyleNamesTest, ClassAndChildNamesMatchTheSheets)
{
    std::unique_ptr<QWidget> widget(GetParam().make());
    EXPECT_STREQ(widget->metaObject()->className(), GetParam().className);
    for (const QString& name : GetParam().children)
        EXPECT_NE(widget->findChild<QWidget*>(name), nullptr) << GetParam().className << " lacks " << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Kit, StyleNamesTest,
    ::testing::Values(
        NamesCase{"Pager", [] { return new Pager; },
                  {"wgtBackground", "btnFirst", "btnLast", "btnNext", "btnFinally", "labJumpText", "leJumpPage",
                   "btnJumpPage"}},
        NamesCase{"MessageBox", [] { return new MessageBox(nullptr, false); },
                  {"wgtBackground", "wgtTitle", "labTitle", "btnClose", "wgtContent", "btnOk", "btnCancel"}},
        NamesCase{"WgtLogin", [] { return new WgtLogin; },
                  {"wgtBackground", "wgtLoginWrapper1", "labAppDesc", "wgtUser", "wgtPass", "labUserIcon",
                   "labPassIcon", "btnLogin", "btnShowPass", "btnUserNotice", "btnForgetPassword", "btnRegister",
                   "btnRefreshQr", "labLoginText", "lineL", "lineR", "btnUseWeChat", "btnUseAccount",
                   "wgtButtons"}},
        NamesCase{"MenuBar", [] { return new MenuBar; }, {"wgtBackground", "labLogo"}},
        NamesCase{"TabBar", [] { return new TabBar; }, {"wgtBackground"}},
        NamesCase{"QueryLineEdit", [] { return new QueryLineEdit; }, {"labIcon"}},
        NamesCase{"PathSelectLineEdit", [] { return new PathSelectLineEdit; }, {"btnSelect"}},
        NamesCase{"OperateButton", [] { return new OperateButton; }, {"labIcon", "labText"}},
        NamesCase{"Dialog", [] { return new Dialog(nullptr, false); }, {}}),
    [](const auto& info) { return std::string(info.param.className); });

TEST(StyleNamesTest, LoginPageAndDirectChildBackground)
{
    // Login-page rules select `wgtBackground` as a direct child.
    WgtLogin page;
    auto* background = page.findChild<QWidget*>("wgtBackground", Qt::FindDirectChildrenOnly);
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->testAttribute(Qt::WA_StyledBackground));
}
