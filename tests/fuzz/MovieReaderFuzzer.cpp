// Any bytes as a movie: read as they stand (stored, zlib or LZMA by their signature), and, when they are a
// stored movie, its body compressed again with zlib and with LZMA under the same header, which must give
// the same names, problems and outcome. So the decoders meet valid streams of every shape, and the tag
// walk is held to one reading whatever the compression.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "movie/MovieReader.h"
#include "tests/movie/MovieBuilder.h"

namespace {

bool sameReading(const corvelle::Result<corvelle::MovieNames>& a,
                 const corvelle::Result<corvelle::MovieNames>& b) {
    if (a.outcome != b.outcome || a.reason != b.reason || a.value.problems != b.value.problems ||
        a.value.names.size() != b.value.names.size() || a.value.namesLeftOut != b.value.namesLeftOut) {
        return false;
    }
    for (size_t i = 0; i < a.value.names.size(); ++i) {
        if (a.value.names[i].text != b.value.names[i].text || a.value.names[i].how != b.value.names[i].how) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    corvelle::MovieReadOptions options;
    // Small limits, so that the fuzzer reaches them.
    options.maxNames = 16;
    options.maxScriptTagSize = 2048;
    const auto stored = corvelle::readMovieNames(bytes, options);
    if (!bytes.starts_with("FWS") || bytes.size() < 8) {
        return 0;
    }
    // The declared length counts the header; a stored movie's reading stops there as a compressed one's does.
    const std::string_view body = bytes.substr(8);
    for (const auto kind : {corvelle::test::MovieKind::Zlib, corvelle::test::MovieKind::Lzma}) {
        std::string movie(kind == corvelle::test::MovieKind::Zlib ? "CWS" : "ZWS");
        movie += bytes.substr(3, 5);
        // The fastest levels: what is fuzzed is the reading, not the compressing.
        movie += corvelle::test::compressedBody(body, kind, kind == corvelle::test::MovieKind::Zlib ? 1 : 0);
        if (!sameReading(stored, corvelle::readMovieNames(movie, options))) {
            std::abort();
        }
    }
    return 0;
}
