#include "flash/HtmlScanner.h"

#include <utility>
#include <vector>

#include "flash/UrlResolution.h"
#include "platform/Text.h"

namespace corvelle {
namespace {

constexpr auto NPOS = std::string_view::npos;

bool isCandidate(std::string_view tagText) {
    return tagText.size() >= MIN_CANDIDATE_LENGTH && tagText.find(".swf") != NPOS;
}

bool isDelimiter(char16_t c) {
    return c == u'=' || c == u'"' || c == u'\'';
}

}  // namespace

void ScanPage(std::u16string_view pageAddress, std::string_view pageText) {
    ScanPage(pageAddress, pageText, FoundFlashSet);
}

void ScanPage(std::u16string_view pageAddress, std::string_view pageText, FlashUrlSet& into) {
    const std::string_view text = pageText.substr(0, pageText.find('\0'));
    std::vector<std::u16string> found;
    size_t position = 0;
    do {
        const std::string_view tagText = NextTagText(text, position);
        if (!isCandidate(tagText)) {
            continue;
        }
        const std::u16string value = ExtractSwfValue(ansiToWide(tagText));
        // An empty value would resolve to the page's own folder, which is no movie.
        if (value.empty()) {
            continue;
        }
        std::u16string url = ResolveFlashUrl(pageAddress, value);
        if (!url.empty()) {
            found.push_back(std::move(url));
        }
    } while (position != NPOS);
    into.replace(std::move(found));
}

std::string_view NextTagText(std::string_view pageText, size_t& position) {
    if (position > pageText.size()) {
        position = NPOS;
        return {};
    }
    const size_t open = pageText.find('<', position);
    if (open == NPOS) {
        position = NPOS;
        return {};
    }
    const size_t close = pageText.find('>', open + 1);
    if (close == NPOS) {
        position = NPOS;
        return {};
    }
    // The next search for "<" starts at this ">": a "<" inside the tag starts no tag of its own.
    position = close;
    std::string_view tagText = pageText.substr(open + 1, close - open - 1);
    const size_t size = tagText.size();
    if (size >= 2 && (tagText[size - 1] == '"' || tagText[size - 2] == '"')) {
        tagText = tagText.substr(1, size - 2);
    }
    return tagText;
}

std::u16string ExtractSwfValue(std::u16string_view wideCandidate) {
    constexpr std::u16string_view SWF = u".swf";
    std::vector<std::u16string_view> stretches;  // right to left
    size_t i = wideCandidate.size();
    while (i > 0) {
        if (i < SWF.size() || wideCandidate.substr(i - SWF.size(), SWF.size()) != SWF) {
            --i;
            continue;
        }
        size_t delimiter = i - 1;
        while (delimiter > 0 && !isDelimiter(wideCandidate[delimiter])) {
            --delimiter;
        }
        if (!isDelimiter(wideCandidate[delimiter])) {
            break;  // no delimiter before this ".swf": it gives nothing, and nothing lies further left
        }
        stretches.push_back(wideCandidate.substr(delimiter + 1, i - delimiter - 1));
        i = delimiter;
    }
    std::u16string value;
    for (auto stretch = stretches.rbegin(); stretch != stretches.rend(); ++stretch) {
        value += *stretch;
    }
    return value;
}

}  // namespace corvelle
