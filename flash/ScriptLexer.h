#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvelle {

// One token of script text, as far as reading its strings needs: the string literals, what joins and
// surrounds them ("+", "=", "+=", brackets, commas, colons), and between these stretches of whatever else
// stands there (identifiers, numbers, keywords, other operators), each taken as one.
struct ScriptToken {
    enum class Kind : uint8_t {
        Stretch,    // the bytes between two stops, without their trailing blanks
        Literal,    // a string literal's content, escapes as written; a string left open ends with its line
        Plus,       // "+"
        AddAssign,  // "+="
        Assign,     // "="
        Open,       // "(", "[" or "{"
        Close,      // ")", "]" or "}"
        Comma,
        Colon,
        Regex,  // a regular expression literal: a value, as after ")"
        Other,  // any other operator at a stop: ";", "<", "-", "/", "++", "==", "=>", ...
        End,
    };

    Kind kind = Kind::End;
    std::string_view text{};  // a Stretch's or a Literal's bytes
    // A Literal's quote, an Open's or Close's bracket; for a Stretch, the stop that follows it (a blank
    // where a comment follows, ";" at the end).
    char mark = 0;
    size_t at = 0;  // the offset of the stop: for a Stretch, of the stop after it
};

// What a stretch holds at its end: the (dotted) identifier a call, an assignment or a "+" may concern.
struct Stretch {
    bool operand = false;     // ends with an identifier or a number that is no keyword
    bool single = false;      // one identifier and nothing else
    std::string_view name;    // the trailing (dotted) identifier
    std::string_view before;  // the word before it
};

// text holds something besides blanks and ends with its last non-blank byte.
Stretch readStretch(std::string_view text);

bool isIdentifierByte(char c);

// Cuts script text into tokens without running it. Comments (//, /* */, and <!-- and --> lines) are passed
// over as blanks; a "/" starts a regular expression where a value may start, as a script engine decides.
class ScriptLexer {
public:
    explicit ScriptLexer(std::string_view script) : m_script(script) {}

    // The next token; End, over and over, after the last.
    ScriptToken next();

private:
    ScriptToken stop(size_t at);
    bool takeStretch(size_t end, char stop, ScriptToken& token);
    size_t skipString(size_t open, size_t& contentEnd) const;
    size_t skipRegex(size_t open);
    size_t endOfLine(size_t from) const;
    bool atLineStart(size_t at) const;
    bool regexMayStart() const;
    ScriptToken remember(ScriptToken token);

    std::string_view m_script;
    size_t m_at = 0;             // where reading goes on
    size_t m_stretchStart = 0;   // where the bytes after the last stop begin
    bool m_stopPending = false;  // the stop at m_at follows a stretch already given
    bool m_ended = false;
    size_t m_noRegexBefore = 0;                         // a regular expression found no end before here
    ScriptToken::Kind m_last = ScriptToken::Kind::End;  // the last token given, End before the first
    bool m_lastEndsWithIdentifier = false;              // ... a stretch whose last byte ends an identifier
    std::string_view m_lastStretch;
};

}  // namespace corvelle
