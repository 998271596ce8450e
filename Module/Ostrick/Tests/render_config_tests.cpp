// The render environment page, its cards and the configuration dialog,
// reached through Application against the fake service; modal dialogs are
// driven by the modal driver and notices caught by the message box sink.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <Utils/WgtElidedLabel.h>

#include "Widgets/theme.h"
#include "Logic/settings.h"
#include "ModalDriver/ModalDriver.h"
#include "Pages/card_container.h"
#include "Pages/render_config_widget.h"
#include "Pages/title_item.h"
#include "Support/Screen.h"
#include "Support/Screenshot.h"
#include "Support/TextFit.h"
#include "Support/Wait.h"
#include "Widgets/down_list_view.h"
#include "Pages/main_page_widget.h"
#include "Pages/render_config_card.h"
#include "Widgets/render_config_dialog.h"
#include "module_test_kit.h"
#include "skin_test_kit.h"

namespace OstrickTest {
namespace {

using Kind = MessageBoxSink::Kind;
using Plugins = QList<SessionRe::RenderPlugin>;

// Builds a plug-in whose versions all carry the plug-in's own type, as the last field of
// PluginVersion.
SessionRe::RenderPlugin plugin(int id, int type, const QString& name, const QList<std::pair<int, QString>>& versions)
{
    SessionRe::RenderPlugin result{id, type, name, {}};
    for (const auto& [versionId, versionName] : versions)
        result.versions << SessionRe::PluginVersion{versionId, versionName, {}, {}, type};
    return result;
}

// Maya 2023 offers two renderers, one other plug-in and one of an unknown kind.
Plugins mayaPlugins()
{
    return {plugin(100, 1, "Arnold", {{1001, "Arnold 5"}, {1002, "Arnold 6"}, {1003, "Arnold 7"}}),
            plugin(101, 1, "V-Ray", {{1011, "V-Ray 5"}, {1012, "V-Ray 6"}}),
            plugin(200, 2, "Forest", {{2001, "Forest 8"}}), plugin(300, 5, "Odd", {{3001, "Odd 1"}})};
}

Plugins maxPlugins()
{
    return {plugin(110, 1, "Corona", {{1101, "Corona 10"}})};
}

// Reads the rows from top to bottom, so comparisons with the result check the order as well as the
// content.
QStringList texts(QListWidget* list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result << list->item(row)->text();
    return result;
}

// The plug-ins stay empty; a case that needs some fills them in afterwards.
SessionRe::RenderConfig config(int id, const QString& name, int type, int softwareId, bool isDefault = false)
{
    SessionRe::RenderConfig result;
    result.id = id;
    result.name = name;
    result.softwareType = type;
    result.softwareId = softwareId;
    result.isDefault = isDefault;
    return result;
}

// The skin kit's pixel reader.
struct Pixels : SkinTest {
    using SkinTest::pixelAt;
};

// Serves a small catalogue through the fake and reaches the page the way a user does, by signing
// in and clicking the menu. Cases that need just a widget or a dialog build it themselves and call
// its slots by hand.
class RenderConfigTest : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        module();
    }
    void TearDown() override
    {
        // Some cases store a skin in the local settings. It is emptied before the session fixture
        // is taken down.
        LocalSettings::instance()->setValue("skin", QString());
        ModuleTest::TearDown();
    }

    // Software of the types 3, 0, 3, 2; plug-ins for Maya 2023 and 3ds Max;
    // four configurations, one of a type without a tab.
    void serveCatalogue()
    {
        pb::FindPlatformRenderSoftwareResponse software;
        software.mutable_basic()->set_ok(true);
        const struct {
            int id;
            int type;
            const char* name;
        } rows[] = {{11, 3, "Maya 2023"}, {12, 0, "3ds Max 2024"}, {13, 3, "Maya 2024"}, {14, 2, "Blender 4"}};
        for (const auto& row : rows) {
            pb::RenderSoftware* entry = software.add_software();
            entry->set_id(row.id);
            entry->set_type(pb::AppType(row.type));
            entry->set_name(row.name);
        }
        fake->Set("FindPlatformRenderSoftware", software);
        // Answers by software id: 11 gets the Maya plug-ins, 12 the 3ds Max one, and other ids an
        // empty list that is still ok. The handler captures nothing, so it can outlive this
        // function.
        fake->SetHandler("FindPlatformRenderPlugin", [](const FakeOstrick::CallRecord& call) {
            const int id = call.As<pb::FindPlatformRenderPluginRequest>().softwareid();
            pb::FindPlatformRenderPluginResponse reply;
            reply.mutable_basic()->set_ok(true);
            // All branches yield a Plugins value, and the range-based for keeps that temporary
            // alive until the loop ends.
            for (const SessionRe::RenderPlugin& source : id == 11   ? mayaPlugins()
                                                         : id == 12 ? maxPlugins()
                                                                    : Plugins()) {
                pb::RenderPlugin* entry = reply.add_plugin();
                entry->set_id(source.id);
                entry->set_type(pb::PluginType(source.type));
                entry->set_name(source.name.toStdString());
                for (const SessionRe::PluginVersion& version : source.versions) {
                    pb::RenderPluginVersion* v = entry->add_versions();
                    v->set_id(version.id);
                    v->set_name(version.name.toStdString());
                }
            }
            return FakeOstrick::Reply::Of(reply);
        });
        pb::FindRenderConfigListResponse configs;
        configs.mutable_basic()->set_ok(true);
        const struct {
            int id;
            const char* name;
            int type;
            int software;
            bool isDefault;
            int version;
        } saved[] = {{1, "Maya A", 3, 11, true, 1001},
                     {2, "Max B", 0, 12, false, 1101},
                     {3, "Maya C", 3, 11, false, 1011},
                     {4, "C4D D", 1, 15, false, 0}};
        for (const auto& s : saved) {
            pb::RenderConfig* entry = configs.add_configlist();
            entry->set_id(s.id);
            entry->set_name(s.name);
            entry->set_softwaretype(pb::AppType(s.type));
            entry->set_softwareid(s.software);
            entry->set_isdefault(s.isDefault);
            if (s.version) {
                pb::RenderPluginVersion* v = entry->add_plugins();
                v->set_id(s.version);
                // Names the three version ids used in the table; an id added there needs its name
                // here, or it will read "Corona 10".
                v->set_name(s.version == 1001 ? "Arnold 5" : s.version == 1011 ? "V-Ray 5" : "Corona 10");
            }
        }
        fake->Set("FindRenderConfigList", configs);
    }

