#include "flash/ScriptLexer.h"

#include <array>
#include <cstring>

#include "flash/ByteSearch.h"
#include "platform/AsciiText.h"

namespace corvelle {
namespace {

using Kind = ScriptToken::Kind;

constexpr auto NPOS = std::string_view::npos;

constexpr std::array<bool, 256> identBytes() {
    std::array<bool, 256> ident{};
    for (int c = 0; c < 256; ++c) {
        ident[static_cast<size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                        (c >= '0' && c <= '9') || c == '_' || c == '$' || c >= 0x80;
    }
    return ident;
}
constexpr std::array<bool, 256> IDENT = identBytes();

// The bytes that end a stretch of identifiers, numbers, blanks and other operators.
constexpr std::array<bool, 256> stopBytes() {
    std::array<bool, 256> stops{};
    for (const char c : std::string_view("\"'`/<-+=()[]{},:;")) {
        stops[static_cast<uint8_t>(c)] = true;
    }
    return stops;
}
constexpr std::array<bool, 256> STOP = stopBytes();

// The words after which a value follows, so that the name before them is no operand: return, typeof,
// case, ... Asked of nearly every stretch, so the length picks the few words to compare.
bool isKeywordBeforeValue(std::string_view word) {
    switch (word.size()) {
        case 2:
            return word == "in" || word == "of" || word == "do";
        case 3:
            return word == "new";
        case 4:
            return word == "case" || word == "void" || word == "else";
        case 5:
            return word == "throw" || word == "yield" || word == "await";
        case 6:
            return word == "return" || word == "typeof" || word == "delete";
        case 10:
            return word == "instanceof";
        default:
            return false;
    }
}

}  // namespace

bool isIdentifierByte(char c) {
    return IDENT[static_cast<uint8_t>(c)];
}

Stretch readStretch(std::string_view text) {
    Stretch s;
    size_t begin = 0;
    while (isScriptBlank(text[begin])) {
        ++begin;
    }
    const size_t end = text.size();
    size_t start = end;
    while (start > begin && (isIdentifierByte(text[start - 1]) || text[start - 1] == '.')) {
        --start;
    }
    while (start < end && text[start] == '.') {
        ++start;
    }
    if (start == end) {
        return s;  // ends with an operator
    }
    s.name = text.substr(start, end - start);
    s.operand = !isKeywordBeforeValue(s.name);
    s.single = start == begin;
    size_t wordEnd = start;
    while (wordEnd > begin && isScriptBlank(text[wordEnd - 1])) {
        --wordEnd;
    }
    size_t wordStart = wordEnd;
    while (wordStart > begin && isIdentifierByte(text[wordStart - 1])) {
        --wordStart;
    }
    s.before = text.substr(wordStart, wordEnd - wordStart);
    return s;
}

ScriptToken ScriptLexer::next() {
    if (m_stopPending) {
        m_stopPending = false;
        return remember(stop(m_at));
    }
    const size_t size = m_script.size();
    while (true) {
        size_t i = m_at;
        // Four bytes a step while none of them is a stop: one branch for four.
        // As numbers, so that four of them are joined by "|" without a branch between them.
        const auto stopAt = [&](size_t k) {
            return static_cast<unsigned>(STOP[static_cast<uint8_t>(m_script[k])]);
        };
        while (i + 4 <= size && !(stopAt(i) | stopAt(i + 1) | stopAt(i + 2) | stopAt(i + 3))) {
            i += 4;
        }
        while (i < size && !stopAt(i)) {
            ++i;
        }
        ScriptToken stretch;
        if (i >= size) {
            m_at = size;
            if (!m_ended) {
                m_ended = true;
                if (takeStretch(size, ';', stretch)) {
                    return remember(stretch);
                }
            }
            return {.kind = Kind::End, .at = size};
        }
        const char c = m_script[i];
        const char next = i + 1 < size ? m_script[i + 1] : '\0';
        // Comments act as blanks between tokens: what stands before them is taken first.
        if ((c == '/' && (next == '/' || next == '*')) || (c == '<' && m_script.substr(i, 4) == "<!--") ||
            (c == '-' && m_script.substr(i, 3) == "-->" && atLineStart(i))) {
            const bool taken = takeStretch(i, ' ', stretch);
            if (c == '/' && next == '*') {
                const size_t close = m_script.find("*/", i + 2);
                m_at = close == NPOS ? size : close + 2;
            } else {
                m_at = endOfLine(i);
            }
            m_stretchStart = m_at;
            if (taken) {
                return remember(stretch);
            }
            continue;
        }
        m_at = i;
        if (takeStretch(i, c, stretch)) {
            m_stopPending = true;
            return remember(stretch);
        }
        return remember(stop(i));
    }
}

// The token of the stop at offset i; reading goes on after it.
ScriptToken ScriptLexer::stop(size_t i) {
    const size_t size = m_script.size();
    const char c = m_script[i];
    const char next = i + 1 < size ? m_script[i + 1] : '\0';
    ScriptToken token{.kind = Kind::Other, .at = i};
    size_t after = i + 1;
    switch (c) {
        case '"':
        case '\'':
        case '`': {
            size_t contentEnd = 0;
            after = skipString(i, contentEnd);
            token = {.kind = Kind::Literal,
                     .text = m_script.substr(i + 1, contentEnd - i - 1),
                     .mark = c,
                     .at = i};
            break;
        }
        case '/':
            if (regexMayStart()) {
                after = skipRegex(i);
                token.kind = Kind::Regex;
            }
            break;
        case '+':
            if (next == '+') {
                after = i + 2;
            } else if (next == '=') {
                after = i + 2;
                token.kind = Kind::AddAssign;
            } else {
                token.kind = Kind::Plus;
            }
            break;
        case '=': {
            const char before = i > 0 ? m_script[i - 1] : ' ';
            if (next == '=' || next == '>' ||
                (before != '\0' && std::strchr("<>!*/%&|^-", before) != nullptr)) {
                while (after < size && (m_script[after] == '=' || m_script[after] == '>')) {
                    ++after;
                }
            } else {
                token.kind = Kind::Assign;
            }
            break;
        }
        case '(':
        case '[':
        case '{':
            token.kind = Kind::Open;
            token.mark = c;
            break;
        case ')':
        case ']':
        case '}':
            token.kind = Kind::Close;
            token.mark = c;
            break;
        case ',':
            token.kind = Kind::Comma;
            break;
        case ':':
            token.kind = Kind::Colon;
            break;
        default:  // ; < -
            break;
    }
    m_at = after;
    m_stretchStart = after;
    return token;
}

// Takes the bytes between the last stop and end as a stretch, when they hold more than blanks.
bool ScriptLexer::takeStretch(size_t end, char stop, ScriptToken& token) {
    size_t last = end;
    while (last > m_stretchStart && isScriptBlank(m_script[last - 1])) {
        --last;
    }
    if (last == m_stretchStart) {
        return false;
    }
    token = {.kind = Kind::Stretch,
             .text = m_script.substr(m_stretchStart, last - m_stretchStart),
             .mark = stop,
             .at = end};
    return true;
}

ScriptToken ScriptLexer::remember(ScriptToken token) {
    m_last = token.kind;
    if (token.kind == Kind::Stretch) {
        m_lastStretch = token.text;
        m_lastEndsWithIdentifier = isIdentifierByte(token.text.back());
    }
    return token;
}

// The string literal whose content starts at from, up to its quote Quote: returns the index after it;
// contentEnd gets the end of its content. A string left open ends at its line's end, except a template
// (Quote "`"). The search looks at sixteen bytes at a time where the processor can: the strings of scripts
// that write markup are long.
template <char Quote>
size_t skipStringFrom(std::string_view script, size_t from, size_t& contentEnd) {
    const size_t size = script.size();
    size_t j = from;
    for (;;) {
        if constexpr (Quote == '`') {
            j = findAnyOf<'\\', Quote>(script, j);
        } else {
            j = findAnyOf<'\\', Quote, '\n'>(script, j);
        }
        if (j >= size) {
            contentEnd = size;
            return size;
        }
        if (script[j] == '\\') {
            j += 2;  // the escaped byte, whatever it is
        } else if (script[j] == Quote) {
            contentEnd = j;
            return j + 1;
        } else {
            contentEnd = j;
            return j;  // left open: it ends with its line
        }
    }
}

size_t ScriptLexer::skipString(size_t open, size_t& contentEnd) const {
    switch (m_script[open]) {
        case '"':
            return skipStringFrom<'"'>(m_script, open + 1, contentEnd);
        case '\'':
            return skipStringFrom<'\''>(m_script, open + 1, contentEnd);
        default:
            return skipStringFrom<'`'>(m_script, open + 1, contentEnd);
    }
}

// Returns the index after the regular expression at open, or open + 1 when it has no end on its line; the
// rest of that line is then taken for division, so a broken line is not searched again for every "/".
size_t ScriptLexer::skipRegex(size_t open) {
    if (open < m_noRegexBefore) {
        return open + 1;
    }
    bool inClass = false;
    for (size_t j = open + 1; j < m_script.size(); ++j) {
        const char c = m_script[j];
        if (c == '\\') {
            ++j;
        } else if (c == '\n') {
            m_noRegexBefore = j;
            return open + 1;  // no regular expression after all
        } else if (c == '[') {
            inClass = true;
        } else if (c == ']') {
            inClass = false;
        } else if (c == '/' && !inClass) {
            return j + 1;
        }
    }
    m_noRegexBefore = m_script.size();
    return open + 1;
}

size_t ScriptLexer::endOfLine(size_t from) const {
    const size_t newline = m_script.find('\n', from);
    return newline == NPOS ? m_script.size() : newline + 1;
}

bool ScriptLexer::atLineStart(size_t at) const {
    while (at > m_stretchStart && (m_script[at - 1] == ' ' || m_script[at - 1] == '\t')) {
        --at;
    }
    return at == 0 || m_script[at - 1] == '\n';
}

// A "/" starts a regular expression where a value may start: not after a value (an identifier, a number,
// a literal, a closing bracket), but after a keyword such as return or typeof.
bool ScriptLexer::regexMayStart() const {
    if (m_last == Kind::Stretch && m_lastEndsWithIdentifier) {
        return !readStretch(m_lastStretch).operand;
    }
    return m_last != Kind::Literal && m_last != Kind::Close && m_last != Kind::Regex;
}

}  // namespace corvelle
