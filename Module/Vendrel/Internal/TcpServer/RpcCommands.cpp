/*
 * Carries out the commands of the local RPC server: members are read from the request map, the
 * session, analyzer or controller is asked, and a JSON reply is filled or an error text returned.
 * Commands that hand over a folder first pass it through HandedOverFolder and stop at its error.
 * The render configuration takes two steps: StartRenderConfig fills the query and the login state,
 * and FinishRenderConfig completes the same reply once the list of usable machines is there.
 */
#include "TcpServer/RpcCommands.h"

#include <QHash>
#include <QJsonArray>

#include <glog/logging.h>

#include <Utils/FileSystem.h>

#include "Analysis/Analyzer.h"
#include "Common/TaskFolders.h"
#include "Controller/Controller.h"
#include "Session/Session.h"

namespace LocalRpc {

namespace {

QString Utf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// Returns -1 when taskInfo.json can't be read. A readable file without the SceneInfo or ProjectId
// member gives 0, since a missing QVariant converts to 0.
int ProjectIdOf(const QString& folder)
{
    const auto file = FileSystem::ReadJsonFile(FileSystem::Join({folder, "taskInfo.json"}));
    if (!file) {
        LOG(ERROR) << "读取taskInfo.json失败 " << file.error().toStdString();
        return -1;
    }
    return file->toMap().value("SceneInfo").toMap().value("ProjectId").toInt();
}

// Searches the session's environments for the id and returns 0 when none has it.
int AppTypeOfProject(int projectId)
{
    for (const auto& env : Session::Instance()->GetRenderEnvList()) {
        if (env.id() == projectId)
            return env.app_type();
    }
    return 0;
}

QJsonArray UsableHardware(const bs::FindUsableNodeTypeListResp& usable)
{
    QJsonArray list;
    for (const auto& node : usable.node_type_list()) {
        list.append(QJsonObject{
            {"id", static_cast<int>(node.node_type())},
            {"desc", Utf8(node.title())},
            {"tip", Utf8(node.detail())},
            {"is_gpu", node.is_gpu()},
        });
    }
    return list;
}

QJsonArray ProjectList(int appType, const QString& version)
{
    const auto* session = Session::Instance();
    // The software of the wanted application is indexed by id first, so each environment below
    // finds its own with one lookup instead of a scan.
    QHash<qint64, bs::FindRenderConfigResp_Software> softwareById;
    for (const auto& software : session->GetSoftwareList()) {
        if (software.app_type() == appType)
            softwareById.insert(software.id(), software);
    }
    QJsonArray list;
    for (const auto& env : session->GetRenderEnvListByAppType(appType)) {
        // An id that isn't in the index yields a default-constructed record, so no separate test
        // for a missing software is made.
        const auto software = softwareById.value(env.app_id());
        // The version has to match as a whole string: "2023" does not select "2023.1".
        if (version != Utf8(software.app_ver()))
            continue;
        QJsonArray mainRender;
        QJsonArray pluginRender;
        // Each plugin's display name goes into one of two arrays, chosen by its isRender flag, in
        // the order of the environment's list.
        for (const int id : env.plugin_version_id_list()) {
            const auto plugin = session->GetPluginVersion(id);
            (plugin.isRender ? mainRender : pluginRender).append(plugin.displayName);
        }
        list.append(QJsonObject{
            {"project_name", Utf8(env.display_name())},
            {"project_id", static_cast<int>(env.id())},
            {"main_render", mainRender},
            {"plugin_render", pluginRender},
        });
    }
    return list;
}

// The folder "temp_dir" names, when it is an existing task folder of ours.
std::expected<QString, QString> HandedOverFolder(const QVariantMap& request)
{
    // The member is decoded before the check, and callers use the path the check returns, never
    // the raw request text.
    return TaskFolders::CheckOwnFolder(DecodeBase64Member(request, "temp_dir"), TaskFolders::Presence::Exists);
}

QJsonArray ProjectGroups()
{
    QJsonArray list;
    for (const auto& group : Session::Instance()->GetProjectGroupList())
        list.append(QJsonObject{{"id", static_cast<int>(group.id())}, {"name", Utf8(group.display_name())}});
    return list;
}

} // namespace

QString DecodeBase64Member(const QVariantMap& request, const QString& name)
{
    // A missing member gives an empty string. By default fromBase64 skips invalid characters
    // instead of failing, so bad input shows up as a wrong text and not as an error. "YWJj"
    // decodes to "abc".
    return QString::fromUtf8(QByteArray::fromBase64(request.value(name).toString().toUtf8()));
}

void ReadUserState(QJsonObject& reply)
{
    // The id -1 stands for nobody logged in. It is still put into the reply, beside is_login as
    // false.
    const int userId = Session::Instance()->GetUserId();
    reply.insert("is_login", userId != -1);
    reply.insert("user_id", userId);
}

// Success means that the folder was accepted and the upload announced by signal; it says nothing
// about how the upload ends.
std::expected<void, QString> SubmitTaskFolder(const QVariantMap& request)
{
    const auto folder = HandedOverFolder(request);
    if (!folder)
        return std::unexpected(folder.error());
    const int projectId = ProjectIdOf(*folder);
    // An unreadable taskInfo.json skips the lookup and gives application type 0, the same value as
    // an unknown project. Neither stops the upload from being announced.
    const int appType = projectId < 0 ? 0 : AppTypeOfProject(projectId);
    emit Controller::Instance()->SglUploadNewTask(static_cast<pb::AppType>(appType), *folder, "");
    return {};
}

std::expected<void, QString> DeliverAnalysisResult(const QVariantMap& request)
{
    const auto folder = HandedOverFolder(request);
    if (!folder)
        return std::unexpected(folder.error());
    // The token is taken as plain text, unlike the folder, which arrives in Base64.
    Analyzer::Instance()->DeliverResult(request.value("token").toString(), *folder);
    return {};
}

QJsonObject Redacted(const QJsonObject& object)
{
    // QJsonObject shares its data until it is written to, so the changes below stay in the copy
    // and the caller's object keeps its tokens.
    QJsonObject copy = object;
    for (auto it = copy.begin(); it != copy.end(); ++it) {
        // The key is tested before the kind of value, so a token that is itself an object is
        // masked as a whole. Other objects are handled by recursion, as in {"data": {"token":
        // "x"}}, which becomes {"data": {"token": "***"}}.
        if (it.key() == QLatin1String("token"))
            it.value() = QStringLiteral("***");
        else if (it.value().isObject())
            it.value() = Redacted(it.value().toObject());
    }
    return copy;
}

void ReadAnalysisToken(QJsonObject& reply)
{
    reply.insert("status", true);
    reply.insert("message", "get token success");
    reply.insert("data", QJsonObject{{"token", Analyzer::Instance()->GetToken()}});
}

// The caller has to look at loggedIn before going on: without a login the application type and
// version are not filled in, and the reply already holds its final state and message.
RenderConfigQuery StartRenderConfig(const QVariantMap& request, QJsonObject& reply)
{
    RenderConfigQuery query;
    query.loggedIn = Session::Instance()->GetUserId() != -1;
    reply.insert("state", query.loggedIn);
    reply.insert("message", "ok");
    if (!query.loggedIn) {
        // Inserting an existing key replaces its value, so this overwrites the "ok" set above.
        reply.insert("message", QString::fromUtf8("客户端未登录"));
        return query;
    }
    query.appType = request.value("application_type").toInt();
    query.version = DecodeBase64Member(request, "application_version");
    return query;
}

// Expects the query and reply that StartRenderConfig produced for a logged-in user; state and
// message are already set and stand as they are on success.
void FinishRenderConfig(const RenderConfigQuery& query, const bs::FindUsableNodeTypeListResp& usable,
                        QJsonObject& reply)
{
    // A failed machine query turns the state to false, replaces the message with the service's
    // text behind a prefix, and adds no data member.
    if (!usable.basic().ok()) {
        reply.insert("state", false);
        reply.insert("message", QString::fromUtf8("获取可用机器列表失败，") + Utf8(usable.basic().msg()));
        return;
    }
    reply.insert("data", QJsonObject{
                             {"project_list", ProjectList(query.appType, query.version)},
                             {"project_group_list", ProjectGroups()},
                             {"usable_hardware_list", UsableHardware(usable)},
                         });
}

} // namespace LocalRpc
