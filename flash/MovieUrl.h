#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct Curl_URL;

namespace corvelle {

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

private:
    struct Deleter {
        void operator()(Curl_URL* url) const;
    };
    using Handle = std::unique_ptr<Curl_URL, Deleter>;

    std::optional<std::string> resolveWith(Curl_URL* base, std::string_view baseText,
                                           std::string_view reference, bool asMovie) const;

    Handle m_base;
    std::string m_baseText;
};

// True when reference names its host itself: it has a scheme, or starts with "//".
bool isAbsoluteReference(std::string_view reference);

// True when text ends in ".swf" in any case, with something before the dot.
bool endsWithSwf(std::string_view text);

}  // namespace corvelle
