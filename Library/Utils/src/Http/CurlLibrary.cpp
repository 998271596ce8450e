#include "Http/CurlLibrary.h"

#include <dlfcn.h>

namespace Net::Curl {
namespace {

// The soname the headers were built against: the ABI this code speaks.
constexpr char kLibrary[] = "libcurl.so.4";

struct Loaded {
    Api api{};
    bool ok = false;
    QString error;
};

template <typename Function>
bool Resolve(void* handle, const char* name, Function& function, QString& error)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function && error.isEmpty())
        error = QString("libcurl 缺少函数 %1").arg(QString::fromLatin1(name));
    return function != nullptr;
}

Loaded Load()
{
    Loaded loaded;
    // Local: its symbols stay out of the look-ups of everything loaded later.
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        loaded.error = QString("无法加载 %1: %2").arg(QString::fromLatin1(kLibrary), QString::fromLocal8Bit(dlerror()));
        return loaded;
    }
    using GlobalInit = CURLcode (*)(long);
    GlobalInit globalInit = nullptr;
    Api& api = loaded.api;
    QString& error = loaded.error;
    const bool all = Resolve(handle, "curl_global_init", globalInit, error) &
                     Resolve(handle, "curl_easy_init", api.easyInit, error) &
                     Resolve(handle, "curl_easy_cleanup", api.easyCleanup, error) &
                     Resolve(handle, "curl_easy_reset", api.easyReset, error) &
                     Resolve(handle, "curl_easy_setopt", api.easySetopt, error) &
                     Resolve(handle, "curl_easy_getinfo", api.easyGetinfo, error) &
                     Resolve(handle, "curl_easy_perform", api.easyPerform, error) &
                     Resolve(handle, "curl_easy_strerror", api.easyStrerror, error) &
                     Resolve(handle, "curl_slist_append", api.slistAppend, error) &
                     Resolve(handle, "curl_slist_free_all", api.slistFreeAll, error);
    if (!all)
        return loaded;
    if (const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        loaded.error = QString("libcurl 初始化失败: %1").arg(QString::fromUtf8(api.easyStrerror(code)));
        return loaded;
    }
    // Kept for the life of the process, as a linked library would be.
    loaded.ok = true;
    return loaded;
}

const Loaded& Once()
{
    static const Loaded loaded = Load();
    return loaded;
}

} // namespace

const Api* Library()
{
    const Loaded& loaded = Once();
    return loaded.ok ? &loaded.api : nullptr;
}

QString LoadError()
{
    return Once().error;
}

} // namespace Net::Curl
