#pragma once

#include <string_view>

namespace corvelle {

// Whether a string found in a movie names a file the movie may load: the whole string is a relative or
// absolute web path (or an http, https, file or ftp address, or a drive path) whose last segment ends in
// an extension a movie loads (swf, xml, txt, json, css, jpg, png, gif, mp3, flv, mp4, bin, ...), optionally
// followed by a query or a fragment. Trace texts and sentences (they hold spaces), flash variables
// ("file=a.swf"), lists, code, compiler source paths (";"-separated, ".as" files), class names and
// namespace URLs (no such extension) are not files.
bool looksLikeLoadedFile(std::string_view text);

}  // namespace corvelle