    RenderConfigWidget* page() { return mainPage()->findChild<RenderConfigWidget*>(); }

    // Signs in and opens row 3 ("渲染环境"), which asks for the lists.
    void openPage()
    {
        // The catalogue must be in place before the sign-in, because the login already asks for
        // the software list.
        serveCatalogue();
        signIn(syncReply(5, "render", {}));
        // The count is taken after the sign-in and before the click, so that a call made earlier
        // is not mistaken for the one the page makes.
        const size_t lists = fake->CallCount("FindRenderConfigList");
        mainPage()->findChild<QRadioButton*>("btn_main_menu_render_config")->click();
        ASSERT_TRUE(TestKit::WaitFor([&] { return fake->CallCount("FindRenderConfigList") > lists; }));
        // Waits for Maya A and Maya C, the two saved configurations of type 3. A failed assertion
        // here leaves just this helper; the calling case goes on.
        ASSERT_TRUE(TestKit::WaitFor([&] { return visibleCards(3).size() == 2; }));
    }

    // The container keeps surplus cards hidden for reuse, so cards() can be longer than what is on
    // show. isHidden() is true for those alone, while isVisible() would also be false for the
    // cards of a tab that is not in front. A type without a container gives an empty list.
    QList<RenderConfigCard*> visibleCards(int type)
    {
        QList<RenderConfigCard*> shown;
        if (CardContainer* box = page()->container(type)) {
            for (RenderConfigCard* card : box->cards()) {
                if (!card->isHidden())
                    shown << card;
            }
        }
        return shown;
    }
    // The whole name: the label shows it cut until the card's layout has run.
    static QString cardName(RenderConfigCard* card) { return card->findChild<WgtElidedLabel*>("labName")->FullText(); }
    // Finds a visible card by its full name. A missing name is recorded as a failure and null is
    // returned.
    RenderConfigCard* cardNamed(int type, const QString& name)
    {
        for (RenderConfigCard* card : visibleCards(type)) {
            if (cardName(card) == name)
                return card;
        }
        ADD_FAILURE() << name.toStdString();
        return nullptr;
    }

    template <class Req>
    Req lastRequest(const std::string& method)
    {
        // Waits for the first call of the method, no more. A case that expects a second one must
        // wait for the count itself before asking, or it may read the earlier request.
        EXPECT_TRUE(TestKit::WaitFor([&] { return fake->CallCount(method) > 0; })) << method;
        const auto calls = fake->Calls(method);
        return calls.empty() ? Req() : calls.back().template As<Req>();
    }

    static QListWidget* list(QWidget* dialog, const char* name) { return dialog->findChild<QListWidget*>(name); }
};

TEST_F(RenderConfigTest, TabsCardsAndTheRequestAtTheFirstVisit)
{
    openPage();
    RenderConfigWidget* p = page();
    // Tabs follow the first appearance of each type: the rows come as 3, 0, 3, 2, and the second 3
    // joins the tab already there.
    EXPECT_EQ(p->tabTypes(), QList<int>({3, 0, 2}));
    EXPECT_EQ(p->titleItem(3)->text, "Maya");
    EXPECT_EQ(p->titleItem(0)->text, "3DMax");
    EXPECT_EQ(p->titleItem(2)->text, "Blender");
    EXPECT_TRUE(p->titleItem(3)->selected);
    EXPECT_EQ(p->findChild<QStackedWidget*>("stackedWidget")->currentWidget(), p->container(3));
    // Four calls for the four software rows, although the software list itself was asked for
    // twice.
    EXPECT_EQ(fake->CallCount("FindPlatformRenderPlugin"), 4u);
    EXPECT_EQ(fake->CallCount("FindPlatformRenderSoftware"), 2u) << "one at login, one at the first visit";
    // Max B is the one saved configuration of type 0, and type 2 has none.
    EXPECT_EQ(visibleCards(0).size(), 1);
    EXPECT_TRUE(visibleCards(2).isEmpty());
    EXPECT_TRUE(p->findChild<QPushButton*>("createButton")->isEnabled());
    EXPECT_EQ(cardNamed(3, "Maya A")->findChild<QLabel*>("labSoftName")->text(), "Maya 2023");

    // A press of the right button must leave the tab as it is; the left press below moves it from
    // index 0 to 1.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(p->titleItem(0), &right);
    EXPECT_EQ(p->currentIndex(), 0);
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p->titleItem(0), &left);
    EXPECT_EQ(p->currentIndex(), 1);
    EXPECT_FALSE(p->titleItem(3)->selected);
    EXPECT_TRUE(p->titleItem(0)->selected);
    EXPECT_EQ(p->findChild<QStackedWidget*>("stackedWidget")->currentWidget(), p->container(0));

    // A second visit asks for nothing.
    mainPage()->findChild<QRadioButton*>("btn_main_menu_basic_settings")->click();
    mainPage()->findChild<QRadioButton*>("btn_main_menu_render_config")->click();
    EXPECT_EQ(fake->CallCount("FindPlatformRenderSoftware"), 2u);
}

