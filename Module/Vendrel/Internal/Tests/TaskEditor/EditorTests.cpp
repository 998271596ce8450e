// The task argument editor and its camera and layer table, per app type:
// headers, hidden columns, the tab filter, selection, row edits, OK's
// refusals and the files it writes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QMouseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>

#include <Utils/MessageBoxSink.h>
#include <Utils/MultipleComboBox.h>
#include <Utils/TabBar.h>

#include "EditorTestKit.h"
#include "ModalDriver/ModalDriver.h"
#include "TaskEditor/WgtVendrelTaskArgsEditor.h"

namespace {

using namespace EditorTest;

QTableWidget* Table(QWidget* editor)
{
    return Child<QTableWidget>(editor, "tableWidget");
}

// Names of the rows that the tab filter leaves visible, in table order. Hidden rows keep their
// index, so a position in this list is not always a row number.
QStringList ShownRows(QWidget* editor)
{
    QStringList rows;
    QTableWidget* table = Table(editor);
    for (int row = 0; row < table->rowCount(); ++row)
        if (!table->isRowHidden(row))
            rows << table->item(row, 0)->text();
    return rows;
}

// click() runs the connected slots before it returns, so the tests look for errors and files right
// after it.
void ClickOk(QWidget* editor)
{
    Child<QToolButton>(editor, "btnOk")->click();
}

// gtest builds a new fixture for each test, so each starts with an empty sink and an emptied task
// folder.
class Editor : public ::testing::Test {
protected:
    MessageBoxSink sink;
    QString folder = NewFolder("task");
};

TEST_F(Editor, HeadersAndHiddenColumnsPerAppType)
{
    struct Case {
        pb::AppType appType;
        const char* fixture;
        QString first;
        // Indexes of the columns left visible. Columns are hidden, not removed, so an index means
        // the same column for every app type.
        QList<int> shown;
        bool tabs;
    };
    // c4d.json serves C4D and UE alike: the same rows give a tab bar in one and none in the other,
    // so the app type decides and not the document.
    const Case cases[] = {
        {pb::APP_TYPE_MAX, "max_vray.json", "相机", {0, 2, 3, 4, 5, 6}, false},
        {pb::APP_TYPE_C4D, "c4d.json", "相机", {0, 2, 3, 4}, true},
        {pb::APP_TYPE_MYA, "maya.json", "层", {0, 1, 2, 3, 4}, false},
        {pb::APP_TYPE_BLD, "blender.json", "场景(相机)", {0, 2, 3, 4}, true},
        {pb::APP_TYPE_HOUDINI, "houdini.json", "层", {0, 3, 4}, false},
        {pb::APP_TYPE_UE, "c4d.json", "相机", {0, 2, 3, 4}, false},
    };
    for (const auto& c : cases) {
        WgtVendrelTaskArgsEditor editor(Fixture(c.fixture), c.appType, folder);
        QTableWidget* table = Table(&editor);
        EXPECT_EQ(table->columnCount(), 7);
        EXPECT_EQ(table->horizontalHeaderItem(0)->text(), c.first) << c.fixture;
        QList<int> shown;
        for (int col = 0; col < 7; ++col)
            if (!table->isColumnHidden(col))
                shown << col;
        EXPECT_EQ(shown, c.shown) << c.fixture;
        EXPECT_EQ(!Child<QWidget>(&editor, "tabBar")->isHidden(), c.tabs) << c.fixture;
        // The header text is set even where the column is hidden.
        EXPECT_EQ(table->horizontalHeaderItem(6)->text(), "灯光缓存光子");
    }
    // 3ds Max hides frames per machine; a non-V-Ray scene hides the light maps.
    QVariantMap corona = Fixture("max_vray.json");
    // Replaces the whole SceneInfo map, so the renderer name is all that is left in it. The
    // unchanged fixture showed column 5 in the first case above.
    corona["SceneInfo"] = QVariantMap{{"CurrentRender", "Corona"}};
    WgtVendrelTaskArgsEditor editor(corona, pb::APP_TYPE_MAX, folder);
    EXPECT_TRUE(Table(&editor)->isColumnHidden(5));
    EXPECT_TRUE(Child<QWidget>(&editor, "wgtFrameMerge")->isHidden());
}

TEST_F(Editor, OpensWithTheDocumentsSettings)
{
    QVariantMap doc = Fixture("max_vray.json");
    // Replacing the whole map also drops the fixture's numbers, which is what makes the spin boxes
    // below fall back to 1.
    doc["SceneInfo"] = QVariantMap{{"TestRender", true}, {"HasCustomTestFrames", true}};
    WgtVendrelTaskArgsEditor editor(doc, pb::APP_TYPE_MAX, folder);
    // Both set: only the custom range stays checked; missing numbers show 1.
    EXPECT_FALSE(Child<QCheckBox>(&editor, "cbDefaultTest")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(&editor, "cbCustomTest")->isChecked());
    EXPECT_EQ(Child<QSpinBox>(&editor, "spTimeLimit")->value(), 1);
    EXPECT_EQ(Child<QSpinBox>(&editor, "spFrameMerge")->value(), 1);
    // The two boxes exclude each other in use as well as on opening: checking one clears the
    // other.
    Child<QCheckBox>(&editor, "cbDefaultTest")->setChecked(true);
    EXPECT_FALSE(Child<QCheckBox>(&editor, "cbCustomTest")->isChecked());
}

TEST_F(Editor, C4dTabFilter)
{
    struct Case {
        const char* name;
        QList<int> rows; // indexes into the fixture's cameras
        int tab;
        bool barShown;
        QStringList firstTab;
    };
    // The editor opens on the camera tab when there is a camera row, else on the take tab, and the
    // bar shows only when both kinds exist. With row 1 alone, for example, it opens on tab 1 with
    // the bar hidden and lists "Main".
    const Case cases[] = {
        {"both", {0, 1, 2}, 0, true, {"Camera", "Take_Other"}},
        {"cameras only", {0}, 0, false, {"Camera"}},
        {"takes only", {1}, 1, false, {"Main"}},
        {"no rows", {}, 1, false, {}},
    };
    // In the fixture row 0 is "Camera", row 1 "take_Main" and row 2 "Take_Other". Only the
    // lower-case prefix makes a take, so row 2 counts as a camera.
    const QVariantList all = Fixture("c4d.json")["AllCameras"].toList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap doc = Fixture("c4d.json");
        QVariantList cameras;
        for (int i : c.rows)
            cameras << all[i];
        doc["AllCameras"] = cameras;
        WgtVendrelTaskArgsEditor editor(doc, pb::APP_TYPE_C4D, folder);
        auto* tabBar = Child<TabBar>(&editor, "tabBar");
        EXPECT_EQ(tabBar->CurrentIndex(), c.tab);
        EXPECT_EQ(!tabBar->isHidden(), c.barShown);
        EXPECT_EQ(ShownRows(&editor), c.firstTab);
    }
    // With both kinds the take tab shows the takes, "take_" cut (case-sensitive).
    WgtVendrelTaskArgsEditor editor(Fixture("c4d.json"), pb::APP_TYPE_C4D, folder);
    Child<TabBar>(&editor, "tabBar")->SlotSetCurrent(1);
    EXPECT_EQ(ShownRows(&editor), (QStringList{"Main"}));
    // Read straight from the table, as row 2 is hidden on this tab. Its name is uncut because the
    // capital T does not match the prefix.
    EXPECT_EQ(Table(&editor)->item(2, 0)->text(), "Take_Other");
}

