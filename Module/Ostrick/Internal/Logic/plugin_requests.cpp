/*
 * Turns one JSON request body into the bytes of its reply. answer() parses the body and picks a
 * helper by the number in cmd; the helpers read the session and the settings and build an object
 * whose ok field tells whether the request was served. Work for the rest of the client leaves
 * through the manager's signals. Nothing but the counter of refused folders is kept between
 * requests. The rule behind command 3 is a PluginManager method, defined at the end.
 */
#include "Logic/plugin_requests.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <glog/logging.h>

#include <Utils/LogRepeats.h>
#include <Utils/Logs.h>

#include "Logic/plugin_manager.h"
#include "Logic/settings.h"
#include "Logic/transmit/handover.h"
#include "Session/sessionRe.h"

namespace pluginRequests {

namespace {

QString decoded(const QJsonObject& request, const QString& key)
{
    // Text fields arrive as Base64 over UTF-8: "c2NlbmU=" gives "scene". A missing or non-string
    // field gives an empty string.
    return QString::fromUtf8(QByteArray::fromBase64(request.value(key).toString().toUtf8()));
}

QJsonObject userState()
{
    const int userId = SessionRe::instance()->userId();
    return {{"ok", true}, {"is_login", userId != -1}, {"user_id", userId}};
}

// Any process of this user can send this: the folder's files are uploaded to
// the signed-in account and the folder is removed afterwards, so only a
// folder of this user's inside the cache or the system temporary folder is
// taken, links resolved.
QJsonObject newTask(const QJsonObject& request, PluginManager* manager)
{
    // max_name wins whenever the key is present, even with an empty value. Likewise app_type falls
    // back to "max" only when the key is absent.
    const QString scene = decoded(request, request.contains("max_name") ? "max_name" : "scene_name");
    const QString appType = request.contains("app_type") ? decoded(request, "app_type") : QString("max");
    const QString tempDir = decoded(request, "temp_dir");
    const auto folder = transmit::acceptHandedOverFolder(tempDir);
    if (!folder) {
        // A local process can send this as often as it likes: a prefix of
        // the path, and the same refusal again only counted.
        static Logs::Repeats* refusals = new Logs::Repeats;
        refusals->Log(google::GLOG_WARNING, "命令2(提交任务)拒绝了文件夹: " + Logs::Excerpt(tempDir.toUtf8(), 256) +
                                                " " + folder.error().toStdString());
        return {{"ok", false}, {"error", "Not valid temp_dir: " + folder.error() + ".  path: " + tempDir}};
    }
    // The signal carries the path the check returned, not the text of the request. The ok below
    // means that the task was handed on, not that it was uploaded.
    emit manager->sglNewTask(scene, *folder, decoded(request, "renderer_config"), appType, true);
    return {{"ok", true}};
}

QJsonObject toolbox(PluginManager* manager)
{
    QString reason;
    const bool show = manager->toolboxAllowed(&reason);
    // A refusal is still ok true: the request was served, and show and reason carry the verdict.
    return {{"ok", true}, {"show", show}, {"reason", reason}};
}

QJsonObject renderConfigs(const QJsonObject& request)
{
    // The default -1 falls outside 0 to 3, so a missing value, a string such as "2" or a fraction
    // such as 1.5 is refused below.
    const int appType = request.value("application_type").toInt(-1);
    if (appType < 0 || appType > 3)
        return {{"ok", false}, {"error", "Not valid application type"}};
    const QString name = request.value("application_version").toString();
    SessionRe* session = SessionRe::instance();
    const int softwareId = session->softwareIdByName().value(name, -1);
    if (softwareId == -1)
        return {{"ok", false}, {"error", "Not valid application name.  name: " + name}};
    const QMap<int, int> pluginTypes = session->pluginTypeByVersionId();
    QJsonArray configs;
    // Only cached configurations are searched. When none belongs to the software, the reply is ok
    // with an empty list.
    for (const SessionRe::RenderConfig& config : session->cachedRenderConfigs(appType)) {
        if (config.softwareId != softwareId)
            continue;
        QJsonArray renderers;
        QJsonArray plugins;
        for (const SessionRe::PluginVersion& version : config.plugins) {
            // Type 1 goes to "render" and type 2 to "other". A version missing from the map reads
            // as 0 and, like any other type, is left out.
            const int type = pluginTypes.value(version.id, 0);
            if (type == 1)
                renderers.append(version.name);
            else if (type == 2)
                plugins.append(version.name);
        }
        configs.append(
            QJsonObject{{"id", config.id}, {"name", config.name}, {"render", renderers}, {"other", plugins}});
    }
    return {{"ok", true}, {"configs", configs}};
}

QJsonObject nodeTypes()
{
    const QList<SessionRe::UsableNodeType> types = SessionRe::instance()->usableNodeTypes();
    if (types.isEmpty()) {
        LOG(ERROR) << "NodeType列表为空";
        return {{"ok", false}};
    }
    QJsonArray list;
    for (const SessionRe::UsableNodeType& type : types)
        list.append(QJsonObject{{"id", type.id}, {"title", type.title}, {"desc", type.desc}});
    return {{"ok", true}, {"node_type_list", list}};
}

} // namespace

Reply answer(const QByteArray& body, PluginManager* manager)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        LOG(WARNING) << "Json解析出错: " << error.errorString().toStdString();
        return {QJsonDocument(QJsonObject{{"ok", false}, {"error", error.errorString()}}).toJson()};
    }
    const QJsonObject request = document.object();
    QJsonObject reply;
    // A body that parses but is no object, such as [1], counts as command 0 and ends in the
    // default branch, as does a missing cmd.
    switch (document.isObject() ? request.value("cmd").toInt() : 0) {
    case 1:
        reply = userState();
        break;
    case 2:
        reply = newTask(request, manager);
        break;
    case 3:
        reply = toolbox(manager);
        break;
    case 4:
        reply = {{"ok", true}, {"code", SessionRe::instance()->userId() == -1 ? 1 : 0}};
        break;
    case 5:
        reply = renderConfigs(request);
        break;
    case 6:
        reply = nodeTypes();
        break;
    case 7:
        reply = {{"ok", true}, {"cache_dir", LocalSettings::instance()->cacheDir()}};
        break;
    case 100:
        emit manager->sglActivateWindow();
        // Plain text instead of JSON, but framed keeps its default, so serve() still adds the
        // length head.
        return {"ok"};
    default:
        return {"Bad Request", false};
    }
    return {QJsonDocument(reply).toJson()};
}

} // namespace pluginRequests

bool PluginManager::toolboxAllowed(QString* reason)
{
    SessionRe* session = SessionRe::instance();
    QString why;
    if (session->userId() == -1) {
        why = "请先登录Ostrick客户端";
    } else {
        const pb::BasicAsset asset = session->basicAsset();
        // Both conditions must hold to refuse: a balance of 49.9 at level 1 is refused, while 50
        // at level 0 or 10 at level 2 goes on to the settings switch.
        if (asset.balance() < 50.0 && asset.viplevel() < 2)
            why = "余额不足50且不是黄金会员, 无法开启工具箱";
        else if (LocalSettings::instance()->max3dFactoryClosed())
            why = "请先在Ostrick客户端上启用工具箱";
    }
    // Also written on success, when it clears the caller's text. A null pointer is allowed.
    if (reason)
        *reason = why;
    return why.isEmpty();
}
