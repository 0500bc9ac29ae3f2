#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct Curl_URL;

namespace corvelle {

// A web address taken apart once, so that the plain references of a page resolve against it by RFC 3986
// with string work alone: paths, relative or from the root, of letters, digits and the characters
// "-._~!$&'()*+,;=:@/" (no query, percent sign, backslash, space or byte beyond ASCII, no colon in the first
// segment, no empty segment). Movie references mostly take that shape. On such references libcurl's
// resolution gives the same address (the tests hold the two side by side); all others are left to it.
class BaseAddress {
public:
    // From an http or https address as libcurl writes it, when it holds no percent sign, no fragment and no
    // empty path segment; nothing otherwise.
    static std::optional<BaseAddress> of(std::string_view url);

    // The plain reference resolved; nothing when it is not plain.
    std::optional<std::string> resolve(std::string_view reference) const;

    // The same, written into UTF-16 when the base is all ASCII (as the address then is); false, with url
    // left as it was, when the reference is not plain or the base is not all ASCII.
    bool resolveWide(std::string_view reference, std::u16string& url) const;

private:
    std::string m_origin;             // scheme "://" authority
    std::string m_folder;             // the path up to and with its last "/"
    bool m_folderDotSegment = false;  // the folder holds a "/."
    bool m_ascii = false;             // the origin and the folder are all ASCII
};

// Makes the movie references of one page absolute by RFC 3986 reference resolution, with libcurl's URL
// parser, against the page's address or the href of its <base>. All text is UTF-8.
//
// A movie is named by its address without a fragment, and without the query when the path ends in ".swf"
// (such a query only carries flash variables to the same file). Characters that the page wrote raw (spaces,
// letters beyond ASCII) stay raw, as the tag scanner keeps them. A reference with a scheme that libcurl does
// not parse (javascript:, data:, a drive letter) is already absolute and is kept as it stands; an http or
// https address that it does not parse gives nothing.
class MovieUrlResolver {
public:
    explicit MovieUrlResolver(std::string_view pageAddress);
    ~MovieUrlResolver();
    MovieUrlResolver(const MovieUrlResolver&) = delete;
    MovieUrlResolver& operator=(const MovieUrlResolver&) = delete;

    // Moves the base to href resolved against the page address; an href that gives no URL changes nothing.
    void setBase(std::string_view href);

    // The movie's absolute address, or nothing when the reference cannot be made one.
    std::optional<std::string> resolve(std::string_view reference) const;
    // The same against another absolute address (a viewer page whose query names the movie).
    std::optional<std::string> resolveAgainst(std::string_view absoluteBase,
                                              std::string_view reference) const;
    // reference resolved against the base, with its query and fragment; for addresses that hold movies.
    std::optional<std::string> absolute(std::string_view reference) const;

    // The base taken apart, which resolve uses for plain references; nullptr when the base is not plain.
    const BaseAddress* plainBase() const { return m_plainBase ? &*m_plainBase : nullptr; }

    // What resolve makes absolute of reference: without the blanks around it, its fragment, and its query
    // when its path ends in ".swf".
    static std::string_view movieReference(std::string_view reference);

private:
    struct Deleter {
        void operator()(Curl_URL* url) const;
    };
    using Handle = std::unique_ptr<Curl_URL, Deleter>;

    std::optional<std::string> resolveWith(Curl_URL* base, std::string_view baseText,
                                           const BaseAddress* plain, std::string_view reference,
                                           bool asMovie) const;
    void setParsedBase(Handle base, std::string text);

    Handle m_base;
    std::string m_baseText;
    std::optional<BaseAddress> m_plainBase;  // the base taken apart, for the plain references
};

// True when reference names its host itself: it has a scheme, or starts with "//".
bool isAbsoluteReference(std::string_view reference);

// True when text ends in ".swf" in any case, with something before the dot.
bool endsWithSwf(std::string_view text);

}  // namespace corvelle
