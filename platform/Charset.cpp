/*
 * Finds the label of a page's character set and converts its bytes to UTF-16 with iconv.
 * pageCharset chooses the label, going to the markup scan of declaredCharset last. A TextDecoder
 * maps the label to an iconv name, opens a converter and keeps it only if it passes an ASCII test.
 * Each decode then restarts that one converter, so pieces do not affect each other, but two
 * threads must not use the same decoder at once.
 */
#include "platform/Charset.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <utility>
#include <vector>

#include <iconv.h>

#include "platform/AsciiText.h"
#include "platform/Text.h"

namespace corvelle {
namespace {

constexpr auto NPOS = std::string_view::npos;
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// The iconv name for a label, as browsers map labels to encodings (only where it matters: a label that
// would decode differently, or that iconv does not know).
std::string iconvName(std::string_view label) {
    static constexpr std::pair<std::string_view, std::string_view> ALIASES[] = {
        {"ascii", "CP1252"},        {"us-ascii", "CP1252"},
        {"iso-8859-1", "CP1252"},   {"iso8859-1", "CP1252"},
        {"iso_8859-1", "CP1252"},   {"latin1", "CP1252"},
        {"l1", "CP1252"},           {"x-cp1252", "CP1252"},
        {"gb2312", "GBK"},          {"gb_2312", "GBK"},
        {"gb_2312-80", "GBK"},      {"csgb2312", "GBK"},
        {"x-gbk", "GBK"},           {"chinese", "GBK"},
        {"shift_jis", "CP932"},     {"shift-jis", "CP932"},
        {"sjis", "CP932"},          {"x-sjis", "CP932"},
        {"ms_kanji", "CP932"},      {"csshiftjis", "CP932"},
        {"windows-31j", "CP932"},   {"x-euc-jp", "EUC-JP"},
        {"big5", "BIG5-HKSCS"},     {"cn-big5", "BIG5-HKSCS"},
        {"x-x-big5", "BIG5-HKSCS"}, {"csbig5", "BIG5-HKSCS"},
        {"euc-kr", "CP949"},        {"ks_c_5601-1987", "CP949"},
        {"korean", "CP949"},        {"windows-949", "CP949"},
    };
    // The aliases are in small letters, so the label is folded before comparing. A label not
    // listed goes to iconv in its folded form.
    const std::string key = asciiLowered(label);
    for (const auto& [alias, name] : ALIASES) {
        if (key == alias) {
            return std::string(name);
        }
    }
    return key;
}

// The value after "charset" and "=" in text, quoted or up to ";" or a space; empty when none.
std::string charsetParameter(std::string_view text) {
    const std::string folded = asciiLowered(text);
    // Folding keeps the length, so positions found in folded hold in text, from which the value is
    // cut with its case kept. A "charset" without "=" is passed over: "charset; charset=GBK" gives
    // "GBK".
    for (size_t at = folded.find("charset"); at != NPOS; at = folded.find("charset", at + 1)) {
        size_t i = at + 7;
        while (i < text.size() && isMarkupSpace(text[i])) {
            ++i;
        }
        if (i >= text.size() || text[i] != '=') {
            continue;
        }
        ++i;
        while (i < text.size() && isMarkupSpace(text[i])) {
            ++i;
        }
        if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
            const size_t close = text.find(text[i], i + 1);
            // A quote that is not closed gives an empty result at once; later parameters are not
            // tried.
            return close == NPOS ? std::string()
                                 : std::string(trimmed(text.substr(i + 1, close - i - 1), isMarkupSpace));
        }
        size_t end = i;
        while (end < text.size() && text[end] != ';' && !isMarkupSpace(text[end])) {
            ++end;
        }
        return std::string(text.substr(i, end - i));
    }
    return {};
}

// The attributes of one tag, read from just after its name up to its ">"; position moves past the ">".
struct MetaAttributes {
    std::string charset;
    std::string httpEquiv;
    std::string content;
};

MetaAttributes readAttributes(std::string_view page, size_t& position) {
    MetaAttributes found;
    size_t i = position;
    while (i < page.size() && page[i] != '>') {
        if (isMarkupSpace(page[i]) || page[i] == '/') {
            ++i;
            continue;
        }
        const size_t nameStart = i;
        // The name may be empty when a stray "=" comes first. The "=" is then consumed below, so
        // each turn of the outer loop still moves i forward and the loop ends.
        while (i < page.size() && !isMarkupSpace(page[i]) && page[i] != '/' && page[i] != '>' &&
               page[i] != '=') {
            ++i;
        }
        const std::string name = asciiLowered(page.substr(nameStart, i - nameStart));
        while (i < page.size() && isMarkupSpace(page[i])) {
            ++i;
        }
        std::string_view value;
        if (i < page.size() && page[i] == '=') {
            ++i;
            while (i < page.size() && isMarkupSpace(page[i])) {
                ++i;
            }
            if (i < page.size() && (page[i] == '"' || page[i] == '\'')) {
                const size_t close = page.find(page[i], i + 1);
                // Without a closing quote the value takes the rest of the page text. A ">" between
                // quotes is part of the value and does not end the tag.
                const size_t end = close == NPOS ? page.size() : close;
                value = page.substr(i + 1, end - i - 1);
                i = end == page.size() ? end : end + 1;
            } else {
                const size_t start = i;
                // A slash does not end an unquoted value, so content=text/html stays whole.
                while (i < page.size() && !isMarkupSpace(page[i]) && page[i] != '>') {
                    ++i;
                }
                value = page.substr(start, i - start);
            }
        }
        // The first of two attributes of the same name counts, as in HTML.
        if (name == "charset" && found.charset.empty()) {
            found.charset = trimmed(value, isMarkupSpace);
        } else if (name == "http-equiv" && found.httpEquiv.empty()) {
            // Folded because declaredCharset compares it with "content-type"; the charset and
            // content values keep their case.
            found.httpEquiv = asciiLowered(trimmed(value, isMarkupSpace));
        } else if (name == "content" && found.content.empty()) {
            found.content = value;
        }
    }
    position = i;
    return found;
}

bool startsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
    // at must not exceed text.size(), or the subtraction would wrap; the caller passes positions
    // that find returned. prefix must be in small letters.
    return text.size() - at >= prefix.size() && asciiLowered(text.substr(at, prefix.size())) == prefix;
}

}  // namespace

