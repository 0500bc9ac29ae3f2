#include "flash/MarkupWalker.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "flash/ByteSearch.h"
#include "flash/PageTextDecoding.h"
#include "flash/ScriptReader.h"
#include "platform/AsciiText.h"

namespace corvelle {
namespace {

constexpr auto NPOS = std::string_view::npos;

// Bytes that end a tag's name, and bytes that matter between a tag's attributes.
constexpr std::array<bool, 256> byteSet(std::string_view bytes) {
    std::array<bool, 256> set{};
    for (const char c : bytes) {
        set[static_cast<uint8_t>(c)] = true;
    }
    return set;
}
constexpr std::array<bool, 256> NAME_END = byteSet(" \t\n\r\f/>");
constexpr std::array<bool, 256> TAG_STOP = byteSet("=>.");

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

size_t find(std::string_view text, size_t from, char c) {
    if (from >= text.size()) {
        return NPOS;
    }
    const void* at = std::memchr(text.data() + from, c, text.size() - from);
    return at == nullptr ? NPOS : static_cast<size_t>(static_cast<const char*>(at) - text.data());
}

// The same for a byte that is mostly near: a search inlined here costs less than a call to memchr, which
// pays for its setting up on every short stretch between two tags.
template <char C>
size_t findNear(std::string_view text, size_t from) {
#if defined(__SSE2__)
    // Thirty-two bytes a step: the text between two tags is mostly shorter, so the loop is mostly left at
    // its first step, which the processor learns to foresee.
    for (; from + 32 <= text.size(); from += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from + 16));
        const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, _mm_set1_epi8(C)))) |
                          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_set1_epi8(C))))
                              << 16;
        if (mask != 0) {
            return from + static_cast<size_t>(__builtin_ctz(mask));
        }
    }
#endif
    const size_t at = findAnyOf<C>(text, from);
    return at < text.size() ? at : NPOS;
}

size_t after(std::string_view text, size_t from, char c) {
    const size_t at = find(text, from, c);
    return at == NPOS ? text.size() : at + 1;
}

char lowerFirst(std::string_view name) {
    return static_cast<char>(name[0] | 0x20);
}

// The elements whose content is text up to their end tag, not markup: the name in small letters.
std::string_view rawTextElement(std::string_view name) {
    static constexpr std::string_view RAW[] = {"script", "style", "title", "textarea", "xmp"};
    const char first = lowerFirst(name);
    if (first != 's' && first != 't' && first != 'x') {
        return {};
    }
    for (const std::string_view raw : RAW) {
        if (equalsIgnoringCase(name, raw)) {
            return raw;
        }
    }
    return {};
}

bool alwaysRead(std::string_view name) {
    static constexpr std::string_view WANTED[] = {"embed", "object", "param", "base"};
    const char first = lowerFirst(name);
    if (first != 'e' && first != 'o' && first != 'p' && first != 'b') {
        return false;
    }
    for (const std::string_view wanted : WANTED) {
        if (equalsIgnoringCase(name, wanted)) {
            return true;
        }
    }
    return false;
}

// Reads the attributes from i to the ">" that ends the tag and returns that ">"'s index (the text's size
// when the tag is never closed). Keeps at most MAX_TAG_ATTRIBUTES of them.
size_t readAttributes(std::string_view text, size_t i,
                      std::array<TagAttribute, MAX_TAG_ATTRIBUTES>& attributes, size_t& count) {
    const size_t size = text.size();
    count = 0;
    for (;;) {
        while (i < size && (isMarkupSpace(text[i]) || text[i] == '/')) {
            ++i;
        }
        if (i >= size || text[i] == '>') {
            return i;
        }
        const size_t nameStart = i++;
        while (i < size && !isMarkupSpace(text[i]) && text[i] != '/' && text[i] != '>' && text[i] != '=') {
            ++i;
        }
        const std::string_view name = text.substr(nameStart, i - nameStart);
        std::string_view value;
        size_t j = i;
        while (j < size && isMarkupSpace(text[j])) {
            ++j;
        }
        if (j < size && text[j] == '=') {
            ++j;
            while (j < size && isMarkupSpace(text[j])) {
                ++j;
            }
            if (j < size && (text[j] == '"' || text[j] == '\'')) {
                const size_t close = find(text, j + 1, text[j]);
                const size_t end = close == NPOS ? size : close;
                value = text.substr(j + 1, end - j - 1);
                i = close == NPOS ? size : close + 1;
            } else {
                const size_t valueStart = j;
                while (j < size && !isMarkupSpace(text[j]) && text[j] != '>') {
                    ++j;
                }
                value = text.substr(valueStart, j - valueStart);
                i = j;
            }
        }
        if (count < attributes.size()) {
            attributes[count++] = {name, value};
        }
    }
}

