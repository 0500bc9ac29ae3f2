#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace corvelle {

// How a response body is coded for the transfer (its Content-Encoding).
enum class ContentCoding { Identity, Gzip, Deflate, Brotli };

// The coding a Content-Encoding value names (letter case and spaces around it do not matter; "x-gzip" is
// gzip; no value is identity); nothing for a coding that cannot be undone here, or a list of several.
std::optional<ContentCoding> contentCodingNamed(std::string_view value);

// The coded body could not be decoded; what() says why ("invalid stored block lengths").
class ContentDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Undoes a content coding (gzip, deflate with or without its zlib header, brotli) pull-style: each call
// decodes no more than its output buffer takes, so a body that expands a thousandfold (a compression bomb)
// costs only what the reader asks for. Holds the decompressor's state and window, nothing else.
class ContentDecoder {
public:
    // The decoder for a transfer's Content-Encoding header value: none for identity (or no header), one for
    // gzip or deflate, the codings a transfer asks for. Throws ContentDecodingError for any other coding,
    // or for several codings at once.
    static std::unique_ptr<ContentDecoder> forCoding(std::string_view contentEncoding);

    explicit ContentDecoder(ContentCoding coding);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // Decodes from input into output and returns the bytes written; consumed is the input used. Output
    // may come without input (the rest of a long repeat) and input may go without output (a header).
    // Throws ContentDecodingError for data that is not in the coding.
    size_t decode(const char* input, size_t inputSize, size_t& consumed, char* output, size_t outputSize);

    // The coded stream has ended; what follows it is not looked at.
    bool finished() const { return m_finished; }
    // Some input arrived: a body that ends now, unfinished, was cut short.
    bool started() const { return m_started; }

private:
    class Engine;
    class Identity;
    class Zlib;
    class Brotli;

    std::unique_ptr<Engine> m_engine;
    bool m_started = false;
    bool m_finished = false;
};

}  // namespace corvelle
