/*
 * Loads libcurl at run time and keeps one table of its entry points for the process. The first
 * libcurl() call runs open(), which looks the functions up by name and then sets a flag; later
 * calls return the same table. libcurlOpened() reads that flag alone, so asking it loads nothing.
 */
#include "platform/Curl.h"

#include <atomic>

#include "platform/SystemLibrary.h"

namespace corvelle {
namespace {

// The name under which the system keeps the libcurl the project is built for (its soname).
constexpr const char LIBCURL_NAME[] = "libcurl.so.4";

std::atomic<bool> opened{false};

CurlFunctions open() {
    const SystemLibrary library(LIBCURL_NAME);
    CurlFunctions functions{};
    // The string and the field must name the same function: the field's type comes from the curl
    // header, and later calls go by that signature.
    library.find("curl_global_init", &functions.globalInit);
    library.find("curl_free", &functions.free);
    library.find("curl_easy_init", &functions.easyInit);
    library.find("curl_easy_setopt", &functions.easySetopt);
    library.find("curl_easy_getinfo", &functions.easyGetinfo);
    library.find("curl_easy_pause", &functions.easyPause);
    library.find("curl_easy_cleanup", &functions.easyCleanup);
    library.find("curl_easy_strerror", &functions.easyStrerror);
    library.find("curl_multi_init", &functions.multiInit);
    library.find("curl_multi_add_handle", &functions.multiAddHandle);
    library.find("curl_multi_remove_handle", &functions.multiRemoveHandle);
    library.find("curl_multi_perform", &functions.multiPerform);
    library.find("curl_multi_poll", &functions.multiPoll);
    library.find("curl_multi_info_read", &functions.multiInfoRead);
    library.find("curl_multi_cleanup", &functions.multiCleanup);
    library.find("curl_multi_strerror", &functions.multiStrerror);
    library.find("curl_url", &functions.url);
    library.find("curl_url_dup", &functions.urlDup);
    library.find("curl_url_set", &functions.urlSet);
    library.find("curl_url_get", &functions.urlGet);
    library.find("curl_url_cleanup", &functions.urlCleanup);
    library.find("curl_url_strerror", &functions.urlStrerror);
    // Set after the last lookup, so whoever reads true knows the lookups above have returned.
    opened = true;
    return functions;
}

}  // namespace

const CurlFunctions& libcurl() {
    // A local static is initialised once even when threads race here; the others wait until open()
    // returns.
    static const CurlFunctions functions = open();
    return functions;
}

bool libcurlOpened() {
    return opened;
}

}  // namespace corvelle
