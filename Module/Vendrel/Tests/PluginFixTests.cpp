// The plug-in fix dialogs and the settings page's plug-in buttons: rows and
// status buttons of the result dialog, the manual dialog's lists, checks and
// outcome, over the module widget with the Vendrel style sheet.
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <Utils/ComboBox.h>
#include <Utils/PathSelectLineEdit.h>

#include "Analysis/PluginManager.h"
#include "Main/LogCapture.h"
#include "ModalDriver/ModalDriver.h"
#include "PagesTestKit.h"
#include "PluginTestKit.h"
#include "WgtVendrel.h"
#include "WgtVendrelPluginFixResult.h"
#include "WgtVendrelPluginManualFix.h"
#include "WgtVendrelSettings.h"

namespace {

using Kind = MessageBoxSink::Kind;
using PluginTest::MakeInstall;

std::shared_ptr<Model::InstallPluginResult> Record(int appType, const QString& version, const QString& path,
                                                   const QString& error = {})
{
    auto record = std::make_shared<Model::InstallPluginResult>();
    record->appType = appType;
    record->version = version;
    record->installPath = path;
    // Success follows from the error text alone: a record given "拷贝文件失败 denied" is a failed one,
    // and leaving the argument out makes a successful one.
    record->succeed = error.isEmpty();
    record->error = error;
    return record;
}

QToolButton* Button(QWidget* dialog, const char* name)
{
    return dialog->findChild<QToolButton*>(name);
}

// The render configuration with software entries for 3ds Max and Maya.
bs::FindRenderConfigResp ConfigWithSoftware()
{
    // The entries of the two types alternate, so a version list has to filter by type; a
    // contiguous run of entries would mix 3ds Max with Maya.
    bs::FindRenderConfigResp config = PagesTest::RenderConfig();
    const struct {
        pb::AppType type;
        const char* ver;
        const char* name;
    } software[] = {
        {pb::APP_TYPE_MAX, "2024", "3ds Max 2024"},
        {pb::APP_TYPE_MYA, "2023", "Maya 2023"},
        {pb::APP_TYPE_MAX, "2025", "3ds Max 2025"},
        {pb::APP_TYPE_MYA, "2024", "Maya 2024"},
    };
    for (const auto& s : software) {
        auto* entry = config.add_software_list();
        entry->set_app_type(s.type);
        entry->set_app_ver(s.ver);
        entry->set_display_name(s.name);
    }
    return config;
}

QStringList Items(QComboBox* box)
{
    QStringList items;
    // Joins the shown text and the stored data, as in "Maya=2", so one comparison covers what the
    // customer sees, the value behind it and the order.
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i) + "=" + box->itemData(i).toString();
    return items;
}

class PluginFixTest : public PagesTest::ModuleTest {
protected:
    // Makes the copy on the first call, so tests that fix nothing go without it. It lasts until
    // the fixture is destroyed, which is after TearDown.
    PluginTest::AppFolderCopy* App()
    {
        if (!app)
            app = std::make_unique<PluginTest::AppFolderCopy>();
        return app.get();
    }
    std::unique_ptr<PluginTest::AppFolderCopy> app;
};

TEST_F(PluginFixTest, ResultDialogShowsRowsAndOnlyFailedRowsExplain)
{
    // Called for its effect: showing the module initialises the style sheet that the colour checks
    // below depend on. No sign-in is needed, as the records are handed to the dialog directly.
    Module();
    WgtVendrelPluginFixResult dialog({Record(0, "2024", "/max/2024"), Record(2, "2023", "/maya", "拷贝文件失败 denied"),
                                      Record(6, "20.0", "/houdini")});
    dialog.show();
    auto* table = dialog.findChild<QTableWidget*>("tableWidget");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 3);
    ASSERT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "版本");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "位置");
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "状态");
    const QStringList states = {"修复成功", "修复失败", "修复成功"};
    for (int row = 0; row < 3; ++row) {
        // The status is a button set into the cell, not a table item, so it is reached through
        // cellWidget; the cast gives null for any other widget.
        auto* status = qobject_cast<QToolButton*>(table->cellWidget(row, 2));
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text(), states[row]);
        EXPECT_FALSE(status->icon().isNull());
        EXPECT_EQ(table->rowHeight(row), 44);
    }
    EXPECT_EQ(table->item(1, 0)->text(), "2023");
    EXPECT_EQ(table->item(1, 1)->text(), "/maya");
    const QImage shot = TestKit::Screenshot(&dialog, "WgtVendrelPluginFixResult");
    PagesTest::ExpectTopColour(shot, &dialog, "btnOk", PagesTest::Sheet::kBrand);
    PagesTest::ExpectColourAt(shot, &dialog, "wgtBackground", {10, -10}, PagesTest::Sheet::kDialog);

    // The successful row is clicked first, while the sink is still empty. The sink keeps what it
    // has caught, so the single error after the second click can only come from the failed row.
    qobject_cast<QToolButton*>(table->cellWidget(0, 2))->click();
    EXPECT_TRUE(sink->Shown(Kind::Error).isEmpty());
    qobject_cast<QToolButton*>(table->cellWidget(1, 2))->click();
    const auto errors = sink->Shown(Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].title, "修复失败");
    EXPECT_EQ(errors[0].text, "拷贝文件失败 denied");

    WgtVendrelPluginFixResult empty({});
    EXPECT_EQ(empty.findChild<QTableWidget*>("tableWidget")->rowCount(), 0);
    // This dialog is never shown, so isVisible would be false in any case; isHidden tells whether
    // the header itself was hidden.
    EXPECT_EQ(empty.findChild<QTableWidget*>("tableWidget")->horizontalHeader()->isHidden(), false);
}

