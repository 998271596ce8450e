#pragma once

// libcurl, loaded when the first transfer needs it. Linked at start, it and
// the sixteen libraries it needs (TLS, LDAP, SSH, IDN) were mapped and
// relocated before every host's main, and each of them lengthened every later
// symbol look-up, the GL driver's at the first show among them; no host makes
// a transfer before its window is up.

#include <curl/curl.h>

#include <QString>

namespace Net::Curl {

// The calls Utils makes, resolved from the loaded library.
struct Api {
    CURL* (*easyInit)();
    void (*easyCleanup)(CURL*);
    void (*easyReset)(CURL*);
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    CURLcode (*easyPerform)(CURL*);
    const char* (*easyStrerror)(CURLcode);
    curl_slist* (*slistAppend)(curl_slist*, const char*);
    void (*slistFreeAll)(curl_slist*);
};

// Loads and initialises libcurl once (any thread, Loader/LateLibrary.h; the
// environment variable DOCK_LIBCURL may name another file); null when it
// cannot be loaded, with the reason in LoadError().
const Api* Library();
QString LoadError();

} // namespace Net::Curl
