#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/AsciiText.h"

namespace corvelle {

// What a stretch holds at its end: the (dotted) identifier a call, an assignment or a "+" may concern.
struct Stretch {
    bool operand = false;     // ends with an identifier or a number that is no keyword
    bool single = false;      // one identifier and nothing else
    std::string_view name;    // the trailing (dotted) identifier
    std::string_view before;  // the word before it
};

namespace scriptbytes {

// Ordered so that identifiers and dots, which make dotted names, come last.
enum Class : uint8_t { PLAIN, BLANK, STOP, IDENTIFIER, DOT };

constexpr bool isIdentifier(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c >= 0x80;
}

// Each byte's class: the bytes that end a stretch of identifiers, numbers, blanks and other operators, the
// bytes of identifiers, the dot and the blanks.
struct Classes {
    uint8_t of[256];
};
constexpr Classes classes() {
    Classes table{};
    for (int c = 0; c < 256; ++c) {
        table.of[c] = isIdentifier(c) ? IDENTIFIER : isScriptBlank(static_cast<char>(c)) ? BLANK : PLAIN;
    }
    for (const char c : std::string_view("\"'`/<-+=()[]{},:;")) {
        table.of[static_cast<uint8_t>(c)] = STOP;
    }
    table.of[static_cast<uint8_t>('.')] = DOT;
    return table;
}
inline constexpr Classes CLASSES = classes();

constexpr uint8_t classOf(char c) {
    return CLASSES.of[static_cast<uint8_t>(c)];
}

constexpr unsigned isStop(char c) {
    return classOf(c) == STOP ? 1U : 0U;
}

bool isKeywordBeforeValue(std::string_view word);

}  // namespace scriptbytes

inline bool isIdentifierByte(char c) {
    return scriptbytes::classOf(c) == scriptbytes::IDENTIFIER;
}

namespace scriptbytes {

#if defined(__SSE2__)
// Bit k set when bytes[k] is an identifier's byte or a dot, for the sixteen bytes at bytes: letters in
// either case (an OR with 0x20 maps the capitals onto the small letters), digits, "_", "$", ".", and the
// bytes beyond ASCII (negative as signed bytes).
inline unsigned nameMask16(const char* bytes) {
    const auto equal = [](__m128i a, char b) { return _mm_cmpeq_epi8(a, _mm_set1_epi8(b)); };
    // Within first..first+span: the distance from first, taken as an unsigned byte, is at most span.
    const auto within = [](__m128i a, char first, char span) {
        const __m128i distance = _mm_sub_epi8(a, _mm_set1_epi8(first));
        return _mm_cmpeq_epi8(_mm_min_epu8(distance, _mm_set1_epi8(span)), distance);
    };
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i letters = within(_mm_or_si128(b, _mm_set1_epi8(0x20)), 'a', 25);
    const __m128i others =
        _mm_or_si128(_mm_or_si128(within(b, '0', 9), _mm_cmplt_epi8(b, _mm_setzero_si128())),
                     _mm_or_si128(_mm_or_si128(equal(b, '_'), equal(b, '$')), equal(b, '.')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(letters, others)));
}
#endif

// Where the run of identifiers' bytes and dots that ends at end begins: a dotted name, read from its end,
// no further back than text's start. Sixteen bytes at a time where the processor can, and where readable
// bytes before text (of the same script) let the sixteen bytes before a short name's end be read at once.
inline size_t nameStart(std::string_view text, size_t end, size_t readable = 0) {
    size_t start = end;
#if defined(__SSE2__)
    while (start > 0 && start + readable >= 16) {
        if (const unsigned others = ~nameMask16(text.data() + start - 16) & 0xFFFFU; others != 0) {
            // After the last byte that is neither, or text's start if that comes later.
            const size_t after = start + static_cast<size_t>(32 - __builtin_clz(others));
            return after > 16 ? after - 16 : 0;
        }
        if (start <= 16) {
            return 0;
        }
        start -= 16;
    }
#endif
    while (start > 0 && classOf(text[start - 1]) >= IDENTIFIER) {
        --start;
    }
    return start;
}

}  // namespace scriptbytes

// text holds something besides blanks and ends with its last non-blank byte; the readable bytes before it
// belong to the same script. Written into s where the reader keeps it: a Stretch returned and copied made
// the processor wait for its parts, stored one at a time, to be read back as one.
inline void readStretch(std::string_view text, size_t readable, Stretch& s) {
    using namespace scriptbytes;
    size_t begin = 0;
    while (classOf(text[begin]) == BLANK) {
        ++begin;
    }
    const size_t end = text.size();
    // The blanks before begin end the name, if nothing else does.
    size_t start = nameStart(text, end, readable);
    while (start < end && text[start] == '.') {
        ++start;
    }
    if (start == end) {
        s = Stretch();  // ends with an operator
        return;
    }
    s.name = text.substr(start, end - start);
    s.operand = !isKeywordBeforeValue(s.name);
    s.single = start == begin;
    size_t wordEnd = start;
    while (wordEnd > begin && classOf(text[wordEnd - 1]) == BLANK) {
        --wordEnd;
    }
    size_t wordStart = wordEnd;
    while (wordStart > begin && classOf(text[wordStart - 1]) == IDENTIFIER) {
        --wordStart;
    }
    s.before = text.substr(wordStart, wordEnd - wordStart);
}

inline Stretch readStretch(std::string_view text, size_t readable = 0) {
    Stretch s;
    readStretch(text, readable, s);
    return s;
}

namespace scriptbytes {}  // namespace scriptbytes

// Cuts script text into tokens without running it, and hands them to a reader as it goes: the string
// literals, what joins and surrounds them ("+", "=", "+=", brackets, commas, colons), and between these
// stretches of whatever else stands there (identifiers, numbers, keywords, other operators), each taken as
// one. Comments (//, /* */, and <!-- and --> lines) are passed over as blanks; a "/" starts a regular
// expression where a value may start, as a script engine decides.
//
// The reader is called with the offset of the stop each token stands at (for a stretch, of the stop after
// it):
//   onStretch(at, text, stop)  the bytes between two stops, without their trailing blanks; stop: the stop
//                              that follows (a blank where a comment follows, ";" at the end)
//   onLiteral(at, text, quote) a string literal's content, escapes as written; a string left open ends
//                              with its line
//   onPlus(at), onAssign(at, adding) for "=" and "+=", onOpen(at, bracket), onClose(at, bracket),
//   onComma(at), onColon(at), onRegex(at) for a regular expression literal (a value, as after ")"),
//   onOther(at) for any other operator at a stop (";", "<", "-", "/", "++", "==", "=>", ...), and onEnd(at).
// A stretch and the stop after it are found in one step and handed on one after the other.
class ScriptLexer {
public:
    explicit ScriptLexer(std::string_view script) : m_script(script) {}