TEST_F(RenderConfigTest, RebuildDeletesWhatItRemovesAndUnknownTypesReadNone)
{
    // A widget of its own, outside the module, whose slots are called by hand with the lists the
    // session would deliver.
    RenderConfigWidget widget;
    EXPECT_FALSE(widget.findChild<QPushButton*>("createButton")->isEnabled()) << "no tab, nothing to create for";
    widget.slotFindRenderSoftwareList({{1, 3, "Maya", {}}, {2, 0, "Max", {}}});
    // A QPointer turns null when its object is deleted, so the old tab and box can be checked
    // without touching freed memory.
    QPointer<TitleItem> oldTab = widget.titleItem(3);
    QPointer<CardContainer> oldBox = widget.container(3);
    widget.slotFindRenderSoftwareList({{7, 7, "Other", {}}});
    // deleteLater() merely posts an event, and no event loop runs here. Sending the deferred
    // deletions by hand makes them happen now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldTab.isNull());
    EXPECT_TRUE(oldBox.isNull());
    EXPECT_EQ(widget.findChildren<TitleItem*>().size(), 1);
    EXPECT_EQ(widget.findChild<QStackedWidget*>("stackedWidget")->count(), 1);
    // Type 7 has no name of its own, yet it still gets a tab, labelled "None".
    EXPECT_EQ(widget.titleItem(7)->text, "None");
    EXPECT_EQ(RenderConfigWidget::getTypeName(pb::AppType(1)), "C4D");
    widget.slotFindRenderSoftwareList({});
    EXPECT_FALSE(widget.findChild<QPushButton*>("createButton")->isEnabled());
}

TEST_F(RenderConfigTest, GridColumnsRowsAndCardPooling)
{
    RenderConfigWidget widget;
    widget.slotFindRenderSoftwareList({{1, 3, "Maya", {}}});
    CardContainer* box = widget.container(3);
    QList<SessionRe::RenderConfig> five;
    for (int id = 1; id <= 5; ++id)
        five << config(id, QString("C%1").arg(id), 3, 1);
    widget.slotFindRenderConfigList(five);
    // A card is 210 wide and the gap 24, a step of 234, so four columns end at 3 * 234 + 210 = 912
    // and fit into 960.
    EXPECT_EQ(box->width(), 960);
    ASSERT_EQ(box->cards().size(), 5);
    // Five cards in four columns need two rows: 2 * 234 - 24 = 444, since no gap follows the last
    // row. The fifth card starts the second row at y = 234, and the fourth ends the first at x = 3
    // * 234 = 702.
    EXPECT_EQ(box->content()->height(), 444);
    EXPECT_EQ(box->cards()[4]->pos(), QPoint(0, 234));
    EXPECT_EQ(box->cards()[3]->pos(), QPoint(702, 0));
    EXPECT_EQ(box->cards()[4]->size(), QSize(210, 210));

    // A shown container places its cards again at every resize.
    CardContainer shown;
    for (const SessionRe::RenderConfig& c : five)
        shown.addConfig(c);
    shown.layoutCards();
    shown.show();
    // Columns are whole steps of 234, with at least one. 700 gives 2, although three cards with
    // two gaps would need just 678, because the gap after the last card counts too. 468 is exactly
    // two steps, and 233 falls short of one but is raised to 1.
    const struct {
        int width;
        int columns;
    } widths[] = {{960, 4}, {700, 2}, {468, 2}, {233, 1}, {100, 1}};
    for (const auto& w : widths) {
        EXPECT_EQ(CardContainer::columnsFor(w.width), w.columns) << w.width;
        shown.resize(w.width, 300);
        // Lets the resize and the layout it brings run before positions are read.
        QApplication::processEvents();
        // The card whose index equals the column count is the first of the second row. Five cards
        // are enough for this, as the widest case has four columns.
        EXPECT_EQ(shown.cards()[w.columns]->pos(), QPoint(0, 234)) << w.width;
        // Rows are rounded up: with two columns, 5 / 2 is 2 with one left over, so 3 rows and 3 *
        // 234 - 24 = 678.
        EXPECT_EQ(shown.content()->height(), (5 / w.columns + (5 % w.columns ? 1 : 0)) * 234 - 24) << w.width;
    }

    // The pointers are kept to show that cards are reused: four configurations leave the fifth
    // card hidden but in the list, and six bring it back and build just one more.
    const QList<RenderConfigCard*> built = box->cards();
    widget.slotFindRenderConfigList(five.mid(0, 4));
    EXPECT_EQ(box->cards(), built);
    EXPECT_TRUE(box->cards()[4]->isHidden());
    widget.slotFindRenderConfigList(five + QList<SessionRe::RenderConfig>{config(6, "C6", 3, 1)});
    ASSERT_EQ(box->cards().size(), 6);
    EXPECT_EQ(box->cards().mid(0, 5), built);
    EXPECT_FALSE(box->cards()[4]->isHidden());
    // The configuration belongs to type 0, for which this widget has no tab, so the cards of type
    // 3 are left with nothing to show.
    widget.slotFindRenderConfigList({config(9, "elsewhere", 0, 2)});
    for (RenderConfigCard* card : box->cards())
        EXPECT_TRUE(card->isHidden());
}