// Only checked rows of the current tab are rendered. A check on a hidden row neither satisfies OK
// nor reaches the written file as active.
TEST_F(Editor, ChecksOnTheOtherTabDoNotCount)
{
    QVariantMap doc = Fixture("c4d.json");
    QVariantList cameras = doc["AllCameras"].toList();
    // toList and toMap return copies, so the changed camera has to be put back into the list and
    // the list into the document.
    QVariantMap camera = cameras[0].toMap();
    camera["isAct"] = false;
    cameras[0] = camera;
    doc["AllCameras"] = cameras;
    WgtVendrelTaskArgsEditor editor(doc, pb::APP_TYPE_C4D, folder);
    ClickOk(&editor);
    ASSERT_EQ(sink.Shown(MessageBoxSink::Kind::Error).size(), 1);
    EXPECT_EQ(sink.Shown()[0].text, "请选择需要渲染的相机/层。");
    // A refused OK leaves no task file behind.
    EXPECT_FALSE(QFileInfo::exists(folder + "/taskInfo.json"));
    // On the take tab the checked take renders, and the camera is written inactive.
    Child<TabBar>(&editor, "tabBar")->SlotSetCurrent(1);
    ClickOk(&editor);
    const QVariantList saved = ReadJson(folder, "taskInfo.json").toMap()["AllCameras"].toList();
    ASSERT_EQ(saved.size(), 3);
    EXPECT_FALSE(saved[0].toMap()["isAct"].toBool());
    EXPECT_TRUE(saved[1].toMap()["isAct"].toBool());
    // The cut prefix is a matter of display only: the file gets the full name back.
    EXPECT_EQ(saved[1].toMap()["Name"].toString(), "take_Main");
}