TEST_F(PluginFixTest, ManualDialogListsVersionsPerType)
{
    // The dialog's versions come from the configuration that the service gives at sign-in, so the
    // login has to come before the dialog is made.
    LoginThroughForm(ConfigWithSoftware());
    WgtVendrelPluginManualFix dialog;
    auto* types = dialog.findChild<ComboBox*>("cbAppType");
    auto* versions = dialog.findChild<ComboBox*>("cbAppVer");
    ASSERT_NE(types, nullptr);
    ASSERT_NE(versions, nullptr);
    // Types 5 and 7, SketchUp and Vantage, are not offered. From there on list index and app type
    // differ: Houdini is at index 5 with type 6.
    EXPECT_EQ(Items(types), QStringList({"3ds Max=0", "Cinema 4D=1", "Maya=2", "Blender=3", "Unreal=4", "Houdini=6"}));
    EXPECT_EQ(Items(versions), QStringList({"3ds Max 2024=2024", "3ds Max 2025=2025"}));
    // Each change of type has to replace the versions, not add to them. Cinema 4D at index 1 has
    // no software in this configuration, so its list must end up empty.
    types->setCurrentIndex(2);
    EXPECT_EQ(Items(versions), QStringList({"Maya 2023=2023", "Maya 2024=2024"}));
    types->setCurrentIndex(1);
    EXPECT_TRUE(Items(versions).isEmpty());
    types->setCurrentIndex(0);
    dialog.show();
    const QImage shot = TestKit::Screenshot(&dialog, "WgtVendrelPluginManualFix");
    PagesTest::ExpectTopColour(shot, &dialog, "btnOk", PagesTest::Sheet::kBrand);
    PagesTest::ExpectColourAt(shot, &dialog, "wgtBackground", {10, -10}, PagesTest::Sheet::kDialog);
}