TEST_F(RenderConfigTest, CreateSendsTheDialogsConfiguration)
{
    openPage();
    TestKit::ModalDriver driver;
    // The handler is registered before the click, because the dialog is modal and must be filled
    // in and confirmed while the click is still running.
    driver.OnShown("RenderConfigDialog", [&](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QLabel*>("labNew")->text(), "新建渲染环境");
        EXPECT_EQ(dialog->findChild<QComboBox*>("cbSoftVer")->count(), 2) << "Maya 2023 and Maya 2024";
        EXPECT_NE(qobject_cast<DownListView*>(dialog->findChild<QComboBox*>("cbSoftVer")->view()), nullptr);
        dialog->findChild<QLineEdit*>("editConfigName")->setText("新环境");
        // The first renderer, Arnold, is selected, so row 1 is "Arnold 6" with id 1002. Row 0 of
        // the other list is "Forest 8", id 2001. The request further down must hold these two ids
        // in that order.
        list(dialog, "listRendererLeft")->setCurrentRow(1);
        dialog->findChild<QPushButton*>("btnRenderRightShift")->click();
        list(dialog, "listOtherLeft")->setCurrentRow(0);
        dialog->findChild<QPushButton*>("btnOtherRightShift")->click();
        dialog->findChild<QPushButton*>("btnConfirm")->click();
    });
    // Taken before the click, so that the final wait sees the list being asked for again after the
    // creation.
    const size_t lists = fake->CallCount("FindRenderConfigList");
    page()->findChild<QPushButton*>("createButton")->click();
    const auto request = lastRequest<pb::CreateRenderConfigRequest>("CreateRenderConfig");
    EXPECT_EQ(request.name(), "新环境");
    EXPECT_EQ(request.softwaretype(), pb::AppType(3));
    // The combo box was left alone, so the first Maya entry, id 11, is sent.
    EXPECT_EQ(request.softwareid(), 11);
    EXPECT_EQ(QList<int>(request.plugins().begin(), request.plugins().end()), QList<int>({1002, 2001}));
    EXPECT_FALSE(request.isdefault());
    EXPECT_TRUE(TestKit::WaitFor([&] { return fake->CallCount("FindRenderConfigList") > lists; }));
}

TEST_F(RenderConfigTest, EditKeepsTheDefaultFlagAndCardsSendTheirRequests)
{
    openPage();
    TestKit::ModalDriver driver;
    driver.OnShown("RenderConfigDialog", [&](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QLabel*>("labNew")->text(), "编辑渲染环境");
        EXPECT_EQ(dialog->findChild<QLineEdit*>("editConfigName")->text(), "Maya A");
        // Maya A was saved with version 1001. It stands on the right and is missing from the
        // versions offered on the left.
        EXPECT_EQ(texts(list(dialog, "listRendererRight")), QStringList{"Arnold 5"});
        EXPECT_EQ(texts(list(dialog, "listRendererLeft")), QStringList({"Arnold 6", "Arnold 7"}));
        dialog->findChild<QLineEdit*>("editConfigName")->setText("Maya A2");
        dialog->findChild<QPushButton*>("btnConfirm")->click();
    });
    cardNamed(3, "Maya A")->findChild<QPushButton*>("btnEdit")->click();
    auto modify = lastRequest<pb::ModifyRenderConfigRequest>("ModifyRenderConfig");
    EXPECT_EQ(modify.id(), 1);
    EXPECT_EQ(modify.name(), "Maya A2");
    EXPECT_TRUE(modify.isdefault()) << "editing keeps the default mark";
    // Just the name was edited, so the saved plug-in goes back unchanged.
    EXPECT_EQ(QList<int>(modify.plugins().begin(), modify.plugins().end()), QList<int>{1001});

    RenderConfigCard* plain = cardNamed(3, "Maya C");
    // The default button shows while the card is hovered. The event is sent by hand, so the case
    // does not depend on where the pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(plain, &enter);
    auto* setDefault = plain->findChild<QPushButton*>("defaultButton");
    ASSERT_TRUE(setDefault->isVisible());
    setDefault->click();
    // Waits for the second call, since lastRequest would be content with the one the edit has
    // already made.
    ASSERT_TRUE(TestKit::WaitFor([&] { return fake->CallCount("ModifyRenderConfig") == 2; }));
    modify = lastRequest<pb::ModifyRenderConfigRequest>("ModifyRenderConfig");
    EXPECT_EQ(modify.id(), 3);
    // Marking a default sends the whole configuration, with name, software and plug-ins, not the
    // flag alone.
    EXPECT_EQ(modify.name(), "Maya C");
    EXPECT_EQ(modify.softwareid(), 11);
    EXPECT_TRUE(modify.isdefault());
    EXPECT_EQ(QList<int>(modify.plugins().begin(), modify.plugins().end()), QList<int>{1011});

    // The card is looked up by name again, because cards are reused and a kept pointer could show
    // another configuration after the lists are loaded anew.
    cardNamed(3, "Maya C")->findChild<QToolButton*>("btnDelete")->click();
    EXPECT_EQ(lastRequest<pb::DeleteRenderConfigRequest>("DeleteRenderConfig").configid(), 3);
}

