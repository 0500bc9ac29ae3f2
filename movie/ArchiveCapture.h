#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvelle {

// An address of a capture in a web archive, as the Wayback Machine and the archives built on the same
// replay software write them: .../<1 to 14 digits><optional flag such as id_>/<original http(s) URL>,
// https://web.archive.org/web/20090101000000/http://example.com/game.swf for instance.
struct ArchiveCapture {
    std::string archive;    // the address up to the timestamp: "https://web.archive.org/web/"
    std::string timestamp;  // "20090101000000"
    std::string flag;       // "id_", "im_", ...; empty when the address has none
    std::string original;   // "http://example.com/game.swf", with its query
};

// The capture an address names; nothing when it is not one. The digits must be a whole path segment
// (with the flag: two small letters and "_") followed by an http or https address ("http:/" with one slash,
// as some tools shorten it, counts too and is given back with two).
std::optional<ArchiveCapture> parseArchiveCapture(std::string_view address);

// The address of the raw bytes of original as captured at timestamp: the flag "id_" asks the archive for
// the file as it was, not the replayed form it rewrites.
std::string rawCaptureAddress(std::string_view archive, std::string_view timestamp,
                              std::string_view original);
std::string rawCaptureAddress(const ArchiveCapture& capture);

}  // namespace corvelle