    template <typename Reader>
    void read(Reader& reader);

private:
    // What the last token was, as far as a "/" after it needs to know.
    enum class Last : uint8_t { Start, Stretch, Value, Other };

    size_t skipComment(size_t at, char c) const;
    bool commentAt(size_t at) const;
    size_t skipString(size_t open, size_t& contentEnd) const;
    size_t skipRegex(size_t open);
    size_t skipEqualsRun(size_t at) const;
    bool atLineStart(size_t at) const;
    bool regexMayStart() const;

    std::string_view m_script;
    size_t m_stretchStart = 0;   // where the bytes after the last stop begin
    size_t m_noRegexBefore = 0;  // a regular expression found no end before here
    Last m_last = Last::Start;
    std::string_view m_lastStretch;  // the last stretch, when it was the last token
};

template <typename Reader>
void ScriptLexer::read(Reader& reader) {
    using scriptbytes::isStop;
    const std::string_view s = m_script;
    const size_t size = s.size();
    size_t at = 0;  // where reading goes on
    // The bytes after the last stop up to end, without trailing blanks: handed on as a stretch, when they
    // hold more than blanks.
    const auto takeStretch = [&](size_t end, char stop) {
        size_t last = end;
        while (last > m_stretchStart && scriptbytes::classOf(s[last - 1]) == scriptbytes::BLANK) {
            --last;
        }
        if (last == m_stretchStart) {
            return;
        }
        const std::string_view text = s.substr(m_stretchStart, last - m_stretchStart);
        m_last = Last::Stretch;
        m_lastStretch = text;
        reader.onStretch(end, text, stop);
    };
    while (true) {
        size_t i = at;
        // Four bytes a step while none of them is a stop: one branch for four. As numbers, so that four of
        // them are joined by "|" without a branch between them.
        while (i + 4 <= size && !(isStop(s[i]) | isStop(s[i + 1]) | isStop(s[i + 2]) | isStop(s[i + 3]))) {
            i += 4;
        }
        while (i < size && !isStop(s[i])) {
            ++i;
        }
        if (i >= size) {
            takeStretch(size, ';');
            reader.onEnd(size);
            return;
        }
        const char c = s[i];
        const char next = i + 1 < size ? s[i + 1] : '\0';
        // Comments act as blanks between tokens: what stands before them is taken first.
        if ((c == '/' && (next == '/' || next == '*')) || ((c == '<' || c == '-') && commentAt(i))) {
            takeStretch(i, ' ');
            at = skipComment(i, c);
            m_stretchStart = at;
            continue;
        }
        takeStretch(i, c);
        size_t after = i + 1;
        Last last = Last::Other;
        switch (c) {
            case '"':
            case '\'':
            case '`': {
                size_t contentEnd = 0;
                after = skipString(i, contentEnd);
                reader.onLiteral(i, s.substr(i + 1, contentEnd - i - 1), c);
                last = Last::Value;
                break;
            }
            case '/':
                if (regexMayStart()) {
                    after = skipRegex(i);
                    reader.onRegex(i);
                    last = Last::Value;
                } else {
                    reader.onOther(i);
                }
                break;
            case '+':
                if (next == '+') {
                    after = i + 2;
                    reader.onOther(i);
                } else if (next == '=') {
                    after = i + 2;
                    reader.onAssign(i, true);
                } else {
                    reader.onPlus(i);
                }
                break;
            case '=': {
                const char before = i > 0 ? s[i - 1] : ' ';
                if (next == '=' || next == '>' || before == '<' || before == '>' || before == '!' ||
                    before == '*' || before == '/' || before == '%' || before == '&' || before == '|' ||
                    before == '^' || before == '-') {
                    after = skipEqualsRun(after);
                    reader.onOther(i);
                } else {
                    reader.onAssign(i, false);
                }
                break;
            }
            case '(':
            case '[':
            case '{':
                reader.onOpen(i, c);
                break;
            case ')':
            case ']':
            case '}':
                reader.onClose(i, c);
                last = Last::Value;
                break;
            case ',':
                reader.onComma(i);
                break;
            case ':':
                reader.onColon(i);
                break;
            default:  // ; < -
                reader.onOther(i);
                break;
        }
        m_last = last;
        at = after;
        m_stretchStart = after;
    }
}

}  // namespace corvelle
