#include "flash/MovieUrl.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "flash/PageTextDecoding.h"
#include "platform/Curl.h"

namespace corvelle {
namespace {

constexpr unsigned SET_FLAGS = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE;

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// scheme ":" as RFC 3986 spells a scheme; a reference that starts so is absolute.
bool hasScheme(std::string_view reference) {
    if (reference.empty() || !isAsciiLetter(reference[0])) {
        return false;
    }
    for (const char c : reference.substr(1)) {
        if (c == ':') {
            return true;
        }
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return false;
}

bool startsWithHttp(std::string_view reference) {
    return startsWithIgnoringCase(reference, "http:") || startsWithIgnoringCase(reference, "https:");
}

// The byte of the escape at text[i] when it is one that libcurl writes for a raw byte of a relative
// reference (a space, or a byte beyond ASCII); -1 otherwise.
int rawByteEscape(std::string_view text, size_t i) {
    if (text[i] != '%' || i + 2 >= text.size()) {
        return -1;
    }
    const int high = hexDigitValue(text[i + 1]);
    const int low = hexDigitValue(text[i + 2]);
    if (high < 0 || low < 0) {
        return -1;
    }
    const int byte = high * 16 + low;
    return byte == 0x20 || byte >= 0x80 ? byte : -1;
}

bool holdsRawByteEscape(std::string_view text) {
    for (size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1)) {
        if (rawByteEscape(text, i) >= 0) {
            return true;
        }
    }
    return false;
}

// libcurl escapes the spaces and the bytes beyond ASCII of a relative reference; they are turned back into
// the page's own characters, which is safe when neither input held such an escape of its own.
std::string unescapeRawBytes(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        const int byte = rawByteEscape(url, i);
        if (byte >= 0) {
            out += static_cast<char>(byte);
            i += 2;
        } else {
            out += url[i];
        }
    }
    return out;
}

struct CurlText {
    char* text = nullptr;
    ~CurlText() { libcurl().free(text); }
};

// The bytes of plain references: letters, digits and "-._~!$&'()*+,;=:@/", with the three that the
// checks of a plain reference look at told apart. Looked up in a table, as every byte of every reference is.
enum PlainByte : uint8_t { NOT_PLAIN, PLAIN, SLASH, COLON, DOT };

constexpr std::array<uint8_t, 256> plainBytes() {
    std::array<uint8_t, 256> plain{};
    for (int c = 0; c < 256; ++c) {
        plain[static_cast<size_t>(c)] =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? PLAIN : NOT_PLAIN;
    }
    for (const char c : std::string_view("-_~!$&'()*+,;=@")) {
        plain[static_cast<uint8_t>(c)] = PLAIN;
    }
    plain['/'] = SLASH;
    plain[':'] = COLON;
    plain['.'] = DOT;
    return plain;
}
constexpr std::array<uint8_t, 256> PLAIN_BYTES = plainBytes();

// Whether reference is plain (see BaseAddress), in one pass over it; dotSegment: a "/." stands in it,
// where a dot segment may start.
bool isPlainReference(std::string_view reference, bool& dotSegment) {
    if (reference.empty()) {
        return false;
    }
    const char* const bytes = reference.data();
    const size_t size = reference.size();
    bool slash = false;  // a "/" came before: a colon no longer stands in the first segment
    bool dot = false;
    for (size_t i = 0; i < size; ++i) {
        // Most bytes are letters and digits: the others, a few in each reference, are looked at closer.
        const uint8_t kind = PLAIN_BYTES[static_cast<uint8_t>(bytes[i])];
        if (kind == PLAIN) {
            continue;
        }
        const bool afterSlash = i > 0 && bytes[i - 1] == '/';
        if (kind == SLASH) {
            if (afterSlash) {
                return false;  // an empty segment
            }
            slash = true;
        } else if (kind == COLON) {
            if (!slash) {
                return false;  // libcurl would take it for a scheme's
            }
        } else if (kind == DOT) {
            dot = dot || afterSlash;
        } else {
            return false;
        }
    }
    dotSegment = dot;
    return true;
}

// RFC 3986 section 5.2.4 on a path that starts with "/": "." and ".." segments go, a ".." taking the
// segment before it along; one that ends the path leaves a "/" at its end. The segments kept are written
// out as they come, a ".." cutting the last one off again.
std::string withoutDotSegments(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    bool endsInFolder = false;
    for (size_t start = 1; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        const bool last = end == path.size();
        if (segment == "..") {
            out.resize(out.empty() ? 0 : out.rfind('/'));
            endsInFolder = last;
        } else if (segment == ".") {
            endsInFolder = last;
        } else {
            out += '/';
            out += segment;
            endsInFolder = false;
        }
        start = end + 1;
    }
    if (out.empty() || endsInFolder) {
        out += '/';
    }
    return out;
}

}  // namespace

