#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "flash/SwfHeader.h"
#include "movie/ByteSource.h"

namespace corvelle {

// A movie that cannot be read on: damaged, cut short, or more than the reader takes. what() says which, in
// words for the user.
class MovieError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown when the cancel flag stops a read.
class MovieCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// The memory the LZMA decoder may take. A movie's dictionary is never made larger than its declared
// length, so only a movie of more than this whose dictionary is as large needs more; it is refused.
inline constexpr uint64_t LZMA_MEMORY_LIMIT = 256ull << 20;

// The bytes of a movie after its eight-byte header, uncompressed as they are read: stored ("FWS"), zlib
// ("CWS") or LZMA ("ZWS": the five property bytes at offset 12 and the data from offset 17). Never gives
// more than the header declares, however long the compressed data runs on, so a stream that never ends
// ends there; what the data gives short of it simply ends the bytes. Memory stays at a few hundred KiB
// (and the LZMA dictionary) whatever the movie's length.
class MovieStream {
public:
    // source is positioned just after the header. Throws MovieError when the compressed data cannot even
    // be started (LZMA properties missing or beyond the memory limit).
    MovieStream(ByteSource& source, const SwfHeader& header, const std::atomic<bool>* cancel = nullptr);
    ~MovieStream();
    MovieStream(const MovieStream&) = delete;
    MovieStream& operator=(const MovieStream&) = delete;

    // Up to size bytes; fewer only at the end. Throws MovieError for damaged compressed data and
    // MovieCancelled when the cancel flag is set.
    size_t read(void* buffer, size_t size);
    // Exactly size bytes, or MovieError ("cut short").
    void readExact(void* buffer, size_t size);
    // Passes over count bytes; MovieError when the movie ends first.
    void skip(uint64_t count);
    // The offset in the uncompressed movie of the next byte, header included.
    uint64_t position() const { return m_position; }

private:
    struct Decoder;

    // Fills the window with the next uncompressed bytes; false at the end.
    bool refill();
    size_t readSource(void* buffer, size_t size);

    ByteSource& m_source;
    const std::atomic<bool>* m_cancel;
    std::unique_ptr<Decoder> m_decoder;
    uint64_t m_remaining;  // what the header's declared length still allows
    uint64_t m_position = SWF_HEADER_SIZE;
    std::vector<unsigned char> m_window;
    size_t m_begin = 0;
    size_t m_end = 0;
};

}  // namespace corvelle
