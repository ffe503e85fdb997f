#pragma once

#include <curl/curl.h>

// libcurl, loaded the first time an FTP session needs it instead of when the program
// starts: it brings two dozen libraries of its own (TLS, Kerberos, LDAP, SSH, ...) that the
// remote's start would otherwise wait for, though most users open the FTP window rarely.
// Each function forwards to libcurl's own of the same name. When libcurl cannot be loaded,
// easy_init() gives null, which the session reports as an internal error.
namespace Curl {

struct Functions {
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLM* (*multi_init)();
    CURLMcode (*multi_cleanup)(CURLM*);
    CURLMcode (*multi_setopt)(CURLM*, CURLMoption, ...);
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_timeout)(CURLM*, long*);
    CURLMcode (*multi_poll)(CURLM*, struct curl_waitfd*, unsigned int, int, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

// The loaded library's functions (loaded and initialised on the first call), or null.
const Functions* functions();

inline CURL* easy_init()
{
    const Functions* f = functions();
    return f ? f->easy_init() : nullptr;
}

// The calls below are made only on handles that easy_init() or multi_init() gave, so the
// library is loaded by then.
inline void easy_cleanup(CURL* handle) { functions()->easy_cleanup(handle); }
template <class Value>
CURLcode easy_setopt(CURL* handle, CURLoption option, Value value)
{
    return functions()->easy_setopt(handle, option, value);
}
inline CURLM* multi_init()
{
    const Functions* f = functions();
    return f ? f->multi_init() : nullptr;
}
inline CURLMcode multi_cleanup(CURLM* multi) { return functions()->multi_cleanup(multi); }
template <class Value>
CURLMcode multi_setopt(CURLM* multi, CURLMoption option, Value value)
{
    return functions()->multi_setopt(multi, option, value);
}
inline CURLMcode multi_add_handle(CURLM* multi, CURL* handle) { return functions()->multi_add_handle(multi, handle); }
inline CURLMcode multi_remove_handle(CURLM* multi, CURL* handle) { return functions()->multi_remove_handle(multi, handle); }
inline CURLMcode multi_perform(CURLM* multi, int* running) { return functions()->multi_perform(multi, running); }
inline CURLMcode multi_timeout(CURLM* multi, long* ms) { return functions()->multi_timeout(multi, ms); }
inline CURLMcode multi_poll(CURLM* multi, struct curl_waitfd* extra, unsigned int count, int ms, int* ready)
{
    return functions()->multi_poll(multi, extra, count, ms, ready);
}
inline CURLMsg* multi_info_read(CURLM* multi, int* queued) { return functions()->multi_info_read(multi, queued); }
inline curl_slist* slist_append(curl_slist* list, const char* text)
{
    const Functions* f = functions();
    return f ? f->slist_append(list, text) : nullptr;
}
inline void slist_free_all(curl_slist* list)
{
    if (list)
        functions()->slist_free_all(list);
}

} // namespace Curl
