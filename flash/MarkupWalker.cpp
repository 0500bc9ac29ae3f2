#include "flash/MarkupWalker.h"

#include <array>
#include <cstring>

#include "flash/PageTextDecoding.h"

namespace corvelle {
namespace {

constexpr auto NPOS = std::string_view::npos;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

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

size_t after(std::string_view text, size_t from, char c) {
    const size_t at = find(text, from, c);
    return at == NPOS ? text.size() : at + 1;
}

// Tells whether a tag's text holds ".swf" in any case. Tags are asked about in page order, so the page is
// searched once, from one ".swf" to the next.
class SwfSearch {
public:
    explicit SwfSearch(std::string_view text) : m_text(text) {}

    bool within(size_t begin, size_t end) {
        if (!m_searched || (m_next != NPOS && m_next < begin)) {
            m_next = findFrom(begin);
            m_searched = true;
        }
        return m_next != NPOS && m_next + 4 <= end;
    }

private:
    size_t findFrom(size_t from) const {
        for (size_t dot = find(m_text, from, '.'); dot != NPOS; dot = find(m_text, dot + 1, '.')) {
            if (startsWithIgnoringCase(m_text.substr(dot), ".swf")) {
                return dot;
            }
        }
        return NPOS;
    }

    std::string_view m_text;
    size_t m_next = NPOS;  // the first ".swf" at or after the last tag asked about
    bool m_searched = false;
};

// The elements whose content is text up to their end tag, not markup: the name in small letters.
std::string_view rawTextElement(std::string_view name) {
    for (const std::string_view raw : {"script", "style", "title", "textarea", "xmp"}) {
        if (equalsIgnoringCase(name, raw)) {
            return raw;
        }
    }
    return {};
}

bool alwaysRead(std::string_view name) {
    for (const std::string_view wanted : {"embed", "object", "param", "base"}) {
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
        while (i < size && (isSpace(text[i]) || text[i] == '/')) {
            ++i;
        }
        if (i >= size || text[i] == '>') {
            return i;
        }
        const size_t nameStart = i++;
        while (i < size && !isSpace(text[i]) && text[i] != '/' && text[i] != '>' && text[i] != '=') {
            ++i;
        }
        const std::string_view name = text.substr(nameStart, i - nameStart);
        std::string_view value;
        size_t j = i;
        while (j < size && isSpace(text[j])) {
            ++j;
        }
        if (j < size && text[j] == '=') {
            ++j;
            while (j < size && isSpace(text[j])) {
                ++j;
            }
            if (j < size && (text[j] == '"' || text[j] == '\'')) {
                const size_t close = find(text, j + 1, text[j]);
                const size_t end = close == NPOS ? size : close;
                value = text.substr(j + 1, end - j - 1);
                i = close == NPOS ? size : close + 1;
            } else {
                const size_t valueStart = j;
                while (j < size && !isSpace(text[j]) && text[j] != '>') {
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

// The "<" of the end tag </name> (name in small letters), or NPOS.
size_t findEndTag(std::string_view text, size_t from, std::string_view name) {
    for (size_t open = find(text, from, '<'); open != NPOS; open = find(text, open + 1, '<')) {
        if (open + 1 < text.size() && text[open + 1] == '/' &&
            startsWithIgnoringCase(text.substr(open + 2), name)) {
            const size_t after = open + 2 + name.size();
            if (after >= text.size() || isSpace(text[after]) || text[after] == '>' || text[after] == '/') {
                return open;
            }
        }
    }
    return NPOS;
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
    SwfSearch swf(text);
    std::array<TagAttribute, MAX_TAG_ATTRIBUTES> attributes;
    const size_t size = text.size();
    size_t position = 0;
    while (position < size) {
        const size_t open = find(text, position, '<');
        if (open == NPOS || open + 1 >= size) {
            return;
        }
        const char next = text[open + 1];
        if (next == '!') {
            position = skipDeclaration(text, open);
            continue;
        }
        if (next == '/' || next == '?') {
            position = after(text, open + 2, '>');
            continue;
        }
        if (!isLetter(next)) {
            position = open + 1;
            continue;
        }
        size_t nameEnd = open + 1;
        while (nameEnd < size && !isSpace(text[nameEnd]) && text[nameEnd] != '/' && text[nameEnd] != '>') {
            ++nameEnd;
        }
        const std::string_view name = text.substr(open + 1, nameEnd - open - 1);
        size_t count = 0;
        const size_t close = readAttributes(text, nameEnd, attributes, count);
        if (alwaysRead(name) || swf.within(open, close)) {
            visitor.onTag(name, std::span<const TagAttribute>(attributes.data(), count));
        }
        position = close + 1;
        const std::string_view raw = rawTextElement(name);
        if (raw.empty() || position >= size) {
            continue;
        }
        const size_t end = findEndTag(text, position, raw);
        if (raw == "script") {
            visitor.onScript(text.substr(position, (end == NPOS ? size : end) - position));
        }
        position = end == NPOS ? size : after(text, end, '>');
    }
}

}  // namespace corvelle
