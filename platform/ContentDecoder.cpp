/*
 * Decodes a body piece by piece according to its Content-Encoding. forCoding reads the header
 * value and makes a decoder, whose constructor picks one engine for the coding. Each decode call
 * passes the caller's buffers to that engine and reports how much input was consumed and how much
 * output was written. The engine keeps its state between calls, so a decoder serves one stream,
 * its pieces must come in order, and input not consumed must be offered again. Damaged data raises
 * ContentDecodingError.
 */
#include "platform/ContentDecoder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include <brotli/decode.h>
// Input that zlib only reads is declared const.
#define ZLIB_CONST
#include <zlib.h>

#include "platform/AsciiText.h"

namespace corvelle {
namespace {

constexpr int MAX_WINDOW_BITS = 15;
// Added to the window bits, zlib takes a gzip or a zlib header, whichever comes.
constexpr int DETECT_HEADER = 32;

// "deflate" should come with a zlib header, but some servers send the bare stream; the first two bytes
// tell which, as they do for browsers.
bool hasZlibHeader(unsigned char first, unsigned char second) {
    // The low four bits name the method, the high four give the window size (7 is 32 KiB), and the
    // two bytes as one big-endian number must divide by 31. For 0x78 0x9C that is 30876, or 31 *
    // 996.
    return (first & 0x0F) == Z_DEFLATED && (first >> 4) <= 7 && ((first << 8) | second) % 31 == 0;
}

// zlib counts in unsigned int; a reader never asks for that much at once, so clamping loses nothing.
uInt clamped(size_t size) {
    return static_cast<uInt>(std::min<size_t>(size, UINT_MAX));
}

}  // namespace

std::optional<ContentCoding> contentCodingNamed(std::string_view value) {
    value = trimmedHeaderText(value);
    // Empty text counts as identity, which lets forCoding accept an empty header and empty list
    // elements, as in "gzip,".
    if (value.empty() || equalsIgnoringCase(value, "identity")) {
        return ContentCoding::Identity;
    }
    if (equalsIgnoringCase(value, "gzip") || equalsIgnoringCase(value, "x-gzip")) {
        return ContentCoding::Gzip;
    }
    if (equalsIgnoringCase(value, "deflate")) {
        return ContentCoding::Deflate;
    }
    if (equalsIgnoringCase(value, "br")) {
        return ContentCoding::Brotli;
    }
    return std::nullopt;
}

class ContentDecoder::Engine {
public:
    virtual ~Engine() = default;
    // As ContentDecoder::decode; sets finished at the end of the coded stream.
    virtual size_t decode(const char* input, size_t inputSize, size_t& consumed, char* output,
                          size_t outputSize, bool& finished) = 0;
};

class ContentDecoder::Identity final : public ContentDecoder::Engine {
public:
    size_t decode(const char* input, size_t inputSize, size_t& consumed, char* output, size_t outputSize,
                  bool&) override {
        // Takes the smaller of the two sizes: with 10 bytes in and room for 4, it consumes 4. The
        // finished flag is left alone, as plain bytes carry no end mark.
        consumed = std::min(inputSize, outputSize);
        std::memcpy(output, input, consumed);
        return consumed;
    }
};

class ContentDecoder::Zlib final : public ContentDecoder::Engine {
public:
    explicit Zlib(bool gzip) : m_gzip(gzip) {}
    ~Zlib() override {
        if (m_initialised) {
            inflateEnd(&m_z);
        }
    }
    Zlib(const Zlib&) = delete;
    Zlib& operator=(const Zlib&) = delete;

    size_t decode(const char* input, size_t inputSize, size_t& consumed, char* output, size_t outputSize,
                  bool& finished) override {
        // zlib is started with the first input rather than in the constructor, because for deflate
        // the window bits depend on the first two bytes.
        if (!m_initialised) {
            if (m_gzip) {
                // 15 + 32 makes 47. In the deflate branch below, 15 expects a zlib header, and -15
                // tells zlib that the stream is bare.
                start(MAX_WINDOW_BITS + DETECT_HEADER);
            } else if (inputSize >= 2) {
                const bool zlib =
                    hasZlibHeader(static_cast<unsigned char>(input[0]), static_cast<unsigned char>(input[1]));
                start(zlib ? MAX_WINDOW_BITS : -MAX_WINDOW_BITS);
            } else {
                // consumed is still 0 from ContentDecoder::decode, so the caller must keep a
                // single byte and pass it again together with the next.
                return 0;  // the header needs both bytes
            }
        }
        // Set on each call, as the caller's buffers may differ from the last ones; what zlib
        // remembers of the stream lives in m_z.
        m_z.next_in = reinterpret_cast<const Bytef*>(input);
        m_z.avail_in = clamped(inputSize);
        m_z.next_out = reinterpret_cast<Bytef*>(output);
        m_z.avail_out = clamped(outputSize);
        // Taken after clamping, so that the differences below are what zlib really read and wrote.
        const uInt inputBefore = m_z.avail_in;
        const uInt outputBefore = m_z.avail_out;
        const int status = inflate(&m_z, Z_NO_FLUSH);
        consumed = inputBefore - m_z.avail_in;
        switch (status) {
            case Z_STREAM_END:
                // Bytes that follow the end of the stream are not counted in consumed.
                finished = true;
                break;
            case Z_OK:
            case Z_BUF_ERROR:  // no progress possible until more input comes
                break;
            case Z_MEM_ERROR:
                throw ContentDecodingError("out of memory");
            default:
                // zlib may leave msg null, for example when the stream asks for a preset
                // dictionary, hence the text of our own.
                throw ContentDecodingError(m_z.msg != nullptr ? m_z.msg : "the compressed data is damaged");
        }
        return outputBefore - m_z.avail_out;
    }

private:
    void start(int windowBits) {
        if (inflateInit2(&m_z, windowBits) != Z_OK) {
            throw ContentDecodingError("cannot start decoding: out of memory");
        }
        // Set after success alone, so the destructor calls inflateEnd only for a stream that was
        // started.
        m_initialised = true;
    }