TEST_F(RenderConfigTest, EmptyNamesSendNothing)
{
    openPage();
    TestKit::ModalDriver driver;
    driver.OnShown("RenderConfigDialog", [&](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("editConfigName")->clear();
        // accept() is called directly, which goes round the warning that the confirm button gives
        // for an empty name. So it is the page's own check that has to refuse the configuration.
        static_cast<QDialog*>(dialog)->accept();
    });
    page()->findChild<QPushButton*>("createButton")->click();
    cardNamed(3, "Maya A")->findChild<QPushButton*>("btnEdit")->click();
    // Both the new and the edit dialog must have been shown; otherwise the zero counts below would
    // prove nothing.
    EXPECT_EQ(driver.Handled(), 2);
    // An empty name is refused before any call is started.
    ASSERT_TRUE(markerCallThroughThePool());
    EXPECT_EQ(fake->CallCount("CreateRenderConfig"), 0u);
    EXPECT_EQ(fake->CallCount("ModifyRenderConfig"), 0u);
    EXPECT_TRUE(logs->Contains("渲染配置名称为空"));
}

// The dialog starts 793 high: on a 1366×768 screen with a task bar 40 high
// it opens inside the free area with its buttons in sight, and it keeps its
// full height where the screen has room.
TEST_F(RenderConfigTest, DialogFitsALaptopScreen)
{
    const struct {
        QSize screen;
        QRect free;
        int height;
    } cases[] = {{{1366, 768}, {0, 0, 1366, 728}, 728}, {{1920, 1080}, {0, 0, 1920, 1040}, 793}};
    // The first screen leaves 728 pixels, less than the 793 the dialog wants, so it shrinks to
    // 728. The second leaves 1040 and the dialog keeps its 793.
    for (const auto& c : cases) {
        TestKit::ScreenOfSize screen(c.screen, c.free);
        ASSERT_TRUE(screen.Ok());
        RenderConfigDialog dialog;
        dialog.setSoftwareList({{11, 3, "Maya 2023", {}}}, {mayaPlugins()});
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(c.free.contains(dialog.frameGeometry())) << c.screen.height();
        EXPECT_EQ(dialog.height(), c.height);
        for (const char* name : {"btnConfirm", "btnCancel", "btnClose"}) {
            auto* button = dialog.findChild<QAbstractButton*>(name);
            ASSERT_NE(button, nullptr) << name;
            // The button is checked twice, in screen coordinates against the free area and in the
            // dialog's own against its rectangle. A button pushed past the dialog's edge could
            // still lie within the free area.
            EXPECT_TRUE(c.free.contains(QRect(button->mapToGlobal(QPoint()), button->size())))
                << name << " " << c.screen.height();
            EXPECT_TRUE(dialog.rect().contains(QRect(button->mapTo(&dialog, QPoint()), button->size()))) << name;
        }
        TestKit::SettleLayouts(&dialog);
        TestKit::ExpectTextsFit(&dialog, QStringLiteral("render_config_dialog_%1").arg(c.screen.height()));
    }
}

