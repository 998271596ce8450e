// Style sheets select the kit's widgets by class name and their children by
// object name: both must stay as the sheets write them. The names come from
// the sheet files themselves, so a rule for a missing child fails here.
#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>
#include <memory>

#include "Utils/Dialog.h"
#include "Utils/MenuBar.h"
#include "Utils/MessageBox.h"
#include "Utils/OperateButton.h"
#include "Utils/Pager.h"
#include "Utils/PathSelectLineEdit.h"
#include "Utils/QueryLineEdit.h"
#include "Utils/TabBar.h"
#include "Utils/RoundProgressBar.h"
#include "Utils/ScrollMessageButton.h"
#include "Utils/TipsButton.h"
#include "Utils/WgtLogin.h"
#include "Utils/WgtTool.h"
#include "SheetSelectors.h"

struct KitClass {
    const char* className;
    std::function<QWidget*()> make;
};

// Every kit class the sheets may select, built bare. Browser needs a display
// and is checked by its own test.
const KitClass kKit[] = {
    {"Pager", [] { return new Pager; }},
    {"MessageBox", [] { return new MessageBox(nullptr, false); }},
    {"WgtLogin",
     [] {
         auto* login = new WgtLogin;
         login->SetArguments({}); // builds the form
         return login;
     }},
    {"MenuBar", [] { return new MenuBar; }},
    {"TabBar", [] { return new TabBar; }},
    {"QueryLineEdit", [] { return new QueryLineEdit; }},
    {"PathSelectLineEdit", [] { return new PathSelectLineEdit; }},
    {"OperateButton", [] { return new OperateButton; }},
    {"Dialog", [] { return new Dialog(nullptr, false); }},
    {"WgtTool", [] { return new WgtTool; }},
    {"TipsButton", [] { return new TipsButton; }},
    {"RoundProgressBar", [] { return new RoundProgressBar; }},
    {"ScrollMessageButton", [] { return new ScrollMessageButton; }},
};

// Children that the modules' own forms bring to a Dialog subclass (their
// dialogs share one shadow frame), so no kit widget has them.
const QSet<QString> kModuleFormNames = {"wgtShadowBackground"};

TEST(StyleNamesTest, ClassNamesAreWhatTheSheetsSelect)
{
    for (const KitClass& kit : kKit) {
        std::unique_ptr<QWidget> widget(kit.make());
        EXPECT_STREQ(widget->metaObject()->className(), kit.className);
    }
}

TEST(StyleNamesTest, EveryChildTheSheetsSelectExists)
{
    QSet<QString> classes;
    std::vector<std::unique_ptr<QWidget>> widgets;
    for (const KitClass& kit : kKit) {
        classes.insert(kit.className);
        widgets.emplace_back(kit.make());
    }
    const auto selected = NamesSelectedUnder(classes);
    ASSERT_FALSE(selected.isEmpty()) << "no sheet rules read from "
                                     << qPrintable(qEnvironmentVariable("DOCK_SOURCE_DIR"));
    ASSERT_TRUE(selected.contains("Pager")); // the reader found the kit's rules
    for (auto it = selected.begin(); it != selected.end(); ++it) {
        for (const QString& name : it.value()) {
            if (kModuleFormNames.contains(name))
                continue;
            // A widget of the class, or of a kit subclass, has the child.
            const bool found = std::any_of(widgets.begin(), widgets.end(), [&](const std::unique_ptr<QWidget>& widget) {
                return widget->inherits(qPrintable(it.key())) && widget->findChild<QObject*>(name) != nullptr;
            });
            EXPECT_TRUE(found) << "the sheets select #" << name.toStdString() << " below " << it.key().toStdString()
                               << ", which has no such child";
        }
    }
}

TEST(StyleNamesTest, LoginPageAndDirectChildBackground)
{
    // Login-page rules select `wgtBackground` as a direct child.
    WgtLogin page;
    page.SetArguments({}); // builds the form
    auto* background = page.findChild<QWidget*>("wgtBackground", Qt::FindDirectChildrenOnly);
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->testAttribute(Qt::WA_StyledBackground));
}
