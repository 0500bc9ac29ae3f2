// Any page address and reference (the input split at its first newline, both widened as page text is).
// Nothing may crash, and a reference that names no host of its own (no scheme, no "//") against an
// address with a plain host must stay on that host: no climb ever goes above the site root. The deep
// reading's resolution gets the same two texts: where it resolves a plain reference by itself
// (BaseAddress), libcurl must give the same address.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <curl/curl.h>

#include "flash/MovieUrl.h"
#include "flash/UrlResolution.h"
#include "platform/Curl.h"
#include "platform/Text.h"

namespace {

// "http://" + a host name + "/" or the end: the addresses the guarantee is about. The host holds
// letters, digits, "-" and single dots inside; with ".." in it, or a dot right before the "/", the dot
// rules apply to the host itself and mangle it, as they do any text.
bool plainHost(std::u16string_view address, std::u16string& root) {
    constexpr std::u16string_view SCHEME = u"http://";
    if (address.substr(0, SCHEME.size()) != SCHEME) {
        return false;
    }
    size_t end = SCHEME.size();
    while (end < address.size() && address[end] < 0x80 &&
           (std::isalnum(static_cast<int>(address[end])) || address[end] == u'-' || address[end] == u'.')) {
        ++end;
    }
    const std::u16string_view host = address.substr(SCHEME.size(), end - SCHEME.size());
    if (host.empty() || host.front() == u'.' || host.back() == u'.' ||
        host.find(u"..") != std::u16string_view::npos || (end < address.size() && address[end] != u'/')) {
        return false;
    }
    root = std::u16string(address.substr(0, end)) + u"/";
    return true;
}

// A reference that names its own host: it begins with a scheme ("x:") or with "//".
bool namesAHost(std::u16string_view reference) {
    if (reference.substr(0, 2) == u"//") {
        return true;
    }
    for (size_t i = 0; i < reference.size() && reference[i] < 0x80; ++i) {
        const int c = static_cast<int>(reference[i]);
        if (c == ':') {
            return i > 0;
        }
        if (!std::isalpha(c) && (i == 0 || (!std::isdigit(c) && c != '+' && c != '-' && c != '.'))) {
            return false;
        }
    }
    return false;
}

constexpr unsigned CURL_FLAGS = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE;

std::string written(CURLU* url) {
    char* text = nullptr;
    std::string out;
    if (corvelle::libcurl().urlGet(url, CURLUPART_URL, &text, 0) == CURLUE_OK) {
        out = text;
        corvelle::libcurl().free(text);
    }
    return out;
}

// A plain reference resolved by the deep reading's own rules against what libcurl resolves.
void checkPlainResolution(const std::string& address, const std::string& reference) {
    CURLU* base = corvelle::libcurl().url();
    if (corvelle::libcurl().urlSet(base, CURLUPART_URL, address.c_str(), CURL_FLAGS) == CURLUE_OK) {
        const std::optional<corvelle::BaseAddress> plain = corvelle::BaseAddress::of(written(base));
        const std::optional<std::string> ours = plain ? plain->resolve(reference) : std::nullopt;
        if (ours) {
            CURLU* url = corvelle::libcurl().urlDup(base);
            if (corvelle::libcurl().urlSet(url, CURLUPART_URL, reference.c_str(), CURL_FLAGS) != CURLUE_OK ||
                written(url) != *ours) {
                std::abort();
            }
            corvelle::libcurl().urlCleanup(url);
        }
    }
    corvelle::libcurl().urlCleanup(base);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::u16string address = corvelle::ansiToWide(input.substr(0, newline));
    const std::u16string reference = newline == std::string_view::npos
                                         ? std::u16string()
                                         : corvelle::ansiToWide(input.substr(newline + 1));

    const std::u16string url = corvelle::ResolveFlashUrl(address, reference);
    // The helpers are public too; give each the raw texts.
    corvelle::ClimbDirectories(address, reference);
    corvelle::RemoveDotSlash(reference);
    corvelle::ResolveDotDot(reference);

    std::u16string root;
    if (!namesAHost(reference) && plainHost(address, root) && url.compare(0, root.size(), root) != 0) {
        std::abort();
    }
    checkPlainResolution(std::string(input.substr(0, newline)), newline == std::string_view::npos
                                                                    ? std::string()
                                                                    : std::string(input.substr(newline + 1)));
    return 0;
}