std::string contentTypeCharset(std::string_view contentType) {
    return charsetParameter(contentType);
}

std::string declaredCharset(std::string_view pageText) {
    // Cutting the view here bounds every search below, including those for the end of a comment or
    // a quote.
    const std::string_view page = pageText.substr(0, std::min(pageText.size(), CHARSET_SCAN_LIMIT));
    for (size_t open = page.find('<'); open != NPOS; open = page.find('<', open + 1)) {
        if (page.compare(open, 4, "<!--") == 0) {
            const size_t close = page.find("-->", open + 4);
            if (close == NPOS) {
                // A comment still open at the end of the scanned part hides all that follows, so
                // no declaration can be found.
                return {};
            }
            // This is the ">" of the "-->", and the loop searches from the byte after it. In "<!--
            // x -->" close is 7 and open becomes 9.
            open = close + 2;
            continue;
        }
        // The byte after "<meta" must be a blank or a slash, so a longer name such as "<metadata"
        // is not taken for it.
        if (!startsWithNoCase(page, open, "<meta") || open + 5 >= page.size() ||
            !(isMarkupSpace(page[open + 5]) || page[open + 5] == '/')) {
            continue;
        }
        size_t position = open + 5;
        const MetaAttributes meta = readAttributes(page, position);
        // Within one tag the charset attribute wins over content. A tag that yields neither lets
        // the search go on to the next one.
        if (!meta.charset.empty()) {
            return meta.charset;
        }
        if (meta.httpEquiv == "content-type") {
            std::string charset = charsetParameter(meta.content);
            if (!charset.empty()) {
                return charset;
            }
        }
        // Resuming behind the attributes keeps a "<" inside a quoted value from being read as a
        // tag. If the tag ran to the end of the text, the next find starts beyond it and gives
        // NPOS.
        open = position;
    }
    return {};
}

