#pragma once

#include <curl/curl.h>

namespace corvelle {

// The functions of libcurl that the project calls. The library is opened when they are first asked for, not
// with the program: libcurl and the libraries it needs (TLS, HTTP/2, international names, directories)
// take as long to load as all the rest of the window's start, and the window needs none of them to show.
struct CurlFunctions {
    decltype(&::curl_global_init) globalInit;
    decltype(&::curl_free) free;
    decltype(&::curl_easy_init) easyInit;
    decltype(&::curl_easy_setopt) easySetopt;
    decltype(&::curl_easy_getinfo) easyGetinfo;
    decltype(&::curl_easy_pause) easyPause;
    decltype(&::curl_easy_cleanup) easyCleanup;
    decltype(&::curl_easy_strerror) easyStrerror;
    decltype(&::curl_multi_init) multiInit;
    decltype(&::curl_multi_add_handle) multiAddHandle;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle;
    decltype(&::curl_multi_perform) multiPerform;
    decltype(&::curl_multi_poll) multiPoll;
    decltype(&::curl_multi_info_read) multiInfoRead;
    decltype(&::curl_multi_cleanup) multiCleanup;
    decltype(&::curl_multi_strerror) multiStrerror;
    decltype(&::curl_url) url;
    decltype(&::curl_url_dup) urlDup;
    decltype(&::curl_url_set) urlSet;
    decltype(&::curl_url_get) urlGet;
    decltype(&::curl_url_cleanup) urlCleanup;
    decltype(&::curl_url_strerror) urlStrerror;
};

// libcurl, opened on the first call (from any thread). A system without it, or with one too old to have
// these functions, cannot transfer or resolve anything: the program then ends as SystemLibrary says.
const CurlFunctions& libcurl();

// Whether libcurl has been opened in this process, asked without opening it.
bool libcurlOpened();

}  // namespace corvelle
