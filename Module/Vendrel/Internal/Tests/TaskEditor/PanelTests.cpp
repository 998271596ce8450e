// The per-DCC argument panels: loading and saving their keys of the task
// document, keeping every other key, the Corona refusal, clamping and the
// 3ds Max enabling rules.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>
#include <memory>

#include "TaskEditor/WgtVendrelMaxArgs.h"
#include "TaskEditor/WgtVendrelSimpleArgs.h"

namespace {

// Tests the argument panels without a session or a visible window. LoadTaskInfo fills the widgets
// from a QVariantMap, the test may change a widget, and SaveTaskInfo writes into the same map and
// returns either success or an error text. The checks then compare the map with what was loaded,
// so keys a panel does not own must survive. Doc builds such a map from JSON text, and text that
// does not parse gives an empty map.
QVariantMap Doc(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).toVariant().toMap();
}

// gtest's ASSERT macros only work in functions returning void, so a missing widget is recorded
// here with its name and the null is handed back.
template <class T>
T* Child(QWidget* panel, const char* name)
{
    T* child = panel->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// One check box and the place of its value in the document, `topKey` then `subKey`. `make` is a
// factory so that the test gets a fresh panel for each case.
struct SimpleCase {
    const char* name;
    std::function<std::unique_ptr<WgtVendrelAppArgs>()> make;
    const char* widget;
    const char* topKey;
    const char* subKey;
};

std::vector<SimpleCase> SimpleCases()
{
    return {
        {"Blender", [] { return std::make_unique<WgtVendrelBlenderArgs>(); }, "cbUseUI", "SceneInfo",
         "UiRenderEnabled"},
        {"C4d", [] { return std::make_unique<WgtVendrelC4dArgs>(); }, "cbUseUI", "NewUIRender", "Enabled"},
        {"Maya", [] { return std::make_unique<WgtVendrelMayaArgs>(); }, "cbIncludeAllLights", "OptionVar",
         "RenderIncludeAllLights"},
    };
}

// The value starts true and is saved as false, so a panel that skipped either the load or the save
// would be caught. "Other" sits beside the panel's key and "Elsewhere" outside its map, to catch a
// save that replaces the nested map or the whole document.
TEST(SimplePanels, CheckBoxRoundTripKeepsOtherKeys)
{
    for (const auto& c : SimpleCases()) {
        SCOPED_TRACE(c.name);
        QVariantMap doc;
        doc[c.topKey] = QVariantMap{{c.subKey, true}, {"Other", "kept"}};
        doc["Elsewhere"] = 7;
        auto panel = c.make();
        panel->LoadTaskInfo(doc);
        auto* box = Child<QCheckBox>(panel.get(), c.widget);
        EXPECT_TRUE(box->isChecked());
        box->setChecked(false);
        ASSERT_TRUE(panel->SaveTaskInfo(doc).has_value());
        const QVariantMap sub = doc[c.topKey].toMap();
        EXPECT_EQ(sub["Other"].toString(), "kept");
        EXPECT_EQ(doc["Elsewhere"].toInt(), 7);
        EXPECT_FALSE(sub[c.subKey].toBool());
        // Maya stores an integer.
        if (QString(c.name) == "Maya") {
            // The value was loaded as a bool, so the type shows that saving converts it and does
            // not just keep the type it found.
            EXPECT_EQ(sub[c.subKey].userType(), QMetaType::Int);
        }
    }
}

// With no SceneInfo the box reads as unchecked, and saving creates the map with an explicit false.
TEST(SimplePanels, BlenderWithoutSceneInfoCreatesIt)
{
    WgtVendrelBlenderArgs panel;
    QVariantMap doc;
    panel.LoadTaskInfo(doc);
    EXPECT_FALSE(Child<QCheckBox>(&panel, "cbUseUI")->isChecked());
    ASSERT_TRUE(panel.SaveTaskInfo(doc).has_value());
    EXPECT_EQ(doc["SceneInfo"].toMap(), (QVariantMap{{"UiRenderEnabled", false}}));
}

// Only a value equal to 1 counts as checked, and true converts to 1. Saving then normalises what
// was there: 2, "x" or a missing key all become 0.
TEST(SimplePanels, MayaReadsOnlyOneAsChecked)
{
    const std::pair<const char*, bool> cases[] = {
        {R"({"OptionVar":{"RenderIncludeAllLights":1}})", true},
        {R"({"OptionVar":{"RenderIncludeAllLights":true}})", true},
        {R"({"OptionVar":{"RenderIncludeAllLights":0}})", false},
        {R"({"OptionVar":{"RenderIncludeAllLights":2}})", false},
        {R"({"OptionVar":{"RenderIncludeAllLights":"x"}})", false},
        {R"({"OptionVar":{}})", false},
    };
    for (const auto& [json, checked] : cases) {
        WgtVendrelMayaArgs panel;
        QVariantMap doc = Doc(json);
        panel.LoadTaskInfo(doc);
        EXPECT_EQ(Child<QCheckBox>(&panel, "cbIncludeAllLights")->isChecked(), checked) << json;
        ASSERT_TRUE(panel.SaveTaskInfo(doc).has_value());
        EXPECT_EQ(doc["OptionVar"].toMap()["RenderIncludeAllLights"], QVariant(checked ? 1 : 0)) << json;
    }
}

TEST(SimplePanels, UnrealCustomStringKeepsOptionVar)
{
    WgtVendrelUeArgs panel;
    QVariantMap doc = Doc(R"({"OptionVar":{"CustomStr":"-a","RenderIncludeAllLights":1}})");
    panel.LoadTaskInfo(doc);
    auto* edit = Child<QLineEdit>(&panel, "leCustomStr");
    EXPECT_EQ(edit->text(), "-a");
    edit->setText("-b");
    ASSERT_TRUE(panel.SaveTaskInfo(doc).has_value());
    // The number parsed from JSON is not stored as an int, but QVariant compares numeric types by
    // value, so it still equals 1.
    EXPECT_EQ(doc["OptionVar"].toMap(), (QVariantMap{{"CustomStr", "-b"}, {"RenderIncludeAllLights", 1}}));
}

// Loads values the widgets cannot hold and checks what saving makes of them. The primary engine
// "Light cache" is not taken, so "Irradiance map" stays selected and is saved. IrmapNFrame 20000
// is clamped to 9999, and VRayIrmapSize 5 falls back to the first radio button and is saved as 1.
TEST(MaxPanel, VrayLoadAndSave)
{
    WgtVendrelMaxArgs panel;
    QVariantMap doc = Doc(R"({"SceneInfo":{"CurrentRender":"Vray"},
        "MaxVrayAnimationRender":{"GIOn":true,"PrimaryEngine":"Light cache","SecondaryEngine":"Light cache",
        "ImLightMapMode":"From file","LcLightMapMode":"From file","IrmapNFrame":20000,"VRayIrmapSize":5,
        "ImFile":"D:/maps/a.vrmap","LcFile":"D:/maps/b.vrlmap","Keep":"me"}})");
    panel.LoadTaskInfo(doc);
    // isHidden reports the explicit hide flag. The panel itself is never shown, so isVisible would
    // be false for both groups and tell nothing.
    EXPECT_FALSE(Child<QWidget>(&panel, "gbVr")->isHidden());
    EXPECT_TRUE(Child<QWidget>(&panel, "gbCr")->isHidden());
    EXPECT_EQ(Child<QComboBox>(&panel, "cbEngine1")->currentText(), "Irradiance map");
    EXPECT_EQ(Child<QSpinBox>(&panel, "spIrMapNFrame")->value(), 9999);
    EXPECT_TRUE(Child<QRadioButton>(&panel, "rb1")->isChecked());
    ASSERT_TRUE(panel.SaveTaskInfo(doc).has_value());
    const QVariantMap vray = doc["MaxVrayAnimationRender"].toMap();
    EXPECT_EQ(vray["GIOn"], QVariant(true));
    EXPECT_EQ(vray["PrimaryEngine"].toString(), "Irradiance map");
    EXPECT_EQ(vray["SecondaryEngine"].toString(), "Light cache");
    EXPECT_EQ(vray["ImLightMapMode"].toString(), "From file");
    EXPECT_EQ(vray["LcLightMapMode"].toString(), "From file");
    EXPECT_EQ(vray["IrmapNFrame"].toInt(), 9999);
    EXPECT_EQ(vray["VRayIrmapSize"].toInt(), 1);
    EXPECT_EQ(vray["ImFile"].toString(), "D:/maps/a.vrmap");
    EXPECT_EQ(vray["LcFile"].toString(), "D:/maps/b.vrlmap");
    EXPECT_EQ(vray["Keep"].toString(), "me");
}

