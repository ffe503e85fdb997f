/*
 * Loads the shared library once, fills a table of function pointers from it and hands out that
 * table or null. functions() runs loadOnce() through a once_flag, so threads that arrive during
 * the first call wait for its result. A failure is kept as null and not tried again.
 */
#include "ftp/core/CurlLibrary.h"

#include <QLibrary>
#include <mutex>

namespace Curl {

namespace {

// Function is deduced from the table field, so the signature declared there has to match the
// library's own.
template <class Function>
bool resolve(QLibrary& library, const char* name, Function& target)
{
    target = reinterpret_cast<Function>(library.resolve(name));
    return target != nullptr;
}

const Functions* loadOnce()
{
    static QLibrary library(QStringLiteral("curl"), 4);
    static Functions table{};
    // Set before load(), which reads the hints.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load())
        return nullptr;
    // The chain stops at the first missing symbol and leaves the later fields null.
    const bool complete = resolve(library, "curl_global_init", table.global_init)
        && resolve(library, "curl_easy_init", table.easy_init)
        && resolve(library, "curl_easy_cleanup", table.easy_cleanup)
        && resolve(library, "curl_easy_setopt", table.easy_setopt)
        && resolve(library, "curl_multi_init", table.multi_init)
        && resolve(library, "curl_multi_cleanup", table.multi_cleanup)
        && resolve(library, "curl_multi_setopt", table.multi_setopt)
        && resolve(library, "curl_multi_add_handle", table.multi_add_handle)
        && resolve(library, "curl_multi_remove_handle", table.multi_remove_handle)
        && resolve(library, "curl_multi_perform", table.multi_perform)
        && resolve(library, "curl_multi_timeout", table.multi_timeout)
        && resolve(library, "curl_multi_poll", table.multi_poll)
        && resolve(library, "curl_multi_info_read", table.multi_info_read)
        && resolve(library, "curl_slist_append", table.slist_append)
        && resolve(library, "curl_slist_free_all", table.slist_free_all);
    // An incomplete table ends the test early, so global_init is called only through a resolved
    // pointer.
    if (!complete || table.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return nullptr;
    return &table;
}

} // namespace

const Functions* functions()
{
    static std::once_flag once;
    static const Functions* loaded = nullptr;
    std::call_once(once, [] { loaded = loadOnce(); });
    return loaded;
}

} // namespace Curl