TEST_F(Editor, BlenderSceneTabAndSamplingOnARowEdit)
{
    WgtVendrelTaskArgsEditor editor(Fixture("blender.json"), pb::APP_TYPE_BLD, folder);
    auto* tabBar = Child<TabBar>(&editor, "tabBar");
    // Unlike C4D with both kinds of row, this document opens on the second tab, the one with the
    // scene.
    EXPECT_EQ(tabBar->CurrentIndex(), 1);
    EXPECT_EQ(ShownRows(&editor), (QStringList{"Scene"}));
    tabBar->SlotSetCurrent(0);
    EXPECT_EQ(ShownRows(&editor), (QStringList{"Camera"}));

    TestKit::ModalDriver driver;
    // Starts at a value the check below rejects, so a handler that never ran cannot pass.
    double shownThreshold = -1;
    driver.OnShown("WgtVendrelCameraEditor", [&shownThreshold](QWidget* window) {
        shownThreshold = window->findChild<QDoubleSpinBox*>("rendThre")->value();
        window->findChild<QSpinBox*>("rendMaxsamp")->setValue(1024);
        window->findChild<QLineEdit*>("leRenderRange")->setText("1-50");
        window->findChild<QToolButton*>("btnOk")->click();
    });
    // The slot is called by name and opens the camera dialog modally, so the handler must be
    // registered first; the call returns once the handler's OK has closed the dialog.
    QMetaObject::invokeMethod(&editor, "SlotTableDoubleClicked", Q_ARG(int, 0), Q_ARG(int, 3));
    EXPECT_DOUBLE_EQ(shownThreshold, 0.01);
    EXPECT_EQ(Table(&editor)->item(0, 3)->text(), "1-50");
    // The camera dialog returns an empty name, so the row must keep the one it had.
    EXPECT_EQ(Table(&editor)->item(0, 0)->text(), "Camera");
    ClickOk(&editor);
    const QVariantMap saved = ReadJson(folder, "taskInfo.json").toMap();
    // The tab current at OK decides this flag: the camera tab was chosen above, so the task is not
    // written as a scene submit.
    EXPECT_FALSE(saved["SceneInfo"].toMap()["SceneSubmit"].toBool());
    const QVariantMap camera = saved["AllCameras"].toList()[0].toMap();
    EXPECT_EQ(camera["rendMaxsamp"].toInt(), 1024);
    EXPECT_EQ(camera["RendFrames"].toString(), "1-50");
    EXPECT_TRUE(camera["isAct"].toBool());
    // The scene row belongs to the other tab and is therefore written inactive.
    EXPECT_FALSE(saved["AllCameras"].toList()[1].toMap()["isAct"].toBool());
}

