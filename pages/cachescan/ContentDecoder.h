#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvelle {

// How a response body is coded for the transfer (its Content-Encoding).
enum class ContentCoding { Identity, Gzip, Deflate, Brotli };

// The coding a Content-Encoding value names (letter case and spaces around it do not matter; "x-gzip" is
// gzip); nothing for a coding that cannot be undone here, including a list of several.
std::optional<ContentCoding> contentCodingNamed(std::string_view value);

// Undoes a content coding piece by piece and hands what it decodes to a sink. It never produces more than
// its bound: a body that would decode to more fails, however small it is coded.
class ContentDecoder {
public:
    enum class Status {
        More,     // all input taken; the coded stream goes on
        Ended,    // the coded stream is complete (bytes after its end are ignored)
        Stopped,  // the sink asked for no more
        Failed,   // see problem()
    };
    // Returns false to stop the decoding.
    using Sink = std::function<bool(std::string_view)>;
    static constexpr size_t DEFAULT_PIECE_SIZE = 64 * 1024;

    // The decoded bytes reach the sink in pieces of at most pieceSize; a small one keeps a decoder that is
    // asked for the first bytes only from decoding more.
    ContentDecoder(ContentCoding coding, uint64_t maxOutput, size_t pieceSize = DEFAULT_PIECE_SIZE);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // Decodes the next piece of the coded body. Identity passes the bytes on as they are, without a bound,
    // and never ends by itself.
    Status decode(std::string_view input, const Sink& sink);

    uint64_t produced() const { return m_produced; }
    const std::string& problem() const { return m_problem; }

private:
    class Engine;

    Status fail(std::string problem);
    bool hand(std::string_view output, const Sink& sink);

    ContentCoding m_coding;
    uint64_t m_maxOutput;
    uint64_t m_produced = 0;
    std::string m_problem;
    std::unique_ptr<Engine> m_engine;
};

}  // namespace corvelle
