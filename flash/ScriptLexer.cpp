#include "flash/ScriptLexer.h"

#include "flash/ByteSearch.h"
#include "platform/AsciiText.h"

namespace corvelle {
namespace {

constexpr auto NPOS = std::string_view::npos;

}  // namespace

// The words after which a value follows, so that the name before them is no operand: return, typeof,
// case, ... Asked of nearly every stretch, so the length picks the few words to compare.
bool scriptbytes::isKeywordBeforeValue(std::string_view word) {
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

// Whether the "<" or "-" at at starts a comment line: "<!--", or "-->" first on its line.
bool ScriptLexer::commentAt(size_t at) const {
    if (m_script[at] == '<') {
        return m_script.substr(at, 4) == "<!--";
    }
    return m_script.substr(at, 3) == "-->" && atLineStart(at);
}

// The offset after the comment at at, which starts with c.
size_t ScriptLexer::skipComment(size_t at, char c) const {
    if (c == '/' && m_script[at + 1] == '*') {
        const size_t close = m_script.find("*/", at + 2);
        return close == NPOS ? m_script.size() : close + 2;
    }
    const size_t newline = m_script.find('\n', at);
    return newline == NPOS ? m_script.size() : newline + 1;
}

// The end of a run of "=" and ">" that starts at at: the rest of "===", "==>", ">>=".
size_t ScriptLexer::skipEqualsRun(size_t at) const {
    while (at < m_script.size() && (m_script[at] == '=' || m_script[at] == '>')) {
        ++at;
    }
    return at;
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

bool ScriptLexer::atLineStart(size_t at) const {
    while (at > m_stretchStart && (m_script[at - 1] == ' ' || m_script[at - 1] == '\t')) {
        --at;
    }
    return at == 0 || m_script[at - 1] == '\n';
}

// A "/" starts a regular expression where a value may start: not after a value (an identifier, a number,
// a literal, a closing bracket), but after a keyword such as return or typeof.
bool ScriptLexer::regexMayStart() const {
    if (m_last == Last::Stretch) {
        return !isIdentifierByte(m_lastStretch.back()) ||
               !readStretch(m_lastStretch, static_cast<size_t>(m_lastStretch.data() - m_script.data()))
                    .operand;
    }
    return m_last != Last::Value;
}

}  // namespace corvelle
