// The render environment page inside the running module: its place in the
// main page, cards per app type, hover, delete, make default, edit and add,
// and the rebuilds on the controller's signals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>

#include <QtConcurrent/QtConcurrentRun>

#include "Controller/Controller.h"
#include "ModalDriver/ModalDriver.h"
#include "RenderEnvTestKit.h"
#include "Session/Session.h"
#include "WgtVendrel.h"
#include "WgtVendrelRenderEnv.h"
#include "WgtVendrelRenderEnvCard.h"

namespace {

using namespace RenderEnvTest;
using Kind = MessageBoxSink::Kind;

// Drives the page inside a signed-in module and reads its cards back as a list of names, so that
// one comparison covers content, order and the add tile. Replies are put into the fake before the
// click that asks for them; a successful one brings a new environment list, from which the page
// builds new cards. Effects of SetAppType and of signals emitted in the test's own thread are
// checked at once, while those that depend on a reply are awaited through ShowsSoon or WaitFor.
// Cards are looked up by row again after a rebuild, since the old widgets are destroyed.
class RenderEnvPage : public SignedIn {
protected:
    WgtVendrelRenderEnv* Page() { return Module()->findChild<WgtVendrelRenderEnv*>("wgtRenderEnv"); }
    QListWidget* Cards() { return Child<QListWidget>(Page(), "listWidget"); }
    // Returns null for a row whose widget is not a card. Shown() relies on this to recognise the
    // add tile.
    WgtVendrelRenderEnvCard* Card(int row)
    {
        return qobject_cast<WgtVendrelRenderEnvCard*>(Cards()->itemWidget(Cards()->item(row)));
    }
    // The names on the cards, then "+" for the add tile.
    QStringList Shown()
    {
        QStringList names;
        for (int row = 0; row < Cards()->count(); ++row) {
            auto* card = Card(row);
            names << (card ? Child<QLabel>(card, "labName")->text() : QString("+"));
        }
        return names;
    }
    bool ShowsSoon(const QStringList& names)
    {
        // Shown() runs afresh on each poll, so no pointer to a card is kept while the page may be
        // rebuilding.
        return VendrelTest::WaitFor([&] { return Shown() == names; });
    }
};

TEST_F(RenderEnvPage, IsIndexFourOfTheMainPageAndListsCardsPerAppType)
{
    auto* stack = qobject_cast<QStackedWidget*>(Page()->parentWidget());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->indexOf(Page()), 4);

    Controller::Instance()->SetAppType(-1);
    // Type -1 lists all app types. Environment 3 (Blender 默认) comes before 2 (Max 旧版) because the
    // defaults are reversed, while 1 and 4, which are not defaults, keep their order.
    EXPECT_EQ(Shown(), (QStringList{"Blender 默认", "Max 旧版", "Max 常用", "Blender 备用", "Maya", "Vantage", "+"}))
        << "defaults first, in reverse cache order";
    Controller::Instance()->SetAppType(0);
    EXPECT_EQ(Shown(), (QStringList{"Max 旧版", "Max 常用", "+"}));
    Controller::Instance()->SetAppType(6);
    EXPECT_EQ(Shown(), QStringList{"+"});
    Controller::Instance()->SetAppType(0);
    EXPECT_EQ(Child<QLabel>(Card(1), "labAppVer")->text(), "3ds Max 2024");
    EXPECT_EQ(Texts(Child<QListWidget>(Card(1), "listWidget")), (QStringList{"V-Ray 6.1", "Forest 8"}));
    EXPECT_EQ(Card(0)->size(), QSize(260, 230));
}

TEST_F(RenderEnvPage, HoverShowsMakeDefaultOnlyOnOtherCards)
{
    Controller::Instance()->SetAppType(0);
    for (int row : {0, 1}) {
        auto* card = Card(row);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(card, &enter);
        // Row 0 is the default (Max 旧版) and row 1 is not. isVisibleTo asks whether the button
        // would show if the card did, so the result does not depend on the page being on screen.
        EXPECT_EQ(Child<QWidget>(card, "btnSetDefault")->isVisibleTo(card), row == 1) << row;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(card, &leave);
        EXPECT_FALSE(Child<QWidget>(card, "btnSetDefault")->isVisibleTo(card));
    }
}

TEST_F(RenderEnvPage, DeleteAsksThenSendsAndTheNewListRebuildsThePage)
{
    Controller::Instance()->SetAppType(0);
    // "No" sends nothing.
    sink->AnswerQuestion(false);
    Click(Card(1), "btnDel");
    const auto asked = sink->Shown(Kind::Question);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, "删除渲染环境");
    EXPECT_EQ(asked[0].text, "删除后不可恢复，确定要删除吗？");
    EXPECT_EQ(asked[0].button, "确定");
    EXPECT_EQ(fake.CallCount("DeleteRenderEnv"), 0u);

    // Refused: the reason, the page as it was.
    fake.Push("DeleteRenderEnv", EnvReply<bs::DeleteRenderEnvResp>(false, "使用中"));
    sink->AnswerQuestion(true);
    Click(Card(1), "btnDel");
    ASSERT_TRUE(VendrelTest::WaitFor([this] { return !Errors().isEmpty(); }));
    EXPECT_EQ(Errors(), QStringList{"删除渲染环境失败|使用中"});
    EXPECT_EQ(Shown(), (QStringList{"Max 旧版", "Max 常用", "+"}));

    // The reply carries environments 2 and 3, but 3 belongs to Blender, so under app type 0 one
    // card and the add tile remain.
    fake.Push("DeleteRenderEnv", EnvReply<bs::DeleteRenderEnvResp>(true, "", {2, 3}));
    sink->AnswerQuestion(true);
    // The QPointer turns null once the card is destroyed, which shows that the rebuild frees the
    // old card and does not merely take it out of the list.
    QPointer<QObject> card = Card(1);
    Click(Card(1), "btnDel");
    EXPECT_TRUE(ShowsSoon({"Max 旧版", "+"}));
    // The refused attempt was recorded as well, so the latest call is the one to look at.
    EXPECT_EQ(fake.Calls("DeleteRenderEnv").back().As<bs::DeleteRenderEnvReq>().id(), 1);
    EXPECT_TRUE(PagesTest::WaitDeleted(card));
}