bool swfAt(std::string_view text, size_t dot) {
    return dot + 4 <= text.size() && (text[dot + 1] | 0x20) == 's' && (text[dot + 2] | 0x20) == 'w' &&
           (text[dot + 3] | 0x20) == 'f';
}

struct TagEnd {
    size_t close;  // the ">" that ends the tag; the text's size when it is never closed
    bool swf;      // the tag's text holds ".swf" in any case
};

// Finds the end of the tag whose attributes start at i as readAttributes does, without keeping anything (a
// quote starts a quoted value only right after "="), and notes on the way whether it mentions ".swf".
TagEnd findTagEnd(std::string_view text, size_t i) {
    const size_t size = text.size();
    bool swf = false;
    // As numbers, so that four of them are joined by "|" without a branch between them.
    const auto stopAt = [&](size_t k) {
        return static_cast<unsigned>(TAG_STOP[static_cast<uint8_t>(text[k])]);
    };
    for (;;) {
        // Four bytes a step while none of them matters: one branch for four.
        while (i + 4 <= size && !(stopAt(i) | stopAt(i + 1) | stopAt(i + 2) | stopAt(i + 3))) {
            i += 4;
        }
        while (i < size && !stopAt(i)) {
            ++i;
        }
        if (i >= size || text[i] == '>') {
            return {i, swf};
        }
        if (text[i] == '.') {
            swf = swf || swfAt(text, i);
            ++i;
            continue;
        }
        ++i;  // past "="
        while (i < size && isMarkupSpace(text[i])) {
            ++i;
        }
        if (i < size && (text[i] == '"' || text[i] == '\'')) {
            const char quote = text[i++];
            // Values are longer than the bytes between them: sixteen bytes a step, to the quote or a dot.
            for (;; ++i) {
                i = quote == '"' ? findAnyOf<'"', '.'>(text, i) : findAnyOf<'\'', '.'>(text, i);
                if (i >= size) {
                    return {size, swf};
                }
                if (text[i] == quote) {
                    break;
                }
                swf = swf || swfAt(text, i);
            }
            ++i;
        }
    }
}

// Whether the "</" at open starts the end tag </name> (name in small letters).
bool endTagAt(std::string_view text, size_t open, std::string_view name) {
    if (!startsWithIgnoringCase(text.substr(open + 2), name)) {
        return false;
    }
    const size_t after = open + 2 + name.size();
    return after >= text.size() || isMarkupSpace(text[after]) || text[after] == '>' || text[after] == '/';
}

// The "<" of the end tag </name> (name in small letters), or NPOS. A script's strings are full of "<" of the
// markup they write; only a "</" can end it.
size_t findEndTag(std::string_view text, size_t from, std::string_view name) {
    for (size_t open = findPair<'<', '/'>(text, from); open < text.size();
         open = findPair<'<', '/'>(text, open + 1)) {
        if (endTagAt(text, open, name)) {
            return open;
        }
    }
    return NPOS;
}

struct ScriptEnd {
    size_t end;          // the "<" of </script>, or NPOS
    bool mayNameMovies;  // the script before it holds a word that may name a movie
};