TEST_F(PluginFixTest, ManualDialogFixesTheTrimmedFolderOrStaysOpen)
{
    App();
    LoginThroughForm(ConfigWithSoftware());
    TestKit::LogCapture log;
    const QString wrong = MakeInstall("wrong", {});
    const QString houdini = MakeInstall("houdini", {"bin/hython.exe"});
    const QString max = MakeInstall("max", {"3dsMax.exe"});
    const struct {
        const char* name;
        // The row in the type list, not the app type: Houdini is row 5 here and `appType` 6 below.
        int typeIndex;
        QString typed;
        bool accepted;
        QString title;
        QString text;
        int appType;
        // The key under which the fixed folder is stored. It is empty for Houdini, which has no
        // version in this configuration, and then the message ends after the space.
        QString version;
    } cases[] = {
        {"wrong 3ds Max folder", 0, wrong, false, "修复失败", "软件路径不正确，没有找到文件\n" + wrong + "/3dsMax.exe",
         0, ""},
        {"3ds Max", 0, "  " + max + "\t", true, "修复成功", "手动修复成功 3ds Max 2024", 0, "2024"},
        {"no version listed", 5, " " + houdini + " ", true, "修复成功", "手动修复成功 ", 6, ""},
    };
    for (const auto& c : cases) {
        // One sink serves all cases, so it is emptied to let the count of one below stand for this
        // case alone.
        sink->Clear();
        WgtVendrelPluginManualFix dialog;
        dialog.show();
        dialog.findChild<ComboBox*>("cbAppType")->setCurrentIndex(c.typeIndex);
        dialog.findChild<PathSelectLineEdit*>("lePath")->setText(c.typed);
        Button(&dialog, "btnOk")->click();
        // Both checks are needed: a dialog that was never finished also has the result Rejected,
        // so only its visibility tells staying open from being closed.
        EXPECT_EQ(dialog.isVisible(), !c.accepted) << c.name;
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.name;
        // Success and failure both arrive as a single box of the Error kind; the title and text
        // tell them apart.
        const auto errors = sink->Shown(Kind::Error);
        ASSERT_EQ(errors.size(), 1) << c.name;
        EXPECT_EQ(errors[0].title, c.title) << c.name;
        EXPECT_EQ(errors[0].text, c.text) << c.name;
        EXPECT_EQ(PluginManager::Instance()->InstallPaths(c.appType).contains(c.version), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(dialog.findChild<PathSelectLineEdit*>("lePath")->text(), c.typed) << c.name;
        }
    }
    // The folder was typed with a space on either side; the stored path must equal the bare one.
    EXPECT_EQ(PluginManager::Instance()->InstallPaths(6).value(""), houdini);
    EXPECT_EQ(log.LinesStartingWith("修复失败 ").size(), 1u);

    for (const char* close : {"btnCancel", "btnClose"}) {
        WgtVendrelPluginManualFix dialog;
        dialog.show();
        Button(&dialog, close)->click();
        EXPECT_FALSE(dialog.isVisible()) << close;
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << close;
    }
    // One line for each of the three cases above and none for the two closed dialogs. The space at
    // the end of the prefix matters, as it keeps lines beginning "手动修复成功" out of the count.
    EXPECT_EQ(log.LinesStartingWith("手动修复 ").size(), 3u) << "closing calls no fix";
}

TEST_F(PluginFixTest, SettingsButtonsOpenTheDialogs)
{
    App();
    const QString maya = MakeInstall("maya", {"bin/maya.exe"});
    // The automatic fix finds Maya through these keys, so they are set before its button is
    // clicked. The first names the version and the second holds the folder, which together give
    // the expected row "2024 " + maya.
    PluginTest::SetRegistry("Autodesk\\Maya", "2024", {{"x", "1"}});
    PluginTest::SetRegistry("Autodesk\\Maya\\2024\\Setup", "InstallPath", {{"MAYA_INSTALL_LOCATION", maya}});
    LoginThroughForm(ConfigWithSoftware());
    auto* settings = Module()->findChild<WgtVendrelSettings*>();
    ASSERT_NE(settings, nullptr);

    TestKit::ModalDriver driver;
    QStringList rows;
    // The handlers are registered before the clicks because each one also closes its dialog. The
    // contents are copied out first, as the widgets may be gone once the button has been clicked.
    driver.OnShown("WgtVendrelPluginFixResult", [&rows](QWidget* window) {
        auto* table = window->findChild<QTableWidget*>("tableWidget");
        for (int row = 0; row < table->rowCount(); ++row)
            rows << table->item(row, 0)->text() + " " + table->item(row, 1)->text();
        Button(window, "btnOk")->click();
    });
    QStringList versions;
    driver.OnShown("WgtVendrelPluginManualFix", [&versions](QWidget* window) {
        versions = Items(window->findChild<ComboBox*>("cbAppVer"));
        Button(window, "btnCancel")->click();
    });

    Button(settings, "btnAutoFix")->click();
    // The driver counts both dialogs together: 1 after the automatic fix, 2 after the manual one.
    // `rows` and `versions` are filled inside the handlers, so they are read only after these
    // waits.
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return driver.Handled() == 1; }));
    EXPECT_FALSE(sink->Shown(Kind::Wait).isEmpty()) << "the run waits behind the wait box";
    EXPECT_EQ(rows, QStringList({"2024 " + maya}));
    // The row alone would only show what the dialog reports; the file shows that the fix reached
    // the Maya folder.
    EXPECT_TRUE(QFile::exists(maya + "/modules/vendrel.mod"));

    Button(settings, "btnManualFix")->click();
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return driver.Handled() == 2; }));
    EXPECT_EQ(versions, QStringList({"3ds Max 2024=2024", "3ds Max 2025=2025"}));
}

} // namespace
