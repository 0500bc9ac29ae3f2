/*
 * Turns a stored, zlib or LZMA movie body into one forward stream of plain bytes. The constructor
 * prepares the decoder; after that read and skip take bytes from a window, and refill decodes the
 * next part once the window is used up. Each refill lowers the count of bytes that the declared
 * length still allows, and that count bounds the output. The source is read through one method,
 * which is also where cancelling is noticed.
 */
#include "movie/MovieStream.h"

#include <algorithm>
#include <cstring>

#include <lzma.h>
#include <zlib.h>

namespace corvelle {
namespace {

constexpr size_t WINDOW_SIZE = 256 * 1024;
constexpr size_t INPUT_SIZE = 64 * 1024;
// After the header of an LZMA movie: the compressed length (unused) and the five property bytes.
constexpr size_t LZMA_PREFIX_SIZE = 9;
constexpr size_t LZMA_PROPERTIES_SIZE = 5;
constexpr uint32_t LZMA_SMALLEST_DICTIONARY = 4096;

constexpr const char* CUT_SHORT = "the movie is cut short";

}  // namespace

// compression stays None until the library's start call has succeeded, so the destructor ends only
// a decoder that was really started. It also tells refill which branch to take.
struct MovieStream::Decoder {
    SwfHeader::Compression compression = SwfHeader::Compression::None;
    z_stream zlib{};
    lzma_stream lzma = LZMA_STREAM_INIT;
    std::vector<unsigned char> input;
    bool inputEnded = false;
    bool ended = false;

