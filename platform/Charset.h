#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvelle {

// Pages in the character sets they declare. The page scanner works on bytes and decodes only the pieces
// it keeps; these give it the page's character set and decode a piece with it.

// How far into a page its <meta> declaration is looked for.
inline constexpr size_t CHARSET_SCAN_LIMIT = 16384;

// The charset parameter of a Content-Type value ("text/html; charset=Shift_JIS" gives "Shift_JIS");
// empty when it names none. Also reads the content attribute of a <meta http-equiv="Content-Type">.
std::string contentTypeCharset(std::string_view contentType);

// The character set a page declares in its first CHARSET_SCAN_LIMIT bytes: the first <meta charset="...">
// or <meta http-equiv="Content-Type" content="...; charset=..."> outside comments; empty when none.
std::string declaredCharset(std::string_view pageText);

// The character set to read a page in, as a browser picks it: UTF-8 when the page starts with a UTF-8
// byte order mark, else the Content-Type header's (headerCharset), else the page's own declaration;
// empty when there is none.
std::string pageCharset(std::string_view headerCharset, std::string_view pageText);

// Decodes byte strings from one character set (iconv does the work). Only character sets that keep
// ASCII bytes as ASCII are taken, as the scanner finds markup by its ASCII bytes; labels are read as
// browsers read them (ISO-8859-1 and US-ASCII as Windows-1252, GB2312 as GBK, Shift_JIS as Windows-31J,
// whose 0x5C and 0x7E stay "\" and "~").
class TextDecoder {
public:
    explicit TextDecoder(std::string_view charset);
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // False for an empty label, one iconv does not know, and one that does not keep ASCII.
    bool usable() const { return m_converter != nullptr; }
    // The bytes as UTF-16; nothing when the decoder is not usable or the bytes are not valid in its
    // character set (an invalid or incomplete sequence).
    std::optional<std::u16string> decode(std::string_view bytes);
    // decode(), falling back to ansiToWide (UTF-8, else Windows-1252) where it gives nothing.
    std::u16string widen(std::string_view bytes);

private:
    struct Converter;
    std::unique_ptr<Converter> m_converter;
};

// TextDecoder(charset).decode(bytes), for a single piece of text.
std::optional<std::u16string> decodeText(std::string_view bytes, std::string_view charset);

}  // namespace corvelle
