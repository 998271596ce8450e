// Session: the render configuration cache and the description lookups.
#include "Session/Session.h"
#include "Session/SessionData.h"

namespace {

// Looks up with find, since operator[] would insert an entry for every unknown id and does not
// work on a const map. An unknown id gives a default-built value, not an error. It needs iterators
// with `second`, so it suits the std::map tables but not the QMap of type names. Callers hold the
// mutex, and the result is a copy that stays valid after they release it.
template <class Map>
typename Map::mapped_type FindOrDefault(const Map& map, int key)
{
    const auto it = map.find(key);
    return it == map.end() ? typename Map::mapped_type() : it->second;
}

} // namespace

// Rebuilds the cache from one reply under a single lock, so no reader sees the new software list
// beside the old plugin tables.
void Session::FillRenderConfig(const bs::FindRenderConfigResp& reply)
{
    std::lock_guard lock(data->mutex);
    // Names of earlier replies stay until a later one names the type again.
    for (const auto& type : reply.software_type_list())
        data->appTypeNames[type.app_type()] = ServiceText(type.display_name());

    data->softwareList.clear();
    for (const auto& software : reply.software_list())
        data->softwareList.append(software);

    // The id tables are emptied first, otherwise entries the service has dropped would still be
    // found by id.
    data->softwareMap.clear();
    data->pluginMap.clear();
    data->pluginVersionMap.clear();
    // Flattens the tree into three tables keyed by id. Software 3 with plugin 7 and version 21
    // gives softwareMap[3], pluginMap[7] and pluginVersionMap[21], the last holding 7 as its
    // plugin id. If an id occurs twice, the later entry wins.
    for (const auto& software : data->softwareList) {
        data->softwareMap[software.id()] = software;
        for (const auto& plugin : software.plugin_list()) {
            data->pluginMap[plugin.id()] = plugin;
            for (const auto& version : plugin.version_list())
                data->pluginVersionMap[version.id()] =
                    PluginVersion{plugin.id(), plugin.is_render(), ServiceText(version.display_name())};
        }
    }

    data->renderEnvList.clear();
    for (const auto& env : reply.render_env_list())
        data->renderEnvList.append(env);

    data->projectGroupList.clear();
    for (const auto& group : reply.project_group_list())
        data->projectGroupList.append(group);
}

// An unknown type gives an empty string, since QMap::value does not insert.
QString Session::GetAppTypeName(int appType) const
{
    std::lock_guard lock(data->mutex);
    return data->appTypeNames.value(appType);
}

// The returned list shares its storage with the cache until one side changes. A later
// FillRenderConfig then detaches, so the caller's list stays as it was.
QList<bs::FindRenderConfigResp_Software> Session::GetSoftwareList() const
{
    std::lock_guard lock(data->mutex);
    return data->softwareList;
}

QList<bs::FindRenderConfigResp_Software> Session::GetSoftwareListCopy(int) const
{
    // Every software of every type: the caller keeps the ones it wants.
    std::lock_guard lock(data->mutex);
    // Built element by element, so the result has storage of its own from the start instead of
    // sharing the cache's.
    QList<bs::FindRenderConfigResp_Software> copy;
    for (const auto& software : data->softwareList)
        copy.append(software);
    return copy;
}

bs::FindRenderConfigResp_Software Session::GetSoftware(int id) const
{
    std::lock_guard lock(data->mutex);
    return FindOrDefault(data->softwareMap, id);
}

bs::FindRenderConfigResp_Software_Plugin Session::GetPlugin(int id) const
{
    std::lock_guard lock(data->mutex);
    return FindOrDefault(data->pluginMap, id);
}

Session::PluginVersion Session::GetPluginVersion(int id) const
{
    std::lock_guard lock(data->mutex);
    return FindOrDefault(data->pluginVersionMap, id);
}

QList<bs::FindRenderConfigResp_RenderEnv> Session::GetRenderEnvList() const
{
    std::lock_guard lock(data->mutex);
    return data->renderEnvList;
}

// Selects and orders in one pass. With B, A, D, C in the cache and A and C marked as default, the
// result is C, A, B, D: defaults in reverse order of arrival, the others in their original order.
QList<bs::FindRenderConfigResp_RenderEnv> Session::GetRenderEnvListByAppType(int appType) const
{
    std::lock_guard lock(data->mutex);
    QList<bs::FindRenderConfigResp_RenderEnv> result;
    for (const auto& env : data->renderEnvList) {
        if (env.app_type() != appType)
            continue;
        // Default environments first; each new default goes in front.
        if (env.is_default())
            result.prepend(env);
        else
            result.append(env);
    }
    return result;
}

// Not const, because an empty cache is filled here. The caller therefore always gets at least one
// group. The group with id 0 stays in the cache until the next FillRenderConfig clears the list.
QList<bs::FindRenderConfigResp_ProjectGroup> Session::GetProjectGroupList()
{
    std::lock_guard lock(data->mutex);
    if (data->projectGroupList.isEmpty()) {
        bs::FindRenderConfigResp_ProjectGroup group;
        group.set_id(0);
        group.set_display_name("默认");
        data->projectGroupList.append(group);
    }
    return data->projectGroupList;
}

// The status tables come from the asset sync, not from the render configuration. Until a pass has
// delivered task data, every status gives a default-built description.
bs::SyncAssetResp_TaskAsset_TaskStatusDesc Session::GetTaskStatusDesc(int status) const
{
    std::lock_guard lock(data->mutex);
    return FindOrDefault(data->taskStatusDescMap, status);
}

bs::SyncAssetResp_TaskAsset_SyncDownloadStatusDesc Session::GetSyncDownloadStatusDesc(int status) const
{
    std::lock_guard lock(data->mutex);
    return FindOrDefault(data->syncDownloadStatusDescMap, status);
}

// Converts just the text while the lock is held, which spares the copy of the whole description
// that FindOrDefault would make.
QString Session::GetNodeTypeDesc(int nodeType) const
{
    std::lock_guard lock(data->mutex);
    const auto it = data->nodeTypeDescMap.find(nodeType);
    return it == data->nodeTypeDescMap.end() ? QString() : ServiceText(it->second.desc());
}

QString Session::GetRenderTypeDesc(int renderType) const
{
    std::lock_guard lock(data->mutex);
    const auto it = data->renderTypeDescMap.find(renderType);
    return it == data->renderTypeDescMap.end() ? QString() : ServiceText(it->second.desc());
}

// Gives -1 before the first sign-in data has come, and again once the sync loop has gone offline
// or been stopped.
int Session::GetUserId() const
{
    std::lock_guard lock(data->mutex);
    return data->userId;
}

// Going offline resets the user id but leaves this record, so a filled value does not prove that
// the user is still signed in.
std::optional<bs::SyncAssetResp_BasicAsset_UserInfo> Session::GetUser() const
{
    std::lock_guard lock(data->mutex);
    return data->user;
}