// Finds the end of the script that starts at from as findEndTag does, and on the same way the words that
// mayNameMovies seeks: a page's scripts are a third of its bytes, and one pass over them costs less than two.
// The words are looked for in the whole text: they hold no "<" or ">", so the bytes around the script never
// complete one. from is past the ">" of the script's tag, so a byte stands before it.
ScriptEnd findScriptEnd(std::string_view text, size_t from) {
    constexpr std::string_view SCRIPT = "script";
    const size_t size = text.size();
    bool words = false;
    size_t i = from;
#if defined(__SSE2__)
    const auto load = [&](size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    };
    const auto equal = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    const auto small = [](__m128i bytes) { return _mm_or_si128(bytes, _mm_set1_epi8(0x20)); };
    const auto bits = [](__m128i low, __m128i high) {
        return static_cast<uint32_t>(_mm_movemask_epi8(low)) | static_cast<uint32_t>(_mm_movemask_epi8(high))
                                                                   << 16;
    };
    // Of the words' letters only a "w" after an "s" or a "k" (swf, shockwave) and a "_" before an "f"
    // (AC_FL), in any case, are looked at more closely.
    const auto wordsAt = [&](__m128i bytes, __m128i next, size_t at) {
        const __m128i before = small(load(at - 1));
        return _mm_or_si128(
            _mm_and_si128(equal(small(bytes), 'w'), _mm_or_si128(equal(before, 's'), equal(before, 'k'))),
            _mm_and_si128(equal(bytes, '_'), equal(small(next), 'f')));
    };
    // Thirty-two bytes a step; the bytes after them are loaded only where a "<", a "w" or a "_" is.
    for (; i + 33 <= size; i += 32) {
        const __m128i low = load(i);
        const __m128i high = load(i + 16);
        size_t end = NPOS;
        if (bits(equal(low, '<'), equal(high, '<')) != 0) {
            for (uint32_t ends = bits(_mm_and_si128(equal(low, '<'), equal(load(i + 1), '/')),
                                      _mm_and_si128(equal(high, '<'), equal(load(i + 17), '/')));
                 ends != 0; ends &= ends - 1) {
                const size_t open = i + static_cast<size_t>(__builtin_ctz(ends));
                if (endTagAt(text, open, SCRIPT)) {
                    end = open;
                    break;
                }
            }
        }
        if (!words && bits(_mm_or_si128(equal(small(low), 'w'), equal(low, '_')),
                           _mm_or_si128(equal(small(high), 'w'), equal(high, '_'))) != 0) {
            uint32_t hits = bits(wordsAt(low, load(i + 1), i), wordsAt(high, load(i + 17), i + 16));
            if (end != NPOS) {
                hits &= (uint32_t{1} << (end - i)) - 1;  // the script's own bytes only
            }
            for (; hits != 0 && !words; hits &= hits - 1) {
                words = movieWordAt(text, i + static_cast<size_t>(__builtin_ctz(hits)));
            }
        }
        if (end != NPOS) {
            return {end, words};
        }
    }
#endif
    for (; i < size; ++i) {
        if (text[i] == '<' && i + 1 < size && text[i + 1] == '/' && endTagAt(text, i, SCRIPT)) {
            return {i, words};
        }
        words = words || (((text[i] | 0x20) == 'w' || text[i] == '_') && movieWordAt(text, i));
    }
    return {NPOS, words};
}

// Passes over "<!...>": a comment with its content, or a declaration. The opening of a conditional comment
// is passed over alone, so the markup it holds is read.
size_t skipDeclaration(std::string_view text, size_t open) {
    const std::string_view rest = text.substr(open);
    if (rest.substr(0, 4) != "<!--") {
        return after(text, open + 2, '>');
    }
    if (rest.substr(4, 3) == "[if") {
        return after(text, open + 4, '>');
    }
    if (rest.substr(4, 1) == ">") {
        return open + 5;
    }
    if (rest.substr(4, 2) == "->") {
        return open + 6;
    }
    const size_t close = text.find("-->", open + 4);
    return close == NPOS ? text.size() : close + 3;
}

}  // namespace

void walkMarkup(std::string_view text, MarkupVisitor& visitor) {
    // Made on the first tag worth reading: most texts walked (the markup a script writes) have none, and the
    // array is cleared when it is made.
    std::optional<std::array<TagAttribute, MAX_TAG_ATTRIBUTES>> attributes;
    const size_t size = text.size();
    size_t position = 0;
    while (position < size) {
        const size_t open = findNear<'<'>(text, position);
        if (open == NPOS || open + 1 >= size) {
            return;
        }
        const char next = text[open + 1];
        if (next == '!') {
            position = skipDeclaration(text, open);
            continue;
        }
        if (next == '/' || next == '?') {
            const size_t close = findNear<'>'>(text, open + 2);
            position = close == NPOS ? size : close + 1;
            continue;
        }
        if (!isLetter(next)) {
            position = open + 1;
            continue;
        }
        size_t nameEnd = open + 1;
        while (nameEnd < size && !NAME_END[static_cast<uint8_t>(text[nameEnd])]) {
            ++nameEnd;
        }
        const std::string_view name = text.substr(open + 1, nameEnd - open - 1);
        // Most tags name no movie: their attributes are only passed over.
        const TagEnd tagEnd = findTagEnd(text, nameEnd);
        const size_t close = tagEnd.close;
        if (alwaysRead(name) || tagEnd.swf) {
            size_t count = 0;
            if (!attributes) {
                attributes.emplace();
            }
            readAttributes(text, nameEnd, *attributes, count);
            visitor.onTag(name, std::span<const TagAttribute>(attributes->data(), count));
        }
        position = close + 1;
        const std::string_view raw = rawTextElement(name);
        if (raw.empty() || position >= size) {
            continue;
        }
        size_t end = NPOS;
        if (raw == "script") {
            const ScriptEnd script = findScriptEnd(text, position);
            end = script.end;
            visitor.onScript(text.substr(position, (end == NPOS ? size : end) - position),
                             script.mayNameMovies);
        } else {
            end = findEndTag(text, position, raw);
        }
        position = end == NPOS ? size : after(text, end, '>');
    }
}

}  // namespace corvelle