// The three selection buttons work on all rows, also those the current tab hides, although OK
// later counts only the visible ones.
TEST_F(Editor, SelectionButtonsReachHiddenRows)
{
    WgtVendrelTaskArgsEditor editor(Fixture("c4d.json"), pb::APP_TYPE_C4D, folder);
    QTableWidget* table = Table(&editor);
    auto states = [table] {
        QList<Qt::CheckState> list;
        for (int row = 0; row < table->rowCount(); ++row)
            list << table->item(row, 0)->checkState();
        return list;
    };
    // Makes sure that the fixture really has a hidden row; otherwise the checks below would show
    // nothing about hidden ones.
    ASSERT_TRUE(table->isRowHidden(1));
    Child<QToolButton>(&editor, "btnSelectAllCamera")->click();
    EXPECT_EQ(states(), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Checked}));
    Child<QToolButton>(&editor, "btnUnselectAllCamera")->click();
    EXPECT_EQ(states(), (QList<Qt::CheckState>{Qt::Unchecked, Qt::Unchecked, Qt::Unchecked}));
    // Row 0 is still unchecked, so the three rows now hold three different states. Inverting
    // clears only a fully checked row and checks the others: unchecked, partial, checked becomes
    // checked, checked, unchecked.
    table->item(1, 0)->setCheckState(Qt::PartiallyChecked);
    table->item(2, 0)->setCheckState(Qt::Checked);
    Child<QToolButton>(&editor, "btnTurnSelectCamera")->click();
    EXPECT_EQ(states(), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Unchecked}));
}

TEST_F(Editor, MayaCameraBoxesByIndex)
{
    WgtVendrelTaskArgsEditor editor(Fixture("maya.json"), pb::APP_TYPE_MYA, folder);
    // In Maya each row is a render layer, and column 1 holds a combo box with that layer's cameras
    // instead of a text item.
    auto* box = qobject_cast<MultipleComboBox*>(Table(&editor)->cellWidget(0, 1));
    ASSERT_NE(box, nullptr);
    // The ids are positions in the layer's camera list, so only the second camera starts active.
    EXPECT_EQ(box->GetCheckedIds(), QList<int>{1});
    EXPECT_EQ(box->emptyText, "未选择");
    // Turns every box round, so the active set goes from {1} to {0, 2} and a write that kept the
    // old flags would fail.
    box->SetChecked(0, true);
    box->SetChecked(1, false);
    box->SetChecked(2, true);
    ClickOk(&editor);
    const QVariantMap saved = ReadJson(folder, "taskInfo.json").toMap();
    const QVariantList cameras = saved["RenderLayers"].toList()[0].toMap()["Cameras"].toList();
    QList<bool> active;
    for (const QVariant& camera : cameras)
        active << camera.toMap()["IsAct"].toBool();
    EXPECT_EQ(active, (QList<bool>{true, false, true}));
    // Values the test does not touch must survive the rewrite, in the layer as well as in other
    // parts of the document.
    EXPECT_EQ(saved["RenderLayers"].toList()[0].toMap()["RenderWidth"].toInt(), 1920);
    EXPECT_EQ(saved["OptionVar"].toMap()["CustomStr"].toString(), "kept");
}

TEST_F(Editor, HoudiniPrefixesLeaveTheNames)
{
    WgtVendrelTaskArgsEditor editor(Fixture("houdini.json"), pb::APP_TYPE_HOUDINI, folder);
    // The prefix is made for display from the row's Solve flag: the first row is a solve, the
    // second a render.
    EXPECT_EQ(ShownRows(&editor), (QStringList{"[解算]/out/sim", "[渲染]/out/mantra1"}));
    ClickOk(&editor);
    const QVariantList saved = ReadJson(folder, "taskInfo.json").toMap()["AllCameras"].toList();
    // Reading the name back from the cell would put the prefix into the file, so it has to be gone
    // here.
    EXPECT_EQ(saved[0].toMap()["Name"].toString(), "/out/sim");
    EXPECT_TRUE(saved[0].toMap()["Solve"].toBool());
}