    bool m_gzip;
    // Zeroed because inflateInit2 reads the allocator fields; null there selects zlib's default
    // allocation.
    z_stream m_z{};
    bool m_initialised = false;
};

class ContentDecoder::Brotli final : public ContentDecoder::Engine {
public:
    // The null arguments select brotli's default allocation. If the constructor throws, the
    // destructor does not run, and there is no state to release.
    Brotli() : m_state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {
        if (m_state == nullptr) {
            throw ContentDecodingError("cannot start decoding: out of memory");
        }
    }
    ~Brotli() override { BrotliDecoderDestroyInstance(m_state); }
    Brotli(const Brotli&) = delete;
    Brotli& operator=(const Brotli&) = delete;

    size_t decode(const char* input, size_t inputSize, size_t& consumed, char* output, size_t outputSize,
                  bool& finished) override {
        size_t availableIn = inputSize;
        const auto* nextIn = reinterpret_cast<const uint8_t*>(input);
        size_t availableOut = outputSize;
        auto* nextOut = reinterpret_cast<uint8_t*>(output);
        // The call advances both pointers and lowers both counts, from which the amounts read and
        // written are worked out.
        const BrotliDecoderResult result =
            BrotliDecoderDecompressStream(m_state, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        consumed = inputSize - availableIn;
        // The two results not named here, a need for more input or for more output room, are
        // ordinary: the call returns what it has and the stream goes on.
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            finished = true;
        } else if (result == BROTLI_DECODER_RESULT_ERROR) {
            throw ContentDecodingError(std::string("brotli: ") +
                                       BrotliDecoderErrorString(BrotliDecoderGetErrorCode(m_state)));
        }
        return outputSize - availableOut;
    }

private:
    BrotliDecoderState* m_state;
};

std::unique_ptr<ContentDecoder> ContentDecoder::forCoding(std::string_view contentEncoding) {
    // Codings applied one after another are listed with commas; identity changes nothing.
    std::optional<ContentCoding> coding;
    // With "<=" an empty header still makes one turn, as identity. The last element sets comma to
    // the size, so start ends up one past it and the loop stops.
    for (size_t start = 0; start <= contentEncoding.size();) {
        size_t comma = contentEncoding.find(',', start);
        if (comma == std::string_view::npos) {
            comma = contentEncoding.size();
        }
        const std::string_view token = trimmedHeaderText(contentEncoding.substr(start, comma - start));
        const std::optional<ContentCoding> named = contentCodingNamed(token);
        // A transfer asks for gzip and deflate only, and takes no other.
        if (!named || *named == ContentCoding::Brotli) {
            throw ContentDecodingError("it is in the coding \"" + std::string(token) +
                                       "\", which is not supported");
        }
        if (*named != ContentCoding::Identity) {
            // One real coding is the limit, even if the same one comes twice: "identity, gzip"
            // passes and "gzip, gzip" throws.
            if (coding) {
                throw ContentDecodingError("it is in several codings (" + std::string(contentEncoding) +
                                           "), which are not supported");
            }
            coding = named;
        }
        start = comma + 1;
    }
    // Null tells the caller that the body needs no decoding.
    return coding ? std::make_unique<ContentDecoder>(*coding) : nullptr;
}

ContentDecoder::ContentDecoder(ContentCoding coding) {
    // forCoding passes Gzip or Deflate here; the other two serve code that constructs a decoder
    // directly.
    switch (coding) {
        case ContentCoding::Identity:
            m_engine = std::make_unique<Identity>();
            break;
        case ContentCoding::Gzip:
        case ContentCoding::Deflate:
            m_engine = std::make_unique<Zlib>(coding == ContentCoding::Gzip);
            break;
        case ContentCoding::Brotli:
            m_engine = std::make_unique<Brotli>();
            break;
    }
}

// Defined here, where Engine is complete, as the unique_ptr needs to delete it.
ContentDecoder::~ContentDecoder() = default;

size_t ContentDecoder::decode(const char* input, size_t inputSize, size_t& consumed, char* output,
                              size_t outputSize) {
    // Cleared first because the early return below, and Zlib while it waits for its header, do not
    // set it.
    consumed = 0;
    // After the end of the stream further input is left unconsumed, so a caller that loops until
    // its input is used up must also stop when the decoder has finished.
    if (m_finished || outputSize == 0) {
        return 0;
    }
    // Stays true once a byte has been offered, even if the engine has not consumed it yet.
    m_started = m_started || inputSize > 0;
    return m_engine->decode(input, inputSize, consumed, output, outputSize, m_finished);
}

}  // namespace corvelle