std::optional<BaseAddress> BaseAddress::of(std::string_view url) {
    size_t schemeEnd = 0;
    if (startsWithIgnoringCase(url, "http://")) {
        schemeEnd = 7;
    } else if (startsWithIgnoringCase(url, "https://")) {
        schemeEnd = 8;
    } else {
        return std::nullopt;
    }
    // libcurl resolves against a base with a fragment as if the fragment were part of the path.
    const size_t pathStart = url.find('/', schemeEnd);
    if (pathStart == std::string_view::npos || url.find_first_of("%#") != std::string_view::npos ||
        url.substr(0, pathStart).find('?') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view path = url.substr(pathStart, url.find('?', pathStart) - pathStart);
    // libcurl cuts a path with empty segments ("//") its own way.
    if (path.find("//") != std::string_view::npos) {
        return std::nullopt;
    }
    BaseAddress base;
    base.m_origin = url.substr(0, pathStart);
    base.m_folder = path.substr(0, path.rfind('/') + 1);
    base.m_folderDotSegment = base.m_folder.find("/.") != std::string::npos;
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    base.m_ascii = std::all_of(base.m_origin.begin(), base.m_origin.end(), ascii) &&
                   std::all_of(base.m_folder.begin(), base.m_folder.end(), ascii);
    return base;
}

std::optional<std::string> BaseAddress::resolve(std::string_view reference) const {
    bool dotSegment = false;
    if (!isPlainReference(reference, dotSegment)) {
        return std::nullopt;
    }
    const bool fromRoot = reference.front() == '/';
    std::string url;
    url.reserve(m_origin.size() + m_folder.size() + reference.size());
    url.append(m_origin);
    if (!fromRoot) {
        url.append(m_folder);
        // The folder ends with "/": a reference that starts with a dot may start a dot segment there.
        dotSegment = dotSegment || m_folderDotSegment || reference.front() == '.';
    }
    url.append(reference);
    // Most paths hold no dot segment, and only a "/." can start one.
    if (dotSegment) {
        url.replace(m_origin.size(), std::string::npos,
                    withoutDotSegments(std::string_view(url).substr(m_origin.size())));
    }
    return url;
}

bool BaseAddress::resolveWide(std::string_view reference, std::u16string& url) const {
    bool dotSegment = false;
    if (!m_ascii || !isPlainReference(reference, dotSegment)) {
        return false;
    }
    const bool fromRoot = reference.front() == '/';
    if (dotSegment || (!fromRoot && (m_folderDotSegment || reference.front() == '.'))) {
        // Dot segments are taken out of the narrow address, as resolve does.
        const std::string narrow = *resolve(reference);
        url.assign(narrow.begin(), narrow.end());
        return true;
    }
    const std::string_view folder = fromRoot ? std::string_view() : std::string_view(m_folder);
    url.resize(m_origin.size() + folder.size() + reference.size());
    // Every byte is ASCII, and each stands for the UTF-16 unit of the same value.
    char16_t* out = url.data();
    for (const std::string_view part : {std::string_view(m_origin), folder, reference}) {
        out = std::copy(part.begin(), part.end(), out);
    }
    return true;
}

bool isAbsoluteReference(std::string_view reference) {
    return reference.starts_with("//") || hasScheme(reference);
}

bool endsWithSwf(std::string_view text) {
    return text.size() >= 5 && startsWithIgnoringCase(text.substr(text.size() - 4), ".swf") &&
           text[text.size() - 5] != '/';
}

void MovieUrlResolver::Deleter::operator()(Curl_URL* url) const {
    libcurl().urlCleanup(url);
}

MovieUrlResolver::MovieUrlResolver(std::string_view pageAddress) {
    const std::string address(trimmedAscii(pageAddress));
    Handle base(libcurl().url());
    if (base && libcurl().urlSet(base.get(), CURLUPART_URL, address.c_str(), SET_FLAGS) == CURLUE_OK) {
        setParsedBase(std::move(base), address);
    }
}

void MovieUrlResolver::setParsedBase(Handle base, std::string text) {
    m_base = std::move(base);
    m_baseText = std::move(text);
    CurlText written;
    m_plainBase.reset();
    if (libcurl().urlGet(m_base.get(), CURLUPART_URL, &written.text, 0) == CURLUE_OK) {
        m_plainBase = BaseAddress::of(written.text);
    }
}

MovieUrlResolver::~MovieUrlResolver() = default;

void MovieUrlResolver::setBase(std::string_view href) {
    const std::optional<std::string> address = absolute(href);
    if (!address) {
        return;
    }
    Handle base(libcurl().url());
    if (base && libcurl().urlSet(base.get(), CURLUPART_URL, address->c_str(), SET_FLAGS) == CURLUE_OK) {
        setParsedBase(std::move(base), *address);
    }
}

std::optional<std::string> MovieUrlResolver::resolve(std::string_view reference) const {
    return resolveWith(m_base.get(), m_baseText, m_plainBase ? &*m_plainBase : nullptr, reference, true);
}

std::optional<std::string> MovieUrlResolver::absolute(std::string_view reference) const {
    return resolveWith(m_base.get(), m_baseText, m_plainBase ? &*m_plainBase : nullptr, reference, false);
}

std::optional<std::string> MovieUrlResolver::resolveAgainst(std::string_view absoluteBase,
                                                            std::string_view reference) const {
    const std::string address(absoluteBase);
    Handle base(libcurl().url());
    if (!base || libcurl().urlSet(base.get(), CURLUPART_URL, address.c_str(), SET_FLAGS) != CURLUE_OK) {
        return std::nullopt;
    }
    return resolveWith(base.get(), address, nullptr, reference, true);
}

std::string_view MovieUrlResolver::movieReference(std::string_view reference) {
    // A fragment never changes the rest of an address, nor a query the path; a movie's address keeps neither
    // its fragment nor, when its path ends in ".swf", its query, so they are left out before libcurl resolves
    // the rest, and the address it gives needs no more work.
    const std::string_view whole = trimmedAscii(reference);
    const std::string_view kept = whole.substr(0, whole.find('#'));
    const std::string_view path = kept.substr(0, kept.find('?'));
    return endsWithSwf(path) ? path : kept;
}

std::optional<std::string> MovieUrlResolver::resolveWith(Curl_URL* base, std::string_view baseText,
                                                         const BaseAddress* plain, std::string_view reference,
                                                         bool asMovie) const {
    const std::string_view whole = trimmedAscii(reference);
    const std::string_view kept = asMovie ? movieReference(whole) : whole.substr(0, whole.find('#'));
    if (kept.empty()) {
        return std::nullopt;
    }
    if (plain != nullptr) {
        if (std::optional<std::string> url = plain->resolve(kept)) {
            return url;
        }
    }
    const bool absolute = hasScheme(kept);
    // A first segment with a colon ("1x:y.swf") is no scheme, but libcurl would take it for one; "./" in
    // front is how RFC 3986 writes such a relative path.
    const bool colonInFirstSegment =
        !absolute && kept.substr(0, kept.find_first_of("/?")).find(':') != std::string_view::npos;
    const std::string text = colonInFirstSegment ? "./" + std::string(kept) : std::string(kept);
    Handle url(absolute ? libcurl().url() : base != nullptr ? libcurl().urlDup(base) : nullptr);
    if (!url || libcurl().urlSet(url.get(), CURLUPART_URL, text.c_str(), SET_FLAGS) != CURLUE_OK) {
        // An address of another scheme that libcurl does not parse (javascript:, data:) is absolute as it
        // stands; a web address that it does not parse is broken.
        return absolute && !startsWithHttp(text) ? std::optional<std::string>(whole) : std::nullopt;
    }
    CurlText result;
    if (libcurl().urlGet(url.get(), CURLUPART_URL, &result.text, 0) != CURLUE_OK) {
        return std::nullopt;
    }
    const std::string_view resolved = result.text;
    if (resolved.find('%') == std::string_view::npos || holdsRawByteEscape(text) ||
        (!absolute && holdsRawByteEscape(baseText))) {
        return std::string(resolved);
    }
    return unescapeRawBytes(resolved);
}

}  // namespace corvelle
