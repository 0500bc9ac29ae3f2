#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "movie/ByteSource.h"
#include "movie/MovieNames.h"
#include "platform/Result.h"

namespace corvelle {

struct MovieReadOptions {
    // Distinct names kept from one movie; further ones are counted in namesLeftOut.
    size_t maxNames = 1000;
    // A tag that holds scripts is read into memory to be parsed; a larger one is passed over (and said so).
    uint64_t maxScriptTagSize = 64ull << 20;
    // Set by another thread to stop the reading.
    const std::atomic<bool>* cancel = nullptr;
};

// Sprites may not nest; a movie that nests them deeper than this is refused as damaged.
inline constexpr size_t MAX_SPRITE_DEPTH = 16;

// Reads a movie from source and collects the names of the files it may load (see MovieNames): the actions
// of DoAction, DoInitAction, buttons and clip events, ImportAssets and ImportAssets2, and the ABC constant
// pools of DoABC and DoABC2, in the main timeline and inside DefineSprite. Tags are read as the
// decompression gives them; only a tag that holds scripts is held in memory, so memory stays small for
// any movie and time grows with the bytes the movie really holds (never past its declared length).
//
// Fails when the bytes are not a movie (value.isMovie false: "not a Flash movie"), when the movie is damaged
// or cut short (the names found before stay in value), or Cancelled when options.cancel was set. A
// failure to read the source (FileError, InternetError) passes to the caller.
Result<MovieNames> readMovieNames(ByteSource& source, const MovieReadOptions& options = {});
Result<MovieNames> readMovieNames(std::string_view bytes, const MovieReadOptions& options = {});

}  // namespace corvelle