// Each case spoils one thing in an otherwise valid task and expects exactly one error, with the
// dialog not accepted.
TEST_F(Editor, OkRefusalsInOrder)
{
    const QString blocked = NewFolder("blocked");
    // A folder that bears the file's name makes writing taskInfo.json fail.
    QDir().mkpath(blocked + "/taskInfo.json");
    struct Case {
        const char* name;
        // Changes the document before the editor is built; form changes the widgets afterwards, as
        // a user would.
        std::function<void(QVariantMap&)> doc;
        std::function<void(QWidget*)> form;
        QString dir;
        QString title;
        QString text;
    };
    const auto none = [](QVariantMap&) {};
    const auto untouched = [](QWidget*) {};
    const Case cases[] = {
        {"no rows", [](QVariantMap& d) { d.remove("AllCameras"); }, untouched, folder, "参数错误",
         "请选择需要渲染的相机/层。"},
        {"corona",
         [](QVariantMap& d) {
             // With only the renderer name left in SceneInfo, none of the limits that end a Corona
             // render is set.
             d["SceneInfo"] = QVariantMap{{"CurrentRender", "Corona"}};
         },
         untouched, folder, "参数错误", "没有渲染终止条件, 请设置迭代次数、渲染时间、噪波级别。"},
        {"custom frames", none,
         [](QWidget* e) {
             // The box has to be checked for the custom range to be used; its text has a blank
             // after the comma, which the grammar refuses.
             Child<QCheckBox>(e, "cbCustomTest")->setChecked(true);
             Child<QLineEdit>(e, "leCustomTest")->setText("1, 3");
         },
         folder, "参数错误", "自定义测试帧范围设置不正确，列: 1,3,5-12 （中间用英文逗号隔开）。"},
        {"other files", none, [](QWidget* e) { Child<QLineEdit>(e, "leOtherFile")->setText("/nowhere/at/all"); },
         folder, "参数错误", "其他文件路径读取失败，"},
        {"task info", none, untouched, blocked, "提交失败", "任务参数记录失败，"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sink lives as long as the test, so errors of earlier cases would otherwise be
        // counted again.
        sink.Clear();
        QVariantMap doc = Fixture("max_vray.json");
        c.doc(doc);
        WgtVendrelTaskArgsEditor editor(doc, pb::APP_TYPE_MAX, c.dir);
        c.form(&editor);
        ClickOk(&editor);
        const auto errors = sink.Shown(MessageBoxSink::Kind::Error);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0].title, c.title);
        // Only the start is compared, because some of the expected texts end at a comma where more
        // may follow.
        EXPECT_TRUE(errors[0].text.startsWith(c.text)) << errors[0].text.toStdString();
        EXPECT_NE(editor.result(), QDialog::Accepted);
        EXPECT_FALSE(QFileInfo(folder + "/taskInfo.json").isFile());
    }
}

TEST_F(Editor, WritesFilesWithPathMappingsAndKeepsUnnamedKeys)
{
    const QString maps = NewFolder("maps");
    TestKit::WriteFile(maps + "/a.vrmap", "x");
    TestKit::WriteFile(maps + "/a.vrlmap", "x");
    // Lies beside the light maps but must not be listed: the count of six below leaves no room for
    // it.
    TestKit::WriteFile(maps + "/skip.txt", "x");
    const QString other = NewFolder("other");
    // Placed one level down, so the listing of the chosen folder has to go into subfolders to find
    // it.
    TestKit::WriteFile(other + "/cache/a.abc", "x");
    const QVariantMap doc = Fixture("max_vray.json", maps);
    WgtVendrelTaskArgsEditor editor(doc, pb::APP_TYPE_MAX, folder);
    // The V-Ray light maps of each camera are shown, so an OK keeps them.
    EXPECT_EQ(Table(&editor)->item(0, 5)->text(), maps + "/a.vrmap");
    Child<QLineEdit>(&editor, "leOtherFile")->setText(other);
    ClickOk(&editor);
    EXPECT_EQ(editor.result(), QDialog::Accepted);

    const QVariantList others = ReadJson(folder, "OtherFiles").toList();
    ASSERT_EQ(others.size(), 1);
    EXPECT_EQ(others[0].toMap()["Local"].toString(), other + "/cache/a.abc");
    EXPECT_EQ(others[0].toMap()["Server"].toString(), other + "/cache/a.abc");

    const QVariantMap saved = ReadJson(folder, "taskInfo.json").toMap();
    // A key the editor knows nothing of has to come back unchanged.
    EXPECT_EQ(saved["Unnamed"], doc["Unnamed"]);
    EXPECT_EQ(saved["SceneInfo"].toMap()["SceneFile"].toString(), "D:/s/a.max");
    const QVariantMap first = saved["AllCameras"].toList()[0].toMap();
    EXPECT_EQ(first["Extra"].toString(), "kept");
    EXPECT_EQ(first["ImFile"].toString(), maps + "/a.vrmap");
    EXPECT_EQ(first["LcFile"].toString(), maps + "/a.vrlmap");

    // CamA names the folder twice and CamB once: three listings of two files.
    const QVariantList lightMaps = ReadJson(folder, "LightMapFiles").toList();
    ASSERT_EQ(lightMaps.size(), 6);
    for (const QVariant& entry : lightMaps) {
        EXPECT_TRUE(entry.toMap()["Local"].toString().startsWith(maps));
        EXPECT_EQ(entry.toMap()["Server"], entry.toMap()["Local"]);
    }

    // Written in the order OtherFiles, taskInfo.json, LightMapFiles.
    const auto modified = [this](const char* name) { return QFileInfo(folder + "/" + name).lastModified(); };
    // Less or equal, as two quick writes can get the same time stamp on a file system with coarse
    // times.
    EXPECT_LE(modified("OtherFiles"), modified("taskInfo.json"));
    EXPECT_LE(modified("taskInfo.json"), modified("LightMapFiles"));
}