TEST_F(RenderEnvPage, MakeDefaultSendsTheEnvironmentAsDefault)
{
    Controller::Instance()->SetAppType(0);
    fake.Push("UpdateRenderEnv", EnvReply<bs::UpdateRenderEnvResp>(false, "不行"));
    Click(Card(1), "btnSetDefault");
    ASSERT_TRUE(VendrelTest::WaitFor([this] { return !Errors().isEmpty(); }));
    EXPECT_EQ(Errors(), QStringList{"设置渲染环境为默认失败|不行"});
    // The whole environment travels with the request, its default flag already raised, although
    // the card still shows it as an ordinary one.
    const auto sent = fake.Calls("UpdateRenderEnv")[0].As<bs::UpdateRenderEnvReq>();
    EXPECT_EQ(sent.id(), 1);
    EXPECT_EQ(sent.render_env().display_name(), "Max 常用");
    EXPECT_EQ(sent.render_env().app_id(), 11);
    EXPECT_TRUE(sent.render_env().is_default());
    EXPECT_EQ(sent.render_env().plugin_version_id_list_size(), 2);

    auto now = EnvReply<bs::UpdateRenderEnvResp>(true, "", {1, 2});
    // Both flags have to move. With 1 and 2 both marked as defaults, the reversed order would put
    // Max 旧版 first again and the expected order would not appear.
    now.mutable_render_env_list(0)->set_is_default(true);
    now.mutable_render_env_list(1)->set_is_default(false);
    fake.Push("UpdateRenderEnv", now);
    Click(Card(1), "btnSetDefault");
    EXPECT_TRUE(ShowsSoon({"Max 常用", "Max 旧版", "+"}));
}

TEST_F(RenderEnvPage, EditAndAddOpenTheEditorAndASaveRebuildsUnderTheOpenEditor)
{
    Controller::Instance()->SetAppType(0);
    auto renamed = EnvReply<bs::UpdateRenderEnvResp>(true, "", {2, 1});
    renamed.mutable_render_env_list(1)->set_display_name("改名");
    fake.Set("UpdateRenderEnv", renamed);
    QStringList titles;
    TestKit::ModalDriver driver;
    // One handler serves both editors and tells them apart by the number of titles: the first is
    // renamed and saved, the second cancelled.
    driver.OnShown("WgtVendrelRenderEnvEditor", [&titles](QWidget* window) {
        titles << Child<QLabel>(window, "labTitle")->text() + "|" + Child<QLineEdit>(window, "leDisplayName")->text();
        if (titles.size() == 1) {
            Child<QLineEdit>(window, "leDisplayName")->setText("改名");
            Click(window, "btnOk");
        } else {
            Click(window, "btnCancel");
        }
    });
    QPointer<QObject> card = Card(1);
    Click(Card(1), "btnEdit");
    EXPECT_TRUE(ShowsSoon({"Max 旧版", "改名", "+"}));
    EXPECT_TRUE(PagesTest::WaitDeleted(card));
    EXPECT_EQ(fake.Calls("UpdateRenderEnv")[0].As<bs::UpdateRenderEnvReq>().render_env().display_name(), "改名");

    // Two cards precede it, so row 2 is the add tile. Card(2) would be null here, hence the direct
    // itemWidget lookup.
    Click(Cards()->itemWidget(Cards()->item(2)), "btnAdd");
    EXPECT_EQ(titles, (QStringList{"渲染环境（修改）|Max 常用", "渲染环境（新增）|"}));
}

TEST_F(RenderEnvPage, RebuildsOnLoginAndOnEveryNewList)
{
    Controller::Instance()->SetAppType(3);
    EXPECT_EQ(Shown(), (QStringList{"Blender 默认", "Blender 备用", "+"}));
    fake.Set("CreateRenderEnv", EnvReply<bs::CreateRenderEnvResp>(true, "", {4}));
    // The request can stay empty, because the list the page shows comes from the prepared reply.
    bs::CreateRenderEnvReq_RenderEnv env;
    QtConcurrent::run([env] { Session::Instance()->CreateRenderEnv(env); });
    EXPECT_TRUE(ShowsSoon({"Blender 备用", "+"})) << "the signal from a pool thread arrives queued";
    emit Controller::Instance()->SglLoginSucceed();
    // The signal is emitted in the page's own thread, so no wait is needed. An exact match also
    // shows that the rebuild did not append to the cards already there.
    EXPECT_EQ(Shown(), (QStringList{"Blender 备用", "+"}));
}

} // namespace
