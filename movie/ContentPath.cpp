/*
 * Maps a web address to the relative path its file has in a saved set. libcurl's URL parser splits
 * the address into host and path, and each piece goes through safeSegment before it joins the
 * result. A piece without a safe form gives up the whole address rather than being left out.
 */
#include "movie/ContentPath.h"

#include <memory>
#include <string>

#include "flash/SafeFileName.h"
#include "movie/NameResolution.h"
#include "platform/AsciiText.h"
#include "platform/Curl.h"
#include "platform/Text.h"
#include "platform/WebAddress.h"

namespace corvelle {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { libcurl().urlCleanup(url); }
};

struct CurlText {
    char* text = nullptr;
    ~CurlText() { libcurl().free(text); }
};

std::optional<std::string> urlPart(CURLU* url, CURLUPart part) {
    CurlText text;
    if (libcurl().urlGet(url, part, &text.text, 0) != CURLUE_OK || text.text == nullptr) {
        return std::nullopt;
    }
    return std::string(text.text);
}

// Decoding comes before the check, so that an encoded "/" (%2F) or ".." (%2E%2E) is judged as the
// characters it stands for.
std::optional<std::string> safeSegment(std::string_view raw) {
    const std::optional<std::u16string> safe = safeFileName(ansiToWide(percentDecoded(raw)));
    return safe ? std::optional<std::string>(wideToUtf8(*safe)) : std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> contentPath(std::string_view url) {
    if (!isWebAddress(url)) {
        return std::nullopt;
    }
    std::unique_ptr<CURLU, UrlDeleter> parsed(libcurl().url());
    const std::string text(url);
    if (!parsed ||
        libcurl().urlSet(parsed.get(), CURLUPART_URL, text.c_str(), CURLU_ALLOW_SPACE) != CURLUE_OK) {
        return std::nullopt;
    }
    std::optional<std::string> host = urlPart(parsed.get(), CURLUPART_HOST);
    const std::optional<std::string> path = urlPart(parsed.get(), CURLUPART_PATH);
    if (!host || !path) {
        return std::nullopt;
    }
    const std::optional<std::string> safeHost = safeSegment(asciiLowered(*host));
    if (!safeHost) {
        return std::nullopt;
    }
    std::filesystem::path place = std::filesystem::path(CONTENT_FOLDER) / *safeHost;
    size_t start = 0;
    std::string_view rest = *path;
    bool named = false;
    // Empty segments from doubled slashes vanish: "/games//a.swf" adds "games" and "a.swf". The
    // last segment may have no slash after it, and then ends at the size.
    while (start < rest.size()) {
        const size_t end = std::min(rest.find('/', start), rest.size());
        const std::string_view raw = rest.substr(start, end - start);
        start = end + 1;
        if (raw.empty()) {
            continue;
        }
        const std::optional<std::string> segment = safeSegment(raw);
        if (!segment) {
            return std::nullopt;
        }
        place /= *segment;
        named = true;
    }
    // "/" becomes index.html and "/games/" becomes games/index.html, both below the host's folder.
    if (!named || rest.ends_with('/')) {
        place /= FOLDER_INDEX_NAME;
    }
    return place;
}

}  // namespace corvelle