    ~Decoder() {
        if (compression == SwfHeader::Compression::Zlib) {
            inflateEnd(&zlib);
        } else if (compression == SwfHeader::Compression::Lzma) {
            lzma_end(&lzma);
        }
    }
};

MovieStream::MovieStream(ByteSource& source, const SwfHeader& header, const std::atomic<bool>* cancel)
    : m_source(source),
      m_cancel(cancel),
      m_decoder(std::make_unique<Decoder>()),
      m_remaining(header.declaredLength > SWF_HEADER_SIZE ? header.declaredLength - SWF_HEADER_SIZE : 0),
      m_window(WINDOW_SIZE) {
    Decoder& decoder = *m_decoder;
    if (header.compression == SwfHeader::Compression::None) {
        return;
    }
    decoder.input.resize(INPUT_SIZE);
    if (header.compression == SwfHeader::Compression::Zlib) {
        // inflateInit needs the input and allocator fields set beforehand; the zeroed z_stream
        // means no input yet and zlib's default allocator.
        if (inflateInit(&decoder.zlib) != Z_OK) {
            throw MovieError("cannot start the zlib decoder");
        }
        decoder.compression = header.compression;
        return;
    }
    unsigned char prefix[LZMA_PREFIX_SIZE];
    size_t got = 0;
    while (got < sizeof prefix) {
        const size_t count = readSource(prefix + got, sizeof prefix - got);
        if (count == 0) {
            throw MovieError("the movie is cut short in its LZMA properties");
        }
        got += count;
    }
    // The decoder's own header: the five properties and an unknown uncompressed size. A dictionary larger
    // than the whole movie is never used, so it is cut down to the declared length.
    unsigned char alone[13];
    // Skips the four bytes of compressed length. Byte 0 of the copy packs the coding parameters,
    // and bytes 1 to 4 are the dictionary size, lowest byte first.
    std::memcpy(alone, prefix + 4, LZMA_PROPERTIES_SIZE);
    uint32_t dictionary = 0;
    for (int i = 0; i < 4; ++i) {
        dictionary |= uint32_t{alone[1 + i]} << (8 * i);
    }
    // With 1,000,000 bytes remaining, a dictionary of 8 MiB is cut to 1,000,000; with 100
    // remaining, it is cut to 4096. The cast below loses nothing, since needed is then smaller
    // than a 32-bit value.
    const uint64_t needed = std::max<uint64_t>(m_remaining, LZMA_SMALLEST_DICTIONARY);
    if (dictionary > needed) {
        dictionary = static_cast<uint32_t>(needed);
        for (int i = 0; i < 4; ++i) {
            alone[1 + i] = static_cast<unsigned char>(dictionary >> (8 * i));
        }
    }
    std::memset(alone + LZMA_PROPERTIES_SIZE, 0xFF, 8);
    if (lzma_alone_decoder(&decoder.lzma, LZMA_MEMORY_LIMIT) != LZMA_OK) {
        throw MovieError("cannot start the LZMA decoder");
    }
    decoder.compression = header.compression;
    // The decoder reads its header as the first input.
    std::memcpy(decoder.input.data(), alone, sizeof alone);
    // Leaves the 13 header bytes as pending input, so refill decodes them before it reads the
    // source into the same buffer.
    decoder.lzma.next_in = decoder.input.data();
    decoder.lzma.avail_in = sizeof alone;
}

MovieStream::~MovieStream() = default;

size_t MovieStream::readSource(void* buffer, size_t size) {
    // Looked at before each source read, so bytes already in the window are still given after the
    // flag is set. Relaxed order is enough because no other data is passed along with the flag.
    if (m_cancel != nullptr && m_cancel->load(std::memory_order_relaxed)) {
        throw MovieCancelled();
    }
    return m_source.read(buffer, size);
}

// Call only with an empty window: whatever it still held is dropped. After a false, further calls
// give false too, because either nothing remains or ended stays set.
bool MovieStream::refill() {
    m_begin = 0;
    m_end = 0;
    Decoder& decoder = *m_decoder;
    if (m_remaining == 0 || decoder.ended) {
        return false;
    }
    // Output space never exceeds what the header still allows, so the subtraction at the end
    // cannot wrap and surplus data is never given out.
    const size_t room = static_cast<size_t>(std::min<uint64_t>(m_window.size(), m_remaining));
    if (decoder.compression == SwfHeader::Compression::None) {
        m_end = readSource(m_window.data(), room);
        decoder.ended = m_end == 0;
    } else if (decoder.compression == SwfHeader::Compression::Zlib) {
        z_stream& zlib = decoder.zlib;
        zlib.next_out = m_window.data();
        zlib.avail_out = static_cast<uInt>(room);
        // A decoder may take input without giving output, as it does for headers, so this goes on
        // until at least one byte appears or the stream ends. Returning with none would look like
        // the movie's end.
        while (zlib.avail_out == room && !decoder.ended) {
            if (zlib.avail_in == 0 && !decoder.inputEnded) {
                const size_t count = readSource(decoder.input.data(), decoder.input.size());
                decoder.inputEnded = count == 0;
                zlib.next_in = decoder.input.data();
                zlib.avail_in = static_cast<uInt>(count);
            }
            const int status = inflate(&zlib, Z_NO_FLUSH);
            // Z_BUF_ERROR only means that no progress was possible. While the source has more, the
            // next turn fetches it; once the input has ended, the bytes decoded so far are all
            // there are.
            if (status == Z_STREAM_END || (status == Z_BUF_ERROR && decoder.inputEnded)) {
                decoder.ended = true;
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                throw MovieError(std::string("the movie's zlib data is damaged") +
                                 (zlib.msg != nullptr ? std::string(": ") + zlib.msg : std::string()));
            }
        }
        m_end = room - zlib.avail_out;
    } else {
        lzma_stream& lzma = decoder.lzma;
        lzma.next_out = m_window.data();
        lzma.avail_out = room;
        while (lzma.avail_out == room && !decoder.ended) {
            if (lzma.avail_in == 0 && !decoder.inputEnded) {
                const size_t count = readSource(decoder.input.data(), decoder.input.size());
                decoder.inputEnded = count == 0;
                lzma.next_in = decoder.input.data();
                lzma.avail_in = count;
            }
            // LZMA_FINISH tells the decoder that no input will follow. inputEnded is never
            // cleared, as liblzma does not allow a return to LZMA_RUN afterwards.
            const lzma_ret status = lzma_code(&lzma, decoder.inputEnded ? LZMA_FINISH : LZMA_RUN);
            // Movies often end their stream without an end marker: the input's end ends the bytes.
            if (status == LZMA_STREAM_END || (status == LZMA_BUF_ERROR && decoder.inputEnded)) {
                decoder.ended = true;
            } else if (status == LZMA_MEMLIMIT_ERROR) {
                throw MovieError("the movie's LZMA dictionary needs more than " +
                                 std::to_string(LZMA_MEMORY_LIMIT >> 20) + " MiB");
            } else if (status != LZMA_OK && status != LZMA_BUF_ERROR) {
                throw MovieError("the movie's LZMA data is damaged");
            }
        }
        m_end = room - lzma.avail_out;
    }
    m_remaining -= m_end;
    return m_end > 0;
}

size_t MovieStream::read(void* buffer, size_t size) {
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        // Refilling only when the window is used up lets one read span several windows, and a
        // short count comes only from the end of the bytes.
        if (m_begin == m_end && !refill()) {
            break;
        }
        const size_t count = std::min(size - done, m_end - m_begin);
        std::memcpy(out + done, m_window.data() + m_begin, count);
        m_begin += count;
        done += count;
    }
    m_position += done;
    return done;
}

void MovieStream::readExact(void* buffer, size_t size) {
    if (read(buffer, size) != size) {
        throw MovieError(CUT_SHORT);
    }
}

// There is no seeking: skipped bytes are still decoded, so passing over a large tag costs time but
// no memory. A count beyond the end stops with MovieError once the bytes run out.
void MovieStream::skip(uint64_t count) {
    while (count > 0) {
        if (m_begin == m_end && !refill()) {
            throw MovieError(CUT_SHORT);
        }
        const size_t step = static_cast<size_t>(std::min<uint64_t>(count, m_end - m_begin));
        m_begin += step;
        m_position += step;
        count -= step;
    }
}

}  // namespace corvelle