TEST_F(Editor, EmptyListsRemoveStaleSideFiles)
{
    // Left over from an earlier OK in the same folder. With nothing to list this time, both files
    // must go, or they would describe files the task no longer has.
    TestKit::WriteFile(folder + "/OtherFiles", "[]");
    TestKit::WriteFile(folder + "/LightMapFiles", "[]");
    const QString empty = NewFolder("empty");
    // The maps folder exists but is empty, so the cameras' light-map paths lead to no files and
    // the listing is empty.
    WgtVendrelTaskArgsEditor editor(Fixture("max_vray.json", NewFolder("nomaps")), pb::APP_TYPE_MAX, folder);
    // An existing folder without files is accepted, while a path that does not exist is refused in
    // OkRefusalsInOrder.
    Child<QLineEdit>(&editor, "leOtherFile")->setText(empty);
    ClickOk(&editor);
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_FALSE(QFileInfo::exists(folder + "/OtherFiles"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/LightMapFiles"));
}

TEST_F(Editor, RowEditShowsAndKeepsLightMaps)
{
    // Stays empty: the paths shown below come from the document, not from a search of the disk.
    const QString maps = NewFolder("maps");
    WgtVendrelTaskArgsEditor editor(Fixture("max_vray.json", maps), pb::APP_TYPE_MAX, folder);
    TestKit::ModalDriver driver;
    QString shownIm;
    driver.OnShown("WgtVendrelCameraEditor", [&shownIm](QWidget* window) {
        shownIm = window->findChild<QLineEdit*>("leIm")->text();
        window->findChild<QSpinBox*>("spWidth")->setValue(800);
        window->findChild<QToolButton*>("btnOk")->click();
    });
    QMetaObject::invokeMethod(&editor, "SlotTableDoubleClicked", Q_ARG(int, 0), Q_ARG(int, 0));
    EXPECT_EQ(shownIm, maps + "/a.vrmap");
    // Only the width was edited; the height comes back from the dialog as the document had it.
    EXPECT_EQ(Table(&editor)->item(0, 2)->text(), "800 x 1080");
    // The dialog returns the light-map paths it was given, so an OK that changes something else
    // must not clear them.
    EXPECT_EQ(Table(&editor)->item(0, 5)->text(), maps + "/a.vrmap");
    EXPECT_EQ(Table(&editor)->item(0, 6)->text(), maps + "/a.vrlmap");
}

TEST_F(Editor, ResizeHandlesClampTheColumn)
{
    WgtVendrelTaskArgsEditor editor(Fixture("max_vray.json"), pb::APP_TYPE_MAX, folder);
    // Shown first, so that the layout has given the widgets their sizes before the drag.
    editor.show();
    QWidget* right = Child<QWidget>(&editor, "wgtResizeRight");
    QWidget* background = Child<QWidget>(&editor, "wgtBackground");
    // Sends press, move and release straight to the handle, with positions relative to it. The
    // move carries the held left button; the release no longer does.
    auto drag = [right](int from, int to) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(right, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(to, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(right, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to, 1), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(right, &release);
    };
    // Far beyond either limit on purpose: 2000 to the right stops at the maximum width of 1000,
    // and 2000 back to the left stops at the minimum of 570.
    drag(0, 2000);
    EXPECT_EQ(background->width(), 1000);
    drag(0, -2000);
    EXPECT_EQ(background->width(), 570);
}

} // namespace