TEST_F(RenderConfigTest, SelectorSwapsRemovesAndFollowsTheSoftware)
{
    RenderConfigDialog dialog;
    // The two lists go together by position: Maya 2023 gets the Maya plug-ins, and Maya 2024 is
    // given the 3ds Max ones so that a change of software is easy to see.
    dialog.setSoftwareList({{11, 3, "Maya 2023", {}}, {13, 3, "Maya 2024", {}}}, {mayaPlugins(), maxPlugins()});
    // Plug-in 300 has type 5, which is neither renderer nor other plug-in. It is logged and left
    // out, so the combo boxes hold two entries and one.
    EXPECT_TRUE(logs->Contains("未知的插件! pluginID: 300"));
    auto* combo = dialog.findChild<QComboBox*>("cbRenderPlugin");
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(dialog.findChild<QComboBox*>("cbOtherPlugin")->count(), 1);
    QListWidget* left = list(&dialog, "listRendererLeft");
    QListWidget* right = list(&dialog, "listRendererRight");
    EXPECT_EQ(texts(left), QStringList({"Arnold 5", "Arnold 6", "Arnold 7"}));

    // Version B of a plug-in swaps out version A at A's place.
    left->setCurrentRow(2);
    dialog.findChild<QPushButton*>("btnRenderRightShift")->click();
    EXPECT_EQ(texts(right), QStringList{"Arnold 7"});
    // Row 0 is "Arnold 5". Arnold 7 is already chosen, and as one version per plug-in is allowed,
    // it returns to the left list.
    left->setCurrentRow(0);
    dialog.findChild<QPushButton*>("btnRenderRightShift")->click();
    EXPECT_EQ(texts(right), QStringList{"Arnold 5"});
    EXPECT_EQ(texts(left), QStringList({"Arnold 6", "Arnold 7"}));
    left->setCurrentRow(-1);
    dialog.findChild<QPushButton*>("btnRenderRightShift")->click(); // no current row: nothing
    EXPECT_EQ(texts(right), QStringList{"Arnold 5"});

    // Removing another plug-in's version does not show it in this list.
    combo->setCurrentIndex(1);
    left->setCurrentRow(0);
    dialog.findChild<QPushButton*>("btnRenderRightShift")->click();
    EXPECT_EQ(texts(right), QStringList({"Arnold 5", "V-Ray 5"}));
    // Takes Arnold 5 away while the left list shows V-Ray. The left list must not change; Arnold 5
    // turns up again once Arnold is selected below.
    right->setCurrentRow(0);
    dialog.findChild<QPushButton*>("btnRenderLeftShift")->click();
    EXPECT_EQ(texts(right), QStringList{"V-Ray 5"});
    EXPECT_EQ(texts(left), QStringList{"V-Ray 6"});
    combo->setCurrentIndex(0);
    EXPECT_EQ(texts(left), QStringList({"Arnold 5", "Arnold 6", "Arnold 7"}));
    EXPECT_EQ(dialog.rendererSelector().selectedVersionIds(), QList<int>{1011});

    // Double-clicks move versions as the arrows do.
    emit left->itemDoubleClicked(left->item(1));
    EXPECT_EQ(texts(right), QStringList({"V-Ray 5", "Arnold 6"}));
    emit right->itemDoubleClicked(right->item(1));
    // The returned version takes its old place between the others instead of going to the end.
    EXPECT_EQ(texts(left), QStringList({"Arnold 5", "Arnold 6", "Arnold 7"}));
    EXPECT_TRUE(logs->Contains("item pid:100"));

    // The software change empties the selections.
    dialog.findChild<QComboBox*>("cbSoftVer")->setCurrentIndex(1);
    // The second software brings the 3ds Max plug-ins, so the left list now offers Corona and the
    // V-Ray choice is gone.
    EXPECT_TRUE(right->count() == 0);
    EXPECT_EQ(texts(left), QStringList{"Corona 10"});
    EXPECT_EQ(dialog.config().softwareId, 13);
}

TEST_F(RenderConfigTest, ConfirmWarningsAndEditedConfiguration)
{
    RenderConfigDialog empty;
    empty.setSoftwareList({}, {});
    EXPECT_EQ(empty.findChild<QComboBox*>("cbSoftVer")->count(), 0);
    EXPECT_EQ(empty.findChild<QComboBox*>("cbRenderPlugin")->count(), 0);
    // The name is checked before the renderer: with both missing, the warning is about the name.
    empty.findChild<QPushButton*>("btnConfirm")->click();
    EXPECT_EQ(sink->Shown(Kind::Warning).last().title, "输入错误");
    EXPECT_EQ(sink->Shown(Kind::Warning).last().text, "请输入配置名称");
    // Two spaces count as a name, so this time the check gets as far as the missing renderer.
    empty.findChild<QLineEdit*>("editConfigName")->setText("  ");
    empty.findChild<QPushButton*>("btnConfirm")->click();
    EXPECT_EQ(sink->Shown(Kind::Warning).last().title, "配置选择错误");
    EXPECT_EQ(sink->Shown(Kind::Warning).last().text, "请至少选择一个渲染器");
    // Still 0, which is also QDialog::Rejected: neither warning led to the dialog being accepted.
    EXPECT_EQ(empty.result(), 0);
    EXPECT_EQ(empty.config().softwareId, 0);

    RenderConfigDialog edit;
    edit.setSoftwareList({{11, 3, "Maya 2023", {}}, {13, 3, "Maya 2024", {}}}, {mayaPlugins(), maxPlugins()});
    // The fields are name, type, software id, plug-in version ids and the default flag. 9999
    // matches no version on offer and is dropped when the configuration is read back.
    SessionRe::CreateConfig saved{"已存", 3, 11, {1003, 1011, 2001, 9999}, true};
    edit.setConfig(saved);
    EXPECT_EQ(texts(list(&edit, "listRendererRight")), QStringList({"Arnold 7", "V-Ray 5"}));
    EXPECT_EQ(texts(list(&edit, "listOtherRight")), QStringList{"Forest 8"});
    SessionRe::CreateConfig result = edit.config();
    EXPECT_EQ(result.plugins, QList<int>({1003, 1011, 2001}));
    EXPECT_TRUE(result.isDefault);
    edit.findChild<QPushButton*>("btnConfirm")->click();
    EXPECT_EQ(edit.result(), QDialog::Accepted) << "spaces and a renderer pass";

    RenderConfigDialog unknown;
    unknown.setSoftwareList({{11, 3, "Maya 2023", {}}, {13, 3, "Maya 2024", {}}}, {mayaPlugins(), maxPlugins()});
    // Software 77 is not in the list, so the first entry stays selected and the ids are matched
    // against its plug-ins. 1001 is found there, while 1101 belongs to the second software's
    // Corona and is ignored.
    unknown.setConfig({"其他", 3, 77, {1101, 1001}, false});
    EXPECT_EQ(unknown.findChild<QComboBox*>("cbSoftVer")->currentIndex(), 0);
    EXPECT_EQ(texts(list(&unknown, "listRendererRight")), QStringList{"Arnold 5"});
    unknown.findChild<QComboBox*>("cbSoftVer")->setCurrentIndex(1);
    EXPECT_EQ(list(&unknown, "listRendererRight")->count(), 0) << "a software change empties edits too";
}

