// The render environment editor: the cascade of its lists, the add, replace
// and remove rules, the create and update requests it sends to the fake, its
// checks and failures, and modify mode.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>

#include "Controller/Controller.h"
#include "RenderEnvTestKit.h"
#include "Session/Session.h"
#include "TaskEditor/WgtVendrelRenderEnvEditor.h"

namespace {

using namespace RenderEnvTest;
using Editor = WgtVendrelRenderEnvEditor;

// Helpers that work the editor through its widgets by object name, as a user would, and then wait
// for what a save leads to.
class RenderEnvEditor : public SignedIn {
protected:
    QComboBox* Box(Editor& editor, const char* name) { return Child<QComboBox>(&editor, name); }
    QListWidget* List(Editor& editor, const char* name) { return Child<QListWidget>(&editor, name); }
    // Makes `text` the current row of `list` and presses `button`.
    void Move(Editor& editor, const char* list, const QString& text, const char* button)
    {
        // Exactly one row must carry the text, or the move would be ambiguous. ASSERT_EQ leaves
        // only this helper, not the calling test, so a failed move shows up again in the caller's
        // later checks.
        const auto found = List(editor, list)->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        List(editor, list)->setCurrentItem(found[0]);
        Click(&editor, button);
    }
    // Waits for the editor's save to come back.
    bool Saved(const Editor& editor, const char* method, std::size_t calls)
    {
        // Waits in two steps: the request reaches the fake, then the editor either accepts or
        // shows an error. An error left over from before would end the second step at once, so
        // tests clear the sink first or count the errors themselves. `calls` is the total since
        // the last ClearCalls.
        return fake.WaitForCalls(method, calls, std::chrono::seconds(30)) &&
               VendrelTest::WaitFor([&] { return editor.result() == QDialog::Accepted || !Errors().isEmpty(); });
    }
};

// A type given to the constructor wins over the module's, which wins over the first in the list:
// with the module at 3, an argument of -1 selects 3 and an argument of 0 selects 0.
TEST_F(RenderEnvEditor, CreateModeCascadesFromTheAppType)
{
    Controller::Instance()->SetAppType(-1);
    Editor all(nullptr, -1);
    EXPECT_EQ(Child<QLabel>(&all, "labTitle")->text(), "渲染环境（新增）");
    EXPECT_EQ(Texts(Box(all, "cbAppType")), PagesTest::AppTypeNames());
    EXPECT_EQ(Box(all, "cbAppType")->currentIndex(), 0) << "all types shown: the first type";

    Controller::Instance()->SetAppType(3);
    Editor editor(nullptr, -1);
    EXPECT_EQ(Box(editor, "cbAppType")->currentData().toInt(), 3) << "the module's type";
    Editor given(nullptr, 0);
    // From here on the lists cascade: the type fills the software versions, the version fills the
    // renderers and plug-ins, and each of those fills its source list.
    EXPECT_EQ(Texts(Box(given, "cbAppVer")), (QStringList{"3ds Max 2024", "3ds Max 2023"}));
    EXPECT_EQ(Texts(Box(given, "cbRender")), (QStringList{"V-Ray", "Corona"}));
    EXPECT_EQ(Texts(Box(given, "cbPlugin")), (QStringList{"Forest Pack"}));
    EXPECT_EQ(Texts(List(given, "lwRenderSrc")), (QStringList{"V-Ray 6.1", "V-Ray 6.2"}));
    EXPECT_EQ(Texts(List(given, "lwPluginSrc")), (QStringList{"Forest 8", "Forest 9"}));

    // A new software version refills the lists and empties both choices.
    Move(given, "lwRenderSrc", "V-Ray 6.1", "btnRenderAdd");
    Box(given, "cbAppVer")->setCurrentIndex(1);
    EXPECT_EQ(Texts(Box(given, "cbRender")), (QStringList{"Arnold"}));
    EXPECT_TRUE(Texts(Box(given, "cbPlugin")).isEmpty());
    EXPECT_TRUE(Texts(List(given, "lwRenderDst")).isEmpty());
    // Adds a renderer again, so that the empty list expected after the type change is not just
    // left from the step before.
    Move(given, "lwRenderSrc", "Arnold 5", "btnRenderAdd");
    Box(given, "cbAppType")->setCurrentIndex(1);
    EXPECT_TRUE(Texts(Box(given, "cbAppVer")).isEmpty()) << "Cinema 4D has no software";
    EXPECT_TRUE(Texts(List(given, "lwRenderDst")).isEmpty());
}

// One editor goes through all the steps, so each expectation builds on the lists the step before
// it left.
TEST_F(RenderEnvEditor, AddReplaceAndRemoveRules)
{
    Editor editor(nullptr, 0);
    Move(editor, "lwRenderSrc", "V-Ray 6.1", "btnRenderAdd");
    EXPECT_EQ(Texts(List(editor, "lwRenderDst")), (QStringList{"V-Ray 6.1"}));
    EXPECT_EQ(Texts(List(editor, "lwRenderSrc")), (QStringList{"V-Ray 6.2"}));
    // A second version of the same renderer replaces the first.
    Move(editor, "lwRenderSrc", "V-Ray 6.2", "btnRenderAdd");
    EXPECT_EQ(Texts(List(editor, "lwRenderDst")), (QStringList{"V-Ray 6.2"}));
    EXPECT_EQ(Texts(List(editor, "lwRenderSrc")), (QStringList{"V-Ray 6.1"}));
    // Versions of different renderers stay side by side.
    Box(editor, "cbRender")->setCurrentIndex(1);
    Move(editor, "lwRenderSrc", "Corona 10", "btnRenderAdd");
    EXPECT_EQ(Texts(List(editor, "lwRenderDst")), (QStringList{"V-Ray 6.2", "Corona 10"}));
    // Removing a version of a renderer not shown puts it in no list...
    Move(editor, "lwRenderDst", "V-Ray 6.2", "btnRenderRem");
    EXPECT_EQ(Texts(List(editor, "lwRenderDst")), (QStringList{"Corona 10"}));
    EXPECT_TRUE(Texts(List(editor, "lwRenderSrc")).isEmpty());
    // ...until its renderer is selected again.
    Box(editor, "cbRender")->setCurrentIndex(0);
    // Both versions are back, in the same order as at the start and not in the order they were
    // removed.
    EXPECT_EQ(Texts(List(editor, "lwRenderSrc")), (QStringList{"V-Ray 6.1", "V-Ray 6.2"}));
    // Removing one of the renderer shown puts it back.
    Box(editor, "cbRender")->setCurrentIndex(1);
    // Corona's source list was empty while its only version was chosen, so the row seen next can
    // only come from this removal.
    Move(editor, "lwRenderDst", "Corona 10", "btnRenderRem");
    EXPECT_EQ(Texts(List(editor, "lwRenderSrc")), (QStringList{"Corona 10"}));
    // Without a current row nothing moves.
    List(editor, "lwRenderSrc")->setCurrentRow(-1);
    // The source list has rows but none current, and the target list has no rows at all, so both
    // buttons have nothing to act on.
    Click(&editor, "btnRenderAdd");
    Click(&editor, "btnRenderRem");
    EXPECT_EQ(Texts(List(editor, "lwRenderSrc")), (QStringList{"Corona 10"}));
    EXPECT_TRUE(Texts(List(editor, "lwRenderDst")).isEmpty());
    // Plug-ins follow the same rules.
    Move(editor, "lwPluginSrc", "Forest 8", "btnPluginAdd");
    // Forest 9 pushes out Forest 8, which goes back to the source list. Removing Forest 9 then
    // shows both there.
    Move(editor, "lwPluginSrc", "Forest 9", "btnPluginAdd");
    EXPECT_EQ(Texts(List(editor, "lwPluginDst")), (QStringList{"Forest 9"}));
    Move(editor, "lwPluginDst", "Forest 9", "btnPluginRem");
    EXPECT_EQ(Texts(List(editor, "lwPluginSrc")), (QStringList{"Forest 8", "Forest 9"}));
}

// The first row lacks both name and renderer and reports the name, so that check comes first. The
// second has a name and a plug-in, but a plug-in does not make up for the missing renderer.
TEST_F(RenderEnvEditor, ChecksComeBeforeAnyRequest)
{
    struct Case {
        const char* name;
        bool renderer;
        bool plugin;
        const char* error; // null: sent
    };
    // The third row shows that two spaces count as a name and are sent as they are, without
    // trimming.
    const Case cases[] = {
        {"", false, false, "错误|请输入配置名称"},
        {"x", false, true, "错误|请选择渲染器"},
        {"  ", true, false, nullptr},
    };
    // The fake refuses, so the row that is sent ends in an error box, which is enough for Saved to
    // return.
    fake.Set("CreateRenderEnv", EnvReply<bs::CreateRenderEnvResp>(false, "拒绝"));
    for (const Case& c : cases) {
        sink->Clear();
        // Makes the call counts below belong to this row alone.
        fake.ClearCalls();
        Editor editor(nullptr, 0);
        Child<QLineEdit>(&editor, "leDisplayName")->setText(c.name);
        if (c.renderer)
            Move(editor, "lwRenderSrc", "V-Ray 6.1", "btnRenderAdd");
        if (c.plugin)
            Move(editor, "lwPluginSrc", "Forest 8", "btnPluginAdd");
        Click(&editor, "btnOk");
        if (c.error) {
            EXPECT_EQ(Errors(), QStringList{c.error});
            EXPECT_EQ(fake.CallCount("CreateRenderEnv"), 0u);
        } else {
            ASSERT_TRUE(Saved(editor, "CreateRenderEnv", 1));
            EXPECT_EQ(fake.Calls("CreateRenderEnv")[0].As<bs::CreateRenderEnvReq>().render_env().display_name(), "  ");
        }
    }
}

// Fills every field, saves, then compares the request sent, the session's list and the module's
// app type.
TEST_F(RenderEnvEditor, CreateSendsTheFormAndTheSessionTakesTheNewList)
{
    struct Case {
        int moduleType;
        int afterwards;
    };
    // With the module showing all types, -1, the type stays as it is. With 3 it moves to 0, the
    // type of the environment just created, so that the new entry belongs to what is shown.
    for (const Case c : {Case{-1, -1}, Case{3, 0}}) {
        fake.ClearCalls();
        Controller::Instance()->SetAppType(c.moduleType);
        fake.Set("CreateRenderEnv", EnvReply<bs::CreateRenderEnvResp>(true, "", {2, 1}));
        // The spy has to exist before the click, or a signal sent during the save would be missed.
        QSignalSpy changed(Controller::Instance(), &Controller::SglRenderEnvChanged);
        Editor editor(nullptr, 0);
        Child<QLineEdit>(&editor, "leDisplayName")->setText("新环境");
        // The plug-in is added before the renderers on purpose: the request must still list the
        // renderers first.
        Move(editor, "lwPluginSrc", "Forest 9", "btnPluginAdd");
        Move(editor, "lwRenderSrc", "V-Ray 6.2", "btnRenderAdd");
        Box(editor, "cbRender")->setCurrentIndex(1);
        Move(editor, "lwRenderSrc", "Corona 10", "btnRenderAdd");
        Child<QLineEdit>(&editor, "leOutputDir")->setText("/results/新");
        Child<QCheckBox>(&editor, "cbIsDefault")->setChecked(true);
        Click(&editor, "btnOk");
        ASSERT_TRUE(Saved(editor, "CreateRenderEnv", 1));
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        const auto sent = fake.Calls("CreateRenderEnv")[0].As<bs::CreateRenderEnvReq>().render_env();
        EXPECT_EQ(sent.display_name(), "新环境");
        EXPECT_EQ(sent.app_type(), 0);
        EXPECT_EQ(sent.app_id(), 11);
        EXPECT_TRUE(sent.is_default());
        // 1002 is V-Ray 6.2, 1011 is Corona 10 and 1022 is Forest 9, although Forest 9 was chosen
        // first.
        EXPECT_EQ(QList<int>(sent.plugin_version_id_list().begin(), sent.plugin_version_id_list().end()),
                  (QList<int>{1002, 1011, 1022}))
            << "renderers first, in list order";
        EXPECT_EQ(sent.render_output_dir(), "/results/新");
        EXPECT_EQ(changed.count(), 1);
        // The session takes the reply's list as it came, with 2 before 1, in place of its old one.
        // The size is asserted because the next line reads the first element.
        ASSERT_EQ(Session::Instance()->GetRenderEnvList().size(), 2);
        EXPECT_EQ(Session::Instance()->GetRenderEnvList()[0].id(), 2);
        EXPECT_EQ(Controller::Instance()->GetAppType(), c.afterwards);
    }
}

// Runs the same refusal through create and update. Both must leave the editor open with its input,
// ready for another try.
TEST_F(RenderEnvEditor, AFailedSaveKeepsEveryInputAndOkSendsAgain)
{
    struct Case {
        const bs::FindRenderConfigResp_RenderEnv* env;
        const char* method;
        const char* title;
    };
    // The editor gets a pointer to this record, so it is declared outside the loop and outlives
    // each editor.
    const auto existing = Env(1);
    for (const Case& c : {Case{nullptr, "CreateRenderEnv", "新增渲染环境失败"},
                          Case{&existing, "UpdateRenderEnv", "修改渲染环境失败"}}) {
        sink->Clear();
        fake.ClearCalls();
        fake.Set("CreateRenderEnv", EnvReply<bs::CreateRenderEnvResp>(false, "名称重复"));
        fake.Set("UpdateRenderEnv", EnvReply<bs::UpdateRenderEnvResp>(false, "名称重复"));
        Editor editor(c.env, 0);
        Child<QLineEdit>(&editor, "leDisplayName")->setText("重名");
        // The existing record already has V-Ray 6.1, so after this step both cases expect the same
        // target list.
        if (!c.env)
            Move(editor, "lwRenderSrc", "V-Ray 6.1", "btnRenderAdd");
        Click(&editor, "btnOk");
        ASSERT_TRUE(Saved(editor, c.method, 1));
        EXPECT_EQ(Errors(), QStringList{QString(c.title) + "|名称重复"});
        EXPECT_NE(editor.result(), QDialog::Accepted);
        EXPECT_EQ(Child<QLineEdit>(&editor, "leDisplayName")->text(), "重名");
        EXPECT_EQ(Texts(List(editor, "lwRenderDst")), QStringList{"V-Ray 6.1"});
        Click(&editor, "btnOk");
        EXPECT_TRUE(fake.WaitForCalls(c.method, 2, std::chrono::seconds(30)));
        // The first error is still in the sink, so the second refusal is waited for as a count of
        // 2. Saved would return on the old one.
        EXPECT_TRUE(VendrelTest::WaitFor([this] { return Errors().size() == 2; }));
    }
}

// Loads record 1 and saves it without a change, so the request must carry the same software and
// versions back, under the record's id.
TEST_F(RenderEnvEditor, ModifyModeLoadsTheRecordAndUpdatesUnderItsId)
{
    fake.Set("UpdateRenderEnv", EnvReply<bs::UpdateRenderEnvResp>(true, "", {1}));
    const auto env = Env(1);
    Editor editor(&env, 3);
    EXPECT_EQ(Child<QLabel>(&editor, "labTitle")->text(), "渲染环境（修改）");
    EXPECT_EQ(Child<QLineEdit>(&editor, "leDisplayName")->text(), "Max 常用");
    EXPECT_EQ(Box(editor, "cbAppType")->currentData().toInt(), 0) << "the record's type, not the argument";
    EXPECT_EQ(Box(editor, "cbAppVer")->currentText(), "3ds Max 2024");
    EXPECT_EQ(Texts(List(editor, "lwRenderDst")), QStringList{"V-Ray 6.1"});
    EXPECT_EQ(Texts(List(editor, "lwPluginDst")), QStringList{"Forest 8"});
    // Versions already chosen are missing from the source lists, which hold just the rest.
    EXPECT_EQ(Texts(List(editor, "lwRenderSrc")), QStringList{"V-Ray 6.2"});
    EXPECT_EQ(Texts(List(editor, "lwPluginSrc")), QStringList{"Forest 9"});
    Click(&editor, "btnOk");
    ASSERT_TRUE(Saved(editor, "UpdateRenderEnv", 1));
    const auto sent = fake.Calls("UpdateRenderEnv")[0].As<bs::UpdateRenderEnvReq>();
    EXPECT_EQ(sent.id(), 1);
    EXPECT_EQ(sent.render_env().app_id(), 11);
    // 1001 is V-Ray 6.1 and 1021 is Forest 8, the two versions loaded above.
    EXPECT_EQ(QList<int>(sent.render_env().plugin_version_id_list().begin(),
                         sent.render_env().plugin_version_id_list().end()),
              (QList<int>{1001, 1021}));
}

// A record may name software or versions that the lists do not know. Loading it must neither fail
// nor lose ids.
TEST_F(RenderEnvEditor, ModifyModeWithUnknownSoftwareAndVersion)
{
    auto env = Env(2);
    // No software has the id 99, so the combo box finds no match and stays on its first row.
    env.set_app_id(99);
    env.add_plugin_version_id_list(9999);
    Editor editor(&env, -1);
    EXPECT_EQ(Box(editor, "cbAppVer")->currentText(), "3ds Max 2024") << "the type's first software stays";
    EXPECT_EQ(Texts(List(editor, "lwRenderDst")), QStringList{"Arnold 5"});
    EXPECT_EQ(Texts(List(editor, "lwPluginDst")), QStringList{""}) << "an unknown version has no name";
    // The nameless row still carries its id: Arnold 5 comes first as a renderer, then 9999 from
    // the plug-in list, so saving would not drop the unknown version.
    EXPECT_EQ(editor.Request().plugin_version_id_list_size(), 2);
    EXPECT_EQ(editor.Request().plugin_version_id_list(1), 9999);
}

// The refusal would raise an error box if the editor were still there, as the failed save test
// shows. Here it must pass without one.
TEST_F(RenderEnvEditor, AReplyAfterTheEditorIsGoneIsDropped)
{
    fake.Set("CreateRenderEnv", FakeVendrel::Reply::Of(EnvReply<bs::CreateRenderEnvResp>(false, "迟到")).Held("late"));
    {
        // The inner block ends the editor's life while its request is still unanswered.
        Editor editor(nullptr, 0);
        Child<QLineEdit>(&editor, "leDisplayName")->setText("x");
        Move(editor, "lwRenderSrc", "V-Ray 6.1", "btnRenderAdd");
        Click(&editor, "btnOk");
    }
    // The reply comes only after the editor is gone; its wait box goes once
    // it has been dealt with.
    ASSERT_TRUE(VendrelTest::WaitFor([this] { return fake.HeldCount("late") == 1; }));
    // Released only once the fake is known to hold the reply, since the request may reach it after
    // the editor is gone.
    fake.Release("late");
    ASSERT_TRUE(fake.WaitForReplies("CreateRenderEnv", 1, std::chrono::seconds(30)));
    // Checking for errors before the wait box is gone would prove nothing, as the reply might not
    // have been handled yet.
    ASSERT_TRUE(VendrelTest::WaitBoxesGone());
    EXPECT_TRUE(Errors().isEmpty());
}

} // namespace