// The renderer name is matched with its exact case, so "vray" counts as unknown just like
// "Arnold". Saving still succeeds but must leave the whole document equal to its copy.
TEST(MaxPanel, OtherRenderersShowNothingAndWriteNothing)
{
    for (const char* render : {"vray", "Arnold", ""}) {
        WgtVendrelMaxArgs panel;
        QVariantMap doc{{"SceneInfo", QVariantMap{{"CurrentRender", render}}}};
        const QVariantMap before = doc;
        panel.LoadTaskInfo(doc);
        EXPECT_TRUE(Child<QWidget>(&panel, "gbVr")->isHidden()) << render;
        EXPECT_TRUE(Child<QWidget>(&panel, "gbCr")->isHidden()) << render;
        ASSERT_TRUE(panel.SaveTaskInfo(doc).has_value());
        EXPECT_EQ(doc, before) << render;
    }
}

TEST(MaxPanel, CoronaNeedsAStopCondition)
{
    struct Case {
        const char* json;
        bool ok;
    };
    const Case cases[] = {
        {R"({"TimeLimit":0,"PassLimit":0,"NoiseLevel":0.001,"Keep":1})", false},
        {R"({"TimeLimit":0,"PassLimit":1,"NoiseLevel":0,"Keep":1})", true},
        {R"({"TimeLimit":120,"PassLimit":0,"NoiseLevel":0,"Keep":1})", true},
    };
    for (const auto& c : cases) {
        WgtVendrelMaxArgs panel;
        QVariantMap doc{{"SceneInfo", QVariantMap{{"CurrentRender", "Corona"}}},
                        {"MaxCoronaAnimationRender", Doc(c.json)}};
        const QVariantMap before = doc;
        panel.LoadTaskInfo(doc);
        EXPECT_FALSE(Child<QWidget>(&panel, "gbCr")->isHidden());
        const auto result = panel.SaveTaskInfo(doc);
        EXPECT_EQ(result.has_value(), c.ok) << c.json;
        if (!c.ok) {
            EXPECT_EQ(result.error(), "没有渲染终止条件, 请设置迭代次数、渲染时间、噪波级别。");
            // A refused save must not leave a half-written document behind.
            EXPECT_EQ(doc, before);
            continue;
        }
        const QVariantMap corona = doc["MaxCoronaAnimationRender"].toMap();
        EXPECT_EQ(corona["Keep"].toInt(), 1);
        // Covers the case that loads 120, which is saved as the clamped value and not as the
        // original number.
        EXPECT_LE(corona["TimeLimit"].toDouble(), 99.99);
    }
    // Clamped: 120 hours shows as the top of the box.
    WgtVendrelMaxArgs panel;
    panel.LoadTaskInfo({{"SceneInfo", QVariantMap{{"CurrentRender", "Corona"}}},
                        {"MaxCoronaAnimationRender", QVariantMap{{"TimeLimit", 120}}}});
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>(&panel, "spTimeLimit")->value(), 99.99);
}

