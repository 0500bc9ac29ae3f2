/*
 * Converts text between narrow bytes and UTF-16. decodeUtf8 is the one place that judges UTF-8:
 * isValidUtf8 runs it over the whole text, and ansiToWide uses that answer to choose between UTF-8
 * and Windows-1252 before it converts anything. The way back, wideToUtf8, always gives UTF-8.
 */
#include "platform/Text.h"

#include <array>
#include <cstdint>

namespace corvelle {
namespace {

// Windows-1252 for 0x80..0x9F; the five bytes the code page leaves undefined map to the C1 control with
// the same number, as the platform's own conversion does.
constexpr std::array<char16_t, 32> CP1252_HIGH = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Outside 0x80..0x9F the code page agrees with Unicode's first 256 characters, so the byte is the
// character.
char16_t cp1252ToWide(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        return CP1252_HIGH[byte - 0x80];
    }
    return byte;
}

// Decodes one UTF-8 sequence at bytes[i]; returns its length, or 0 when it is not valid UTF-8.
size_t decodeUtf8(std::string_view bytes, size_t i, char32_t& out) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
        out = lead;
        return 1;
    }
    size_t length = 0;
    char32_t value = 0;
    // The smallest value that needs this length; anything below it is an overlong form, such as C0
    // 80 for zero, and is rejected at the end.
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[i + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    out = value;
    return length;
}

void appendUtf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
    } else {
        // 0x1F600 leaves 0xF600, whose upper ten bits 0x3D give 0xD83D and lower ten bits 0x200
        // give 0xDE00.
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    char32_t code = 0;
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = decodeUtf8(bytes, i, code);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::u16string ansiToWide(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    // The choice is made for the text as a whole: C3 A9 alone is read as one character, but a
    // single invalid byte elsewhere turns it into two Windows-1252 characters.
    if (isValidUtf8(bytes)) {
        char32_t code = 0;
        for (size_t i = 0; i < bytes.size();) {
            // The length cannot be 0 here, as the text was just found valid; otherwise the loop
            // would not advance.
            i += decodeUtf8(bytes, i, code);
            appendUtf16(out, code);
        }
    } else {
        for (const char byte : bytes) {
            out.push_back(cp1252ToWide(static_cast<unsigned char>(byte)));
        }
    }
    return out;
}

std::string wideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The reverse of appendUtf16: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of i skips the second half.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // Half a surrogate pair has no UTF-8 form, so the replacement character takes its
            // place and the output stays valid.
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            // The upper bits go into the lead byte and six into each byte after it: 0xE9 becomes
            // C3 A9.
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

}  // namespace corvelle
