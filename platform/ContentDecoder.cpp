#include "platform/ContentDecoder.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>

#include <zlib.h>

namespace corvelle {
namespace {

constexpr int MAX_WINDOW_BITS = 15;
// Added to the window bits, zlib takes a gzip or a zlib header, whichever comes.
constexpr int DETECT_HEADER = 32;

std::string lowerTrimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return out;
}

// "deflate" should come with a zlib header, but some servers send the bare stream; the first two bytes
// tell which, as they do for libcurl.
bool hasZlibHeader(unsigned char first, unsigned char second) {
    return (first & 0x0F) == Z_DEFLATED && ((first << 8) | second) % 31 == 0;
}

}  // namespace

struct ContentDecoder::Stream {
    z_stream z{};
};

std::unique_ptr<ContentDecoder> ContentDecoder::forCoding(std::string_view contentEncoding) {
    // Codings applied one after another are listed with commas; identity changes nothing.
    std::string coding;
    for (size_t start = 0; start <= contentEncoding.size();) {
        size_t comma = contentEncoding.find(',', start);
        if (comma == std::string_view::npos) {
            comma = contentEncoding.size();
        }
        const std::string token = lowerTrimmed(contentEncoding.substr(start, comma - start));
        if (!token.empty() && token != "identity") {
            if (!coding.empty()) {
                throw ContentDecodingError("it is in several codings (" + std::string(contentEncoding) +
                                           "), which are not supported");
            }
            coding = token;
        }
        start = comma + 1;
    }
    if (coding.empty()) {
        return nullptr;
    }
    if (coding == "gzip" || coding == "x-gzip") {
        return std::unique_ptr<ContentDecoder>(new ContentDecoder(Wrapping::Gzip));
    }
    if (coding == "deflate") {
        return std::unique_ptr<ContentDecoder>(new ContentDecoder(Wrapping::ZlibOrRaw));
    }
    throw ContentDecodingError("it is in the coding \"" + coding + "\", which is not supported");
}

ContentDecoder::ContentDecoder(Wrapping wrapping)
    : m_stream(std::make_unique<Stream>()), m_wrapping(wrapping) {}

ContentDecoder::~ContentDecoder() {
    if (m_initialised) {
        inflateEnd(&m_stream->z);
    }
}

void ContentDecoder::start(int windowBits) {
    if (inflateInit2(&m_stream->z, windowBits) != Z_OK) {
        throw ContentDecodingError("cannot start decoding: out of memory");
    }
    m_initialised = true;
}

size_t ContentDecoder::decode(const char* input, size_t inputSize, size_t& consumed, char* output,
                              size_t outputSize) {
    consumed = 0;
    if (m_finished || outputSize == 0) {
        return 0;
    }
    m_started = m_started || inputSize > 0;
    if (!m_initialised) {
        if (m_wrapping == Wrapping::Gzip) {
            start(MAX_WINDOW_BITS + DETECT_HEADER);
        } else if (inputSize >= 2) {
            const bool zlib =
                hasZlibHeader(static_cast<unsigned char>(input[0]), static_cast<unsigned char>(input[1]));
            start(zlib ? MAX_WINDOW_BITS : -MAX_WINDOW_BITS);
        } else {
            return 0;  // the header needs both bytes
        }
    }
    z_stream& z = m_stream->z;
    // zlib counts in unsigned int; a reader never asks for that much at once, so clamping loses nothing.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
    z.avail_in = static_cast<uInt>(std::min<size_t>(inputSize, UINT_MAX));
    z.next_out = reinterpret_cast<Bytef*>(output);
    z.avail_out = static_cast<uInt>(std::min<size_t>(outputSize, UINT_MAX));
    const uInt inputBefore = z.avail_in;
    const uInt outputBefore = z.avail_out;
    const int status = inflate(&z, Z_NO_FLUSH);
    consumed = inputBefore - z.avail_in;
    const size_t produced = outputBefore - z.avail_out;
    switch (status) {
        case Z_STREAM_END:
            m_finished = true;
            break;
        case Z_OK:
        case Z_BUF_ERROR:  // no progress possible until more input comes
            break;
        case Z_MEM_ERROR:
            throw ContentDecodingError("out of memory");
        default:
            throw ContentDecodingError(z.msg != nullptr ? z.msg : "the compressed data is damaged");
    }
    return produced;
}

}  // namespace corvelle