std::string pageCharset(std::string_view headerCharset, std::string_view pageText) {
    if (pageText.substr(0, UTF8_BOM.size()) == UTF8_BOM) {
        return "UTF-8";
    }
    // A header value of blanks alone counts as none, so the page's own declaration still gets its
    // turn.
    if (!trimmed(headerCharset, isMarkupSpace).empty()) {
        return std::string(trimmed(headerCharset, isMarkupSpace));
    }
    return declaredCharset(pageText);
}

struct TextDecoder::Converter {
    iconv_t handle;
    ~Converter() { iconv_close(handle); }

    // The bytes in UTF-16, or nothing at the first byte that is not valid.
    std::optional<std::u16string> convert(std::string_view bytes) {
        // The handle keeps its state between calls, and a piece that failed midway may have left
        // it changed.
        iconv(handle, nullptr, nullptr, nullptr, nullptr);  // a fresh start
        // Most sets give at most one unit per byte; a few give two for some characters.
        std::vector<char16_t> out(bytes.size() + 16);
        // iconv takes a non-const pointer, though it does not write to the input.
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        size_t used = 0;
        while (inLeft > 0) {
            // Worked out anew each turn because resize may move the buffer. iconv has advanced in
            // and inLeft past what it converted, so after E2BIG the work goes on from there with
            // used units kept.
            char* next = reinterpret_cast<char*>(out.data() + used);
            size_t outLeft = (out.size() - used) * sizeof(char16_t);
            const size_t before = outLeft;
            const size_t result = iconv(handle, &in, &inLeft, &next, &outLeft);
            used += (before - outLeft) / sizeof(char16_t);
            if (result == static_cast<size_t>(-1)) {
                if (errno != E2BIG) {
                    return std::nullopt;  // EILSEQ or EINVAL: not valid in this set
                }
                out.resize(out.size() * 2);
            }
        }
        return std::u16string(out.data(), used);
    }
};

TextDecoder::TextDecoder(std::string_view charset) {
    if (trimmed(charset, isMarkupSpace).empty()) {
        return;
    }
    // Naming the byte order gives units in the machine's own order; plain "UTF-16" could make
    // iconv put a byte order mark in front.
    const char* utf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
    const iconv_t handle = iconv_open(utf16, iconvName(trimmed(charset, isMarkupSpace)).c_str());
    if (handle == reinterpret_cast<iconv_t>(-1)) {
        return;
    }
    // Owned before the test, so the handle is closed if the test turns the set down.
    std::unique_ptr<Converter> converter(new Converter{handle});
    std::string ascii;
    std::u16string expected;
    // The test string holds the 127 characters 0x01 to 0x7F, and each must come out as the unit of
    // the same value. A set that pairs its bytes, such as UTF-16, fails here. A failed conversion
    // gives nothing, which compares unequal too.
    for (int c = 1; c < 0x80; ++c) {
        ascii.push_back(static_cast<char>(c));
        expected.push_back(static_cast<char16_t>(c));
    }
    if (converter->convert(ascii) == expected) {
        m_converter = std::move(converter);
    }
}

// Defined here because the unique_ptr needs the complete Converter to delete it.
TextDecoder::~TextDecoder() = default;

std::optional<std::u16string> TextDecoder::decode(std::string_view bytes) {
    if (!m_converter) {
        return std::nullopt;
    }
    return m_converter->convert(bytes);
}

std::u16string TextDecoder::widen(std::string_view bytes) {
    std::optional<std::u16string> decoded = decode(bytes);
    // One invalid sequence sends the whole piece to the fallback, not just the bytes at fault.
    return decoded ? std::move(*decoded) : ansiToWide(bytes);
}

std::optional<std::u16string> decodeText(std::string_view bytes, std::string_view charset) {
    // This opens and tests a converter for each call; keep a TextDecoder when there are many
    // pieces.
    return TextDecoder(charset).decode(bytes);
}

}  // namespace corvelle
