/*
 * Supplies the steps the render environment tests repeat: signing in, pressing buttons, reading
 * back shown texts and building replies. Sign-in and replies draw on the same render
 * configuration, so an environment in a reply matches the one delivered at login.
 */
#include "RenderEnvTestKit.h"

#include <Utils/MessageBoxSink.h>

namespace RenderEnvTest {

void SignedIn::SetUp()
{
    ModuleTest::SetUp();
    LoginThroughForm(PagesTest::RenderConfigWithEnvs());
}

QStringList SignedIn::Errors() const
{
    QStringList shown;
    for (const auto& box : sink->Shown(MessageBoxSink::Kind::Error))
        shown << box.title + "|" + box.text;
    return shown;
}

void Click(QWidget* parent, const char* button)
{
    // Child has already recorded the failure when the button is missing; the null check just keeps
    // the test from crashing.
    if (auto* found = Child<QToolButton>(parent, button))
        found->click();
}

QStringList Texts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

QStringList Texts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

bs::FindRenderConfigResp_RenderEnv Env(int id)
{
    const auto config = PagesTest::RenderConfigWithEnvs();
    for (const auto& env : config.render_env_list())
        if (env.id() == id)
            return env;
    // An unknown id gives a default environment, with no failure.
    return {};
}

template <class Resp>
Resp EnvReply(bool ok, const std::string& msg, const QList<int>& envs)
{
    Resp reply;
    reply.mutable_basic()->set_ok(ok);
    reply.mutable_basic()->set_msg(msg);
    for (int id : envs)
        *reply.add_render_env_list() = Env(id);
    return reply;
}

// The template body is visible in this file alone, so a reply type without an instantiation here
// fails to link.
template bs::CreateRenderEnvResp EnvReply(bool, const std::string&, const QList<int>&);
template bs::UpdateRenderEnvResp EnvReply(bool, const std::string&, const QList<int>&);
template bs::DeleteRenderEnvResp EnvReply(bool, const std::string&, const QList<int>&);

} // namespace RenderEnvTest
