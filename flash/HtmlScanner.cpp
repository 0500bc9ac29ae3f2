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
// Beyond this a tag split between two pieces of a page does not keep its memory.
constexpr size_t LONG_TAG = 65536;

// Finds the ".swf" in the tag texts of one piece of a page. Tag texts only move forward through the piece,
// so it is searched once from start to end instead of every tag text on its own.
class SwfFinder {
public:
    explicit SwfFinder(std::string_view pageText) : m_page(pageText), m_next(find(0)) {}

    // tagText must be a view into the piece (an empty one too), after the tag texts asked about before.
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

// The tag text of the bytes between a "<" and its ">". Whether to cut off the first and last byte varies
// from tag to tag without a pattern; computed without a branch, it costs the processor no mispredictions.
inline std::string_view tagTextBetween(const char* text, size_t size) {
    const size_t cut = size >= 2 && ((text[size - 1] == '"') | (text[size - 2] == '"'));
    return {text + cut, size - 2 * cut};
}

// NextTagText, kept here so that it can be inlined.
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
    return tagTextBetween(pageText.data() + open + 1, close - open - 1);
}

}  // namespace

PageScan::PageScan(std::u16string_view pageAddress, std::string_view charset)
    : m_pageAddress(pageAddress), m_decoder(charset) {}

bool PageScan::add(std::string_view bytes, bool last) {
    if (m_ended) {
        return false;
    }
    const size_t zero = bytes.find('\0');
    if (zero != NPOS) {
        bytes = bytes.substr(0, zero);
        m_ended = true;
    }
    size_t position = 0;
    if (m_inTag) {
        const size_t close = bytes.find('>');
        if (close == NPOS) {
            m_openTag.append(bytes);
            return !m_ended;
        }
        m_openTag.append(bytes.substr(0, close));
        m_inTag = false;
        const std::string_view tagText = tagTextBetween(m_openTag.data(), m_openTag.size());
        examine(tagText, tagText.find(".swf") != NPOS);
        endPiece();
        // A tag that was long beyond reason gives its memory back; a usual one keeps it for the next.
        if (m_openTag.capacity() > LONG_TAG) {
            m_openTag = std::string();
        }
        m_openTag.clear();
        position = close;
    }
    scanPiece(bytes, position);
    if (last) {
        m_ended = true;
        return false;
    }
    endPiece();
    return !m_ended;
}

// The tags of a piece that follows the end of a tag (or starts the page), from position on. A tag whose ">"
// the piece does not hold stays open for the next piece.
void PageScan::scanPiece(std::string_view piece, size_t position) {
    SwfFinder swf(piece);
    for (;;) {
        const size_t open = piece.find('<', position);
        if (open == NPOS) {
            return;
        }
        const size_t close = piece.find('>', open + 1);
        if (close == NPOS) {
            m_openTag.assign(piece.substr(open + 1));
            m_inTag = true;
            return;
        }
        // The next search for "<" starts at this ">": a "<" inside the tag starts no tag of its own.
        position = close;
        const std::string_view tagText = tagTextBetween(piece.data() + open + 1, close - open - 1);
        examine(tagText, swf.holdsSwf(tagText));
    }
}

// One tag text: a movie when it is long enough and holds ".swf" (holdsSwf says whether it does).
void PageScan::examine(std::string_view tagText, bool holdsSwf) {
    // Asked first because its answer is nearly always no: the length test alone mispredicts often.
    if (!holdsSwf || tagText.size() < MIN_CANDIDATE_LENGTH || seenBefore(tagText)) {
        return;
    }
    const std::u16string value =
        ExtractSwfValue(m_decoder.usable() ? m_decoder.widen(tagText) : ansiToWide(tagText));
    // An empty value would resolve to the page's own folder, which is no movie.
    if (value.empty()) {
        return;
    }
    std::u16string url = ResolveFlashUrl(m_pageAddress, value);
    if (!url.empty()) {
        m_found.insert(std::move(url));
    }
}

// Resolution depends on nothing but the tag text, and pages repeat their movie tags: a tag text met before
// is not resolved again. This one counts as met from now on.
bool PageScan::seenBefore(std::string_view tagText) {
    return m_seenEarlier.find(tagText) != m_seenEarlier.end() || !m_seenInPiece.insert(tagText).second;
}

// The piece goes: what was met in it is kept as copies.
void PageScan::endPiece() {
    for (const std::string_view text : m_seenInPiece) {
        m_seenEarlier.emplace(text);
    }
    m_seenInPiece.clear();
}

void PageScan::publish(FlashUrlSet& into) {
    std::vector<std::u16string> urls;
    urls.reserve(m_found.size());
    while (!m_found.empty()) {
        urls.push_back(std::move(m_found.extract(m_found.begin()).value()));
    }
    into.replace(std::move(urls));
}

void ScanPage(std::u16string_view pageAddress, std::string_view pageText) {
    ScanPage(pageAddress, pageText, std::string_view(), FoundFlashSet);
}

void ScanPage(std::u16string_view pageAddress, std::string_view pageText, FlashUrlSet& into) {
    ScanPage(pageAddress, pageText, std::string_view(), into);
}

void ScanPage(std::u16string_view pageAddress, std::string_view pageText, std::string_view charset) {
    ScanPage(pageAddress, pageText, charset, FoundFlashSet);
}

void ScanPage(std::u16string_view pageAddress, std::string_view pageText, std::string_view charset,
              FlashUrlSet& into) {
    PageScan scan(pageAddress, charset);
    scan.add(pageText, true);
    scan.publish(into);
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
