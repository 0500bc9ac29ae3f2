#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvelle {

// Why a name a movie gives is not fetched: an address of another scheme (file:, javascript:, ftp:), a
// drive path (C:\...) or a network path (\\server\...). Nothing when the name is relative or an http or
// https address, which the player would fetch from the web.
std::optional<std::string> notWebReason(std::string_view name);

// name resolved against base as the player resolves it (RFC 3986): its fragment dropped, its query kept.
// Nothing when no address comes of it.
std::optional<std::string> resolveName(std::string_view base, std::string_view name);

// A movie on disk stands at a file: address, so that its names resolve as they would beside it on a
// server; these turn a path into such an address and back (percent-decoded). pathOfFileUrl gives nothing
// for any other address.
std::string fileUrlOfPath(const std::filesystem::path& path);
std::optional<std::filesystem::path> pathOfFileUrl(std::string_view url);

// Percent-decodes text; an escape that is not two hex digits stays as it is.
std::string percentDecoded(std::string_view text);

}  // namespace corvelle
