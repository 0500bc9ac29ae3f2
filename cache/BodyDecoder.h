#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ContentDecoder.h"

namespace corvelle {

// Undoes the content coding of a stored body piece by piece and hands what it decodes to a sink. It never
// produces more than its bound: a body that would decode to more fails, however small it is coded.
class BodyDecoder {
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
    BodyDecoder(ContentCoding coding, uint64_t maxOutput, size_t pieceSize = DEFAULT_PIECE_SIZE);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // Decodes the next piece of the coded body. Identity passes the bytes on as they are, without a bound,
    // and never ends by itself.
    Status decode(std::string_view input, const Sink& sink);

    uint64_t produced() const { return m_produced; }
    const std::string& problem() const { return m_problem; }

private:
    Status fail(std::string problem);

    ContentCoding m_coding;
    uint64_t m_maxOutput;
    uint64_t m_produced = 0;
    std::string m_problem;
    std::string m_pending;  // input the decoder could not take yet (the first byte of a deflate header)
    std::unique_ptr<ContentDecoder> m_decoder;
    std::unique_ptr<char[]> m_output;  // left unset: it is only ever written first
    size_t m_outputSize;
};

}  // namespace corvelle