// Walks one panel through a chain of changes, so each check depends on the steps before it.
TEST(MaxPanel, EnablingTable)
{
    WgtVendrelMaxArgs panel;
    // isEnabled gives the effective state: a widget also reads as disabled when one of its parents
    // is.
    auto enabled = [&panel](const char* name) { return Child<QWidget>(&panel, name)->isEnabled(); };
    EXPECT_FALSE(enabled("wgtLc1"));
    EXPECT_FALSE(enabled("wgtIrMap2"));
    EXPECT_FALSE(enabled("wgtLc2"));
    EXPECT_TRUE(enabled("wgtIrMap1"));
    EXPECT_TRUE(enabled("spIrMapNFrame"));

    auto* engine1 = Child<QComboBox>(&panel, "cbEngine1");
    engine1->setCurrentText("Brute force");
    EXPECT_FALSE(enabled("wgtIrMap1"));
    EXPECT_FALSE(enabled("wgtIrMap2"));
    // Going back to the initial engine does not restore the initial state. wgtIrMap2 began
    // disabled and is now enabled, because the rule runs on the change and sets both widgets.
    engine1->setCurrentText("Irradiance map");
    EXPECT_TRUE(enabled("wgtIrMap1"));
    EXPECT_TRUE(enabled("wgtIrMap2"));
    Child<QComboBox>(&panel, "cbEngine2")->setCurrentText("Light cache");
    EXPECT_TRUE(enabled("wgtLc1"));
    // wgtLc2 was checked as disabled on the fresh panel. It is expected enabled once the secondary
    // engine is "Light cache" and this mode is "From file".
    Child<QComboBox>(&panel, "cbLightCache")->setCurrentText("From file");
    EXPECT_TRUE(enabled("wgtLc2"));
}

// Enabling follows the order in which loading sets the boxes. "Brute force" disables both
// irradiance map widgets, then "From file" enables wgtIrMap2 again, so that one ends enabled while
// wgtIrMap1 stays disabled. Loading the two keys in the other order would end differently.
TEST(MaxPanel, LaterChangeWinsOnLoad)
{
    WgtVendrelMaxArgs panel;
    panel.LoadTaskInfo(Doc(R"({"SceneInfo":{"CurrentRender":"Vray"},
        "MaxVrayAnimationRender":{"PrimaryEngine":"Brute force","ImLightMapMode":"From file"}})"));
    EXPECT_FALSE(Child<QWidget>(&panel, "wgtIrMap1")->isEnabled());
    EXPECT_TRUE(Child<QWidget>(&panel, "wgtIrMap2")->isEnabled());
    EXPECT_FALSE(Child<QWidget>(&panel, "spIrMapNFrame")->isEnabled());

    // "Single frame" is the first item: no change, the box stays enabled.
    WgtVendrelMaxArgs single;
    single.LoadTaskInfo(Doc(R"({"SceneInfo":{"CurrentRender":"Vray"},
        "MaxVrayAnimationRender":{"ImLightMapMode":"Single frame"}})"));
    EXPECT_TRUE(Child<QWidget>(&single, "spIrMapNFrame")->isEnabled());
}

} // namespace