TEST_F(RenderConfigTest, CardHoverAndRibbon)
{
    for (int skin : {0, 1}) {
        // Stored before the cards are built, so that they start out in this skin.
        LocalSettings::instance()->setValue("skin", QString::number(skin));
        QWidget host;
        host.setGeometry(300, 300, 260, 260);
        RenderConfigCard plain(&host);
        RenderConfigCard marked(&host);
        plain.setConfig(config(3, "Maya C", 3, 11));
        marked.setConfig(config(1, "Maya A", 3, 11, true));
        for (RenderConfigCard* card : {&plain, &marked}) {
            card->resize(210, 210);
            card->refreshView();
        }
        marked.move(0, 0);
        plain.move(0, 0);
        host.show();
        // Moves the pointer away from the host, which lies at 300, 300, so that no real hover
        // mixes with the events sent below.
        QCursor::setPos(0, 0);

        const QPoint middle(105, 8); // above the children
        const QColor idle = Pixels::pixelAt(&plain, middle);
        // Colours are compared as exact values, the dark one for skin 1 and white for skin 0.
        // Hovering must change them to the second pair below.
        EXPECT_EQ(idle, QColor(skin == 1 ? "#232730" : "#FFFFFF"));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&plain, &enter);
        EXPECT_TRUE(plain.hovered());
        EXPECT_TRUE(plain.findChild<QPushButton*>("defaultButton")->isVisible());
        EXPECT_EQ(Pixels::pixelAt(&plain, middle), QColor(skin == 1 ? "#383C45" : "#F2F8FF"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&plain, &leave);
        EXPECT_FALSE(plain.hovered());
        EXPECT_FALSE(plain.findChild<QPushButton*>("defaultButton")->isVisible());

        QApplication::sendEvent(&marked, &enter);
        EXPECT_FALSE(marked.findChild<QPushButton*>("defaultButton")->isVisible()) << "the default is not offered";
        // The point lies on the ribbon in the top left corner. Limits for blue and red are checked
        // instead of an exact colour, and the plain card must differ at the same point.
        const QColor ribbon = Pixels::pixelAt(&marked, QPoint(26, 4));
        EXPECT_GT(ribbon.blue(), 200);
        EXPECT_LT(ribbon.red(), 100);
        EXPECT_NE(Pixels::pixelAt(&plain, QPoint(26, 4)), ribbon);
    }
}

// A configuration name wider than the card's header is cut with "…" beside
// the delete button, also while hovering shows "设为默认", and read in full
// from the tool tip.
TEST_F(RenderConfigTest, ALongCardNameIsCutBesideTheButtonsWithTheWholeNameAsToolTip)
{
    // Nine characters repeated four times make 36, too many for the header of a card 210 pixels
    // wide.
    const QString whole = QStringLiteral("室内效果图渲染环境").repeated(4);
    QWidget host;
    host.resize(260, 260);
    theme::applySkin(&host, QStringLiteral("render_config_widget")); // the page's sheet styles its cards
    RenderConfigCard card(&host);
    card.setConfig(config(3, whole, 3, 11));
    card.resize(210, 210);
    card.refreshView();
    host.show();
    auto* name = card.findChild<QLabel*>("labName");
    auto* remove = card.findChild<QToolButton*>("btnDelete");
    auto* makeDefault = card.findChild<QPushButton*>("defaultButton");
    // The plain state comes first, because the enter event of the second round is not undone.
    for (bool hovered : {false, true}) {
        SCOPED_TRACE(hovered);
        if (hovered) {
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(&card, &enter);
            ASSERT_TRUE(makeDefault->isVisible());
        }
        // Showing the default button leaves less room for the name, so the layout must settle
        // again before the text is read.
        TestKit::SettleLayouts(&card);
        EXPECT_EQ(card.width(), 210);
        // 0x2026 is the "…" character that marks a cut text.
        EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
        EXPECT_EQ(name->toolTip(), whole);
        // The name's right-hand neighbour is the delete button, or the default button while
        // hovering. The cast gives the two branches a common pointer type.
        const QWidget* right = hovered ? static_cast<QWidget*>(makeDefault) : remove;
        EXPECT_LE(name->geometry().right(), right->geometry().left());
        EXPECT_LE(remove->geometry().right(), card.width());
        TestKit::ExpectTextsFit(&card, "card with a long name");
    }
}

