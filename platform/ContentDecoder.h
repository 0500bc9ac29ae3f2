#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvelle {

// The compressed body could not be decoded; what() says why ("invalid stored block lengths").
class ContentDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes a body sent in a content coding (gzip or deflate), pull-style: each call decodes no more than
// its output buffer takes, so a body that expands a thousandfold (a compression bomb) costs only what
// the reader asks for. Holds zlib's state and its 32 KiB window, nothing else.
class ContentDecoder {
public:
    // The decoder a Content-Encoding header value asks for: none for identity (or no header), one for
    // "gzip", "x-gzip" or "deflate". Throws ContentDecodingError for any other coding.
    static std::unique_ptr<ContentDecoder> forCoding(std::string_view contentEncoding);

    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // Decodes from input into output and returns the bytes written; consumed is the input used. Output
    // may come without input (the rest of a long repeat) and input may go without output (a header).
    // Throws ContentDecodingError for data that is not in the coding.
    size_t decode(const char* input, size_t inputSize, size_t& consumed, char* output, size_t outputSize);

    // The compressed stream has ended; what follows it is not looked at.
    bool finished() const { return m_finished; }
    // Some input arrived: a body that ends now, unfinished, was cut short.
    bool started() const { return m_started; }

private:
    enum class Wrapping { Gzip, ZlibOrRaw };
    explicit ContentDecoder(Wrapping wrapping);
    void start(int windowBits);

    struct Stream;
    std::unique_ptr<Stream> m_stream;
    Wrapping m_wrapping;
    bool m_initialised = false;
    bool m_started = false;
    bool m_finished = false;
};

}  // namespace corvelle
