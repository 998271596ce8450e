/*
 * Binds the libcurl functions into one table at run time. The first call of Library or LoadError,
 * whichever comes first, runs Load, and both read that one stored outcome. A failed load is
 * therefore remembered with its reason and not tried again.
 */
#include "Http/CurlLibrary.h"

#include "Loader/LateLibrary.h"

namespace Net::Curl {
namespace {

struct Loaded {
    Api api{};
    bool ok = false;
    QString error;
};

Loaded Load()
{
    Loaded loaded;
    using GlobalInit = CURLcode (*)(long);
    GlobalInit globalInit = nullptr;
    Api& api = loaded.api;
    // The soname the headers were built against: the ABI this code speaks.
    const auto opened = LateLibrary::Load("libcurl.so.4", "DOCK_LIBCURL",
                                          {{"curl_global_init", globalInit},
                                           {"curl_easy_init", api.easyInit},
                                           {"curl_easy_cleanup", api.easyCleanup},
                                           {"curl_easy_reset", api.easyReset},
                                           {"curl_easy_setopt", api.easySetopt},
                                           {"curl_easy_getinfo", api.easyGetinfo},
                                           {"curl_easy_perform", api.easyPerform},
                                           {"curl_easy_strerror", api.easyStrerror},
                                           {"curl_slist_append", api.slistAppend},
                                           {"curl_slist_free_all", api.slistFreeAll}});
    if (!opened) {
        loaded.error = opened.error();
        return loaded;
    }
    // Has to follow the binding, which supplies both globalInit and the easyStrerror used for the
    // error text.
    if (const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        loaded.error = QString("libcurl 初始化失败: %1").arg(QString::fromUtf8(api.easyStrerror(code)));
        return loaded;
    }
    loaded.ok = true;
    return loaded;
}

const Loaded& Once()
{
    // One thread initialises a local static while others wait for it, so curl_global_init runs
    // once.
    static const Loaded loaded = Load();
    return loaded;
}

} // namespace

const Api* Library()
{
    const Loaded& loaded = Once();
    // ok is set only after both steps, so a caller cannot get a table whose library failed to
    // initialise.
    return loaded.ok ? &loaded.api : nullptr;
}

QString LoadError()
{
    return Once().error;
}

} // namespace Net::Curl