// A default card as the page's sheet dresses it: the ribbon's word lies
// inside the card's rounded corner, "编辑" inside its border, and version
// names wider than the list are whole in their tool tips.
TEST_F(RenderConfigTest, ADefaultCardShowsItsWordsWhole)
{
    QWidget host;
    host.resize(260, 260);
    theme::applySkin(&host, QStringLiteral("render_config_widget"));
    RenderConfigCard card(&host);
    SessionRe::RenderConfig marked = config(1, "Maya A", 3, 11, true);
    const QString longName = QStringLiteral("Arnold 7.2.5.1 for Maya 2023 (GPU 渲染器)");
    // Added by hand, since config() leaves the plug-ins empty. Both entries are versions, with the
    // plug-in type as the last field.
    marked.plugins = {{1003, longName, {}, {}, 1}, {2001, "Forest 8", {}, {}, 2}};
    card.setConfig(marked);
    card.resize(210, 210);
    card.refreshView();
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_FALSE(TestKit::Screenshot(&card, "render_config_card_default", "ostrick").isNull());
    auto* versions = card.findChild<QListView*>("listPlugin");
    // The tool tip is read from the model, so no pointer has to rest on the row.
    EXPECT_EQ(versions->model()->index(0, 0).data(Qt::ToolTipRole).toString(), longName);
}

TEST_F(RenderConfigTest, ScreenshotsInEachSkin)
{
    openPage();
    QList<QImage> widgets;
    QList<QImage> dialogs;
    // The pictures are appended in skin order, so that position i holds skin i, as
    // expectSkinsChangeThePicture requires.
    for (int skin = 0; skin < 3; ++skin) {
        LocalSettings::instance()->setValue("skin", QString::number(skin));
        RenderConfigWidget widget;
        widget.resize(1000, 640);
        widget.slotFindRenderSoftwareList({{11, 3, "Maya 2023", {}}, {12, 0, "3ds Max 2024", {}}});
        // Hands over the plug-ins as if the lookup for Maya 2023 had just ended.
        widget.slotFindPlatformRenderPluginEnd({11, 3, "Maya 2023", {}}, mayaPlugins());
        QList<SessionRe::RenderConfig> configs = {config(1, "Maya A", 3, 11, true), config(3, "Maya C", 3, 11),
                                                  config(5, "Maya E", 3, 11)};
        // The first card gets a renderer and another plug-in, so that the picture shows a filled
        // version list.
        configs[0].plugins = {{1001, "Arnold 5", {}, {}, 1}, {2001, "Forest 8", {}, {}, 2}};
        widget.slotFindRenderConfigList(configs);
        widget.show();
        widgets << saveSkinnedScreenshot(&widget, QStringLiteral("render_config_widget_%1").arg(skin),
                                         "render_config_widget", skin);

        RenderConfigDialog dialog;
        dialog.setSoftwareList({{11, 3, "Maya 2023", {}}}, {mayaPlugins()});
        dialog.setConfig({"Maya A", 3, 11, {1001, 2001}, false});
        dialog.show();
        dialogs << saveSkinnedScreenshot(&dialog, QStringLiteral("render_config_dialog_%1").arg(skin),
                                         "render_config_dialog", skin);
    }
    expectSkinsChangeThePicture(widgets, "render_config_widget");
    expectSkinsChangeThePicture(dialogs, "render_config_dialog");
}

// One application in two versions reads as two entries; the section titles
// start where the rows under them do, not at the panel's edge.
TEST_F(RenderConfigTest, SoftwareEntriesNameTheirVersionAndSectionsLineUpWithTheirRows)
{
    RenderConfigDialog dialog;
    // The version is added to the name unless the name already has it: "3ds Max" with "2020" reads
    // "3ds Max 2020", but "Maya 2023" does not become "Maya 2023 2023". The second list gives each
    // entry its plug-ins by position.
    dialog.setSoftwareList({{1, 1, "3ds Max", "2020"}, {2, 1, "3ds Max", "2022"}, {11, 3, "Maya 2023", "2023"}},
                           {maxPlugins(), maxPlugins(), mayaPlugins()});
    auto* combo = dialog.findChild<QComboBox*>("cbSoftVer");
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    EXPECT_EQ(entries, QStringList({"3ds Max 2020", "3ds Max 2022", "Maya 2023"}));

    dialog.show();
    TestKit::SettleLayouts(&dialog);
    auto* back = dialog.findChild<QWidget*>("back");
    // Measures where the contents of a label begin, without its frame and margins. Mapping into
    // the common ancestor makes labels with different parents comparable.
    const auto textLeft = [back](QLabel* label) { return label->mapTo(back, label->contentsRect().topLeft()).x(); };
    // This label belongs to one of the rows and sets the left edge that the three section titles
    // must match exactly.
    const int rows = textLeft(dialog.findChild<QLabel*>("labelStar2"));
    for (const char* name : {"labSetting", "labRenderer", "labOtherPlugin"})
        EXPECT_EQ(textLeft(dialog.findChild<QLabel*>(name)), rows) << name;
}

} // namespace
} // namespace OstrickTest
