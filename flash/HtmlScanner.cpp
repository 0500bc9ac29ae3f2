#include "flash/HtmlScanner.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "flash/UrlResolution.h"
#include "platform/Charset.h"
#include "platform/Text.h"

namespace corvelle {
namespace {

constexpr auto NPOS = std::string_view::npos;

// Finds the ".swf" in the tag texts of one page. Tag texts only move forward through the page, so the
// page is searched once from start to end instead of every tag text on its own.
class SwfFinder {
public:
    explicit SwfFinder(std::string_view pageText) : m_page(pageText), m_next(find(0)) {}

    // tagText must be a view into the page (an empty one too), after the tag texts asked about before.
    bool holdsSwf(std::string_view tagText) {
        if (tagText.data() == nullptr) {
            return false;
        }
        const size_t begin = static_cast<size_t>(tagText.data() - m_page.data());
        if (m_next != NPOS && m_next < begin) {
            m_next = find(begin);
        }
        return m_next != NPOS && m_next + SWF.size() <= begin + tagText.size();
    }

private:
    static constexpr std::string_view SWF = ".swf";

    // Dots are rare enough in markup that hopping from one to the next with memchr beats memmem.
    size_t find(size_t from) const {
        const char* const end = m_page.data() + m_page.size();
        for (const char* at = m_page.data() + from; at < end; ++at) {
            at = static_cast<const char*>(std::memchr(at, '.', static_cast<size_t>(end - at)));
            if (at == nullptr) {
                return NPOS;
            }
            if (static_cast<size_t>(end - at) >= SWF.size() && std::memcmp(at, SWF.data(), SWF.size()) == 0) {
                return static_cast<size_t>(at - m_page.data());
            }
        }
        return NPOS;
    }

    std::string_view m_page;
    size_t m_next;  // the first ".swf" at or after the last tag text asked about, or NPOS
};

bool isDelimiter(char16_t c) {
    return c == u'=' || c == u'"' || c == u'\'';
}

// NextTagText, kept here so that the scan loop can inline it.
inline std::string_view cutTagText(std::string_view pageText, size_t& position) {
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
    const size_t size = close - open - 1;
    const char* const text = pageText.data() + open + 1;
    // Whether to cut off the first and last byte varies from tag to tag without a pattern; computed
    // without a branch, it costs the processor no mispredictions.
    const size_t cut = size >= 2 && ((text[size - 1] == '"') | (text[size - 2] == '"'));
    return {text + cut, size - 2 * cut};
}

// The scan; decoder, when given, widens the candidates.
void scanPage(std::u16string_view pageAddress, std::string_view pageText, TextDecoder* decoder,
              FlashUrlSet& into) {
    const std::string_view text = pageText.substr(0, pageText.find('\0'));
    // Pages repeat their movies; duplicates are dropped as they come, so that only distinct URLs are sorted.
    std::unordered_set<std::u16string> found;
    // Resolution depends on nothing but the tag text, and pages repeat their movie tags: a tag text met
    // before is not resolved again.
    std::unordered_set<std::string_view> seen;
    SwfFinder swf(text);
    size_t position = 0;
    do {
        const std::string_view tagText = cutTagText(text, position);
        // Asked first because its answer is nearly always no: the length test alone mispredicts often.
        if (!swf.holdsSwf(tagText) || tagText.size() < MIN_CANDIDATE_LENGTH || !seen.insert(tagText).second) {
            continue;
        }
        const std::u16string value =
            ExtractSwfValue(decoder != nullptr ? decoder->widen(tagText) : ansiToWide(tagText));
        // An empty value would resolve to the page's own folder, which is no movie.
        if (value.empty()) {
            continue;
        }
        std::u16string url = ResolveFlashUrl(pageAddress, value);
        if (!url.empty()) {
            found.insert(std::move(url));
        }
    } while (position != NPOS);
    std::vector<std::u16string> urls;
    urls.reserve(found.size());
    while (!found.empty()) {
        urls.push_back(std::move(found.extract(found.begin()).value()));
    }
    into.replace(std::move(urls));
}

}  // namespace

void ScanPage(std::u16string_view pageAddress, std::string_view pageText) {
    scanPage(pageAddress, pageText, nullptr, FoundFlashSet);
}

void ScanPage(std::u16string_view pageAddress, std::string_view pageText, FlashUrlSet& into) {
    scanPage(pageAddress, pageText, nullptr, into);
}

void ScanPage(std::u16string_view pageAddress, std::string_view pageText, std::string_view charset) {
    ScanPage(pageAddress, pageText, charset, FoundFlashSet);
}

void ScanPage(std::u16string_view pageAddress, std::string_view pageText, std::string_view charset,
              FlashUrlSet& into) {
    TextDecoder decoder(charset);
    scanPage(pageAddress, pageText, decoder.usable() ? &decoder : nullptr, into);
}

std::string_view NextTagText(std::string_view pageText, size_t& position) {
    return cutTagText(pageText, position);
}

std::u16string ExtractSwfValue(std::u16string_view wideCandidate) {
    constexpr std::u16string_view SWF = u".swf";
    // The stretches are found from the right; they are collected back to front and turned round at the end.
    std::u16string reversed;
    size_t i = wideCandidate.size();
    while (i > 0) {
        if (wideCandidate[i - 1] != u'f' || i < SWF.size() ||
            wideCandidate.substr(i - SWF.size(), SWF.size()) != SWF) {
            --i;
            continue;
        }
        size_t delimiter = i;
        while (delimiter > 0 && !isDelimiter(wideCandidate[delimiter - 1])) {
            --delimiter;
        }
        if (delimiter == 0) {
            break;  // no delimiter before this ".swf": it gives nothing, and nothing lies further left
        }
        reversed.append(wideCandidate.rend() - static_cast<std::ptrdiff_t>(i),
                        wideCandidate.rend() - static_cast<std::ptrdiff_t>(delimiter));
        i = delimiter - 1;
    }
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

}  // namespace corvelle
