/*
 * Holds the service's methods in one constant table, built on first use, and looks them up by name
 * or by HTTP path. Both lookups scan the table from the front and return a pointer into it, so
 * callers neither own nor free the result.
 */
#include "Protocol/method_table.h"

namespace protocol {

namespace {

// Derives both message types from the name: "CancelTask" gives "pb.CancelTaskRequest" and
// "pb.CancelTaskResponse". The HTTP path is passed in, which lets an empty one mark a method
// without that form.
Method make(const char* name, const char* httpPath)
{
    const std::string type = std::string("pb.") + name;
    return Method{name, httpPath, type + "Request", type + "Response"};
}

} // namespace

const std::vector<Method>& methods()
{
    // The vector is const and lives until the program exits, so pointers to its elements stay
    // valid.
    static const std::vector<Method> table = {
        make("Echo", ""),
        make("Login", "login"),
        make("SyncAssets", "sync_assets"),
        make("GetOperationalMessage", "get_operational_message"),
        make("FindTaskUploadConfig", "find_task_upload_config"),
        make("NotifyTaskUploadCompleted", "notify_task_upload_completed"),
        make("FindPlatformRenderSoftware", "find_platform_render_software"),
        make("FindPlatformRenderPlugin", "find_platform_render_plugin"),
        make("CreateRenderConfig", "create_render_config"),
        make("FindRenderConfigList", "find_render_config_list"),
        make("ModifyRenderConfig", "modify_render_config"),
        make("DeleteRenderConfig", "delete_render_config"),
        make("FindTaskPreviewURL", "find_task_preview_url"),
        make("CancelTask", "cancel_task"),
        make("StopTask", ""),
        make("DeleteTask", "delete_task"),
        make("SendResultURLToMail", "send_result_url_to_mail"),
        make("FindLuckySpinRemaining", "find_lucky_spin_remaining"),
        make("LuckySpinLottery", "lucky_spin_lottery"),
        make("GetResultPackageURL", ""),
        make("GetSourcePackageURL", ""),
        make("FindUsableNodeType", "find_usable_node_type"),
        make("FindTaskCloneParam", "find_task_clone_param"),
        make("UserCloneTask", "user_clone_task"),
    };
    return table;
}

const Method* findMethod(std::string_view name)
{
    // The comparison is exact and case-sensitive: "Login" is found, "login" is not.
    for (const Method& method : methods())
        if (method.name == name)
            return &method;
    return nullptr;
}

const Method* findMethodByHttpPath(std::string_view path)
{
    // Without this check an empty path would match Echo, the first entry whose own path is empty.
    if (path.empty())
        return nullptr;
    // Paths are stored without a leading slash, so "/login" finds nothing.
    for (const Method& method : methods())
        if (method.httpPath == path)
            return &method;
    return nullptr;
}

} // namespace protocol
