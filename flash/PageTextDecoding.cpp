#include "flash/PageTextDecoding.h"

#include <algorithm>
#include <cstdint>

namespace corvelle {
namespace {

// Zero, surrogates and values past U+10FFFF come out as U+FFFD; the rest take one to four bytes.
// 0xE9, for instance, splits into 3 and 0x29 and is written as C3 A9.
void appendUtf8(std::string& out, uint32_t code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        code = 0xFFFD;
    }
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads up to maxDigits digits of the given base at text[i]; how many were read goes to count. Stops before
// a value beyond Unicode, so long runs of digits cannot overflow.
uint32_t readNumber(std::string_view text, size_t i, int base, size_t maxDigits, size_t& count) {
    uint32_t value = 0;
    count = 0;
    while (i + count < text.size() && count < maxDigits) {
        const int digit = hexDigitValue(text[i + count]);
        // The range test sees the value before this digit is added, so the result can end one
        // digit past 0x10FFFF. That still fits 32 bits, and appendUtf8 turns it into U+FFFD.
        if (digit < 0 || digit >= base || value > 0x10FFFF) {
            break;
        }
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
        ++count;
    }
    return value;
}

// Decodes the character reference at value[i] ("&..."); returns how many bytes it took, 0 when it is none.
size_t decodeReference(std::string_view value, size_t i, std::string& out) {
    // The names carry their semicolon, so "&amp" without one is left as written.
    static constexpr struct {
        std::string_view name;
        uint32_t code;
    } NAMED[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}, {"nbsp;", 0xA0}};
    const std::string_view rest = value.substr(i + 1);
    for (const auto& named : NAMED) {
        if (startsWithIgnoringCase(rest, named.name)) {
            appendUtf8(out, named.code);
            return 1 + named.name.size();
        }
    }
    if (rest.empty() || rest[0] != '#') {
        return 0;
    }
    const bool hex = rest.size() > 1 && asciiLower(rest[1]) == 'x';
    const size_t digitsAt = hex ? 2 : 1;
    size_t count = 0;
    const uint32_t code = readNumber(rest, digitsAt, hex ? 16 : 10, 8, count);
    if (count == 0) {
        return 0;
    }
    appendUtf8(out, code);
    const size_t end = digitsAt + count;
    // For "&#39;" digitsAt is 1 and count 2, so end is 3 and the total 1 + 3 + 1 = 5 bytes. A
    // numeric reference may lack its semicolon; the total is then 4.
    return 1 + end + (end < rest.size() && rest[end] == ';' ? 1 : 0);
}

}  // namespace

std::string_view trimmedAscii(std::string_view text) {
    // Not find_first_not_of: it looks each byte up in the set of blanks with a call of its own.
    const std::string_view content = trimmed(text, isMarkupSpace);
    return content.empty() ? std::string_view() : content;
}

void appendCharacterReferencesDecoded(std::string_view value, std::string& out) {
    for (size_t i = 0; i < value.size();) {
        const size_t amp = value.find('&', i);
        out.append(value.substr(i, amp == std::string_view::npos ? value.size() - i : amp - i));
        if (amp == std::string_view::npos) {
            return;
        }
        const size_t taken = decodeReference(value, amp, out);
        if (taken == 0) {
            // Only the "&" itself is passed over, so in "&&lt;" the second one is still found and
            // decoded.
            out += '&';
            i = amp + 1;
        } else {
            i = amp + taken;
        }
    }
}

void appendScriptEscapesDecoded(std::string_view literal, std::string& out) {
    for (size_t i = 0; i < literal.size();) {
        const size_t slash = literal.find('\\', i);
        out.append(literal.substr(i, slash == std::string_view::npos ? literal.size() - i : slash - i));
        // A backslash that ends the literal has nothing to escape and is dropped.
        if (slash == std::string_view::npos || slash + 1 >= literal.size()) {
            return;
        }
        const char kind = literal[slash + 1];
        i = slash + 2;
        size_t count = 0;
        switch (kind) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'v':
                out += '\v';
                break;
            case '0':
                out += '\0';
                break;
            case '\r':
                // An escaped line break adds nothing, and CR LF counts as one break.
                i += i < literal.size() && literal[i] == '\n' ? 1 : 0;
                break;
            case '\n':
                break;
            case 'x':
            case 'u': {
                const bool braces = kind == 'u' && i < literal.size() && literal[i] == '{';
                const size_t digitsAt = i + (braces ? 1 : 0);
                const size_t wanted = kind == 'x' ? 2 : braces ? 6 : 4;
                const uint32_t code = readNumber(literal, digitsAt, 16, wanted, count);
                const bool closed =
                    !braces || (digitsAt + count < literal.size() && literal[digitsAt + count] == '}');
                if (count == 0 || (!braces && count < wanted) || !closed) {
                    // i still stands just after the letter, so the digits read are copied as plain
                    // text in the next round: "\x4g" gives "x4g".
                    out += kind;  // cut short: the characters as written
                    break;
                }
                appendUtf8(out, code);
                i = digitsAt + count + (braces ? 1 : 0);
                break;
            }
            default:
                // Quotes, slashes and the backslash itself land here: the escaping backslash goes,
                // the character stays.
                out += kind;
                break;
        }
    }
}

void appendPercentDecoded(std::string_view text, std::string& out) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexDigitValue(text[i + 1]);
            const int low = hexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // The byte is appended without a UTF-8 step, so "%C3%A9" gives the two bytes of
                // one letter.
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        // A "%" without two hex digits behind it is kept alone, so "%%41" gives "%A".
        out += text[i];
    }
}

}  // namespace corvelle
