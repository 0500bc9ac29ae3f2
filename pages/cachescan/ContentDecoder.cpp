/*
 * Turns a coded response body back into plain bytes, one input piece at a time, using zlib for
 * gzip and deflate and the brotli library for "br". Input goes from ContentDecoder::decode to the
 * Engine, which runs the library over one reused output buffer and passes each filled part through
 * hand, where the bound is checked, to the sink. The Engine keeps the library state and whether
 * the stream has ended; the owner keeps the byte count and the problem text. A non-empty problem
 * text marks failure and makes every later decode fail too.
 */
#include "pages/cachescan/ContentDecoder.h"

#define ZLIB_CONST
#include <brotli/decode.h>
#include <zlib.h>

#include "pages/cachescan/HeaderText.h"

namespace corvelle {
namespace {

// A zlib header: compression method 8 and a check value that makes the first two bytes a multiple of 31.
bool startsWithZlibHeader(std::string_view input) {
    if (input.size() < 2) {
        return false;
    }
    const auto cmf = static_cast<unsigned char>(input[0]);
    const auto flg = static_cast<unsigned char>(input[1]);
    // The high four bits of the first byte give the window size, at most 7 in this format. For
    // 0x78 0x9C: the low bits are 8, the high bits 7, and 120 * 256 + 156 = 30876 = 31 * 996, so
    // it passes.
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

}  // namespace

std::optional<ContentCoding> contentCodingNamed(std::string_view value) {
    value = trimmedHeaderText(value);
    // A header that is missing its value counts as no coding at all, not as an unknown one.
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
    Engine(ContentCoding coding, size_t pieceSize)
        : m_coding(coding), m_output(new char[pieceSize]), m_outputSize(pieceSize) {}
    ~Engine() {
        // inflateEnd may only follow a successful inflateInit2, which happens at the first usable
        // input and perhaps not at all.
        if (m_zlibReady) {
            inflateEnd(&m_zlib);
        }
        if (m_brotli != nullptr) {
            BrotliDecoderDestroyInstance(m_brotli);
        }
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Status decode(std::string_view input, ContentDecoder& owner, const Sink& sink) {
        if (m_ended) {
            return Status::Ended;
        }
        return m_coding == ContentCoding::Brotli ? decodeBrotli(input, owner, sink)
                                                 : decodeZlib(input, owner, sink);
    }

private:
    Status stopped(const ContentDecoder& owner) const {
        // hand returns false both when the sink wants no more and when the bound is passed; only
        // the second leaves a problem text.
        return owner.problem().empty() ? Status::Stopped : Status::Failed;
    }

    Status decodeZlib(std::string_view input, ContentDecoder& owner, const Sink& sink) {
        std::string start;
        if (!m_zlibReady) {
            // "deflate" should be zlib's format, but servers also send the bare stream; browsers take both.
            // Which one it is shows in the first two bytes, which may come in two pieces.
            if (m_coding == ContentCoding::Deflate && m_start.size() + input.size() < 2) {
                m_start.append(input);
                return Status::More;
            }
            // input becomes a view of start, so start is declared at function level to outlive the
            // loop below. A kept 0x78 followed by a piece beginning 0x9C is thus seen as one run.
            start = std::move(m_start);
            start.append(input);
            input = start;
            // zlib reads the format from this number: 16 added means a gzip wrapper, a plain value
            // a zlib wrapper, a negative one a bare stream.
            const int windowBits = m_coding == ContentCoding::Gzip ? 16 + MAX_WBITS
                                   : startsWithZlibHeader(input)   ? MAX_WBITS
                                                                   : -MAX_WBITS;
            if (inflateInit2(&m_zlib, windowBits) != Z_OK) {
                return owner.fail("cannot start the zlib decoder");
            }
            m_zlibReady = true;
        }
        m_zlib.next_in = reinterpret_cast<const Bytef*>(input.data());
        m_zlib.avail_in = static_cast<uInt>(input.size());
        for (;;) {
            m_zlib.next_out = reinterpret_cast<Bytef*>(m_output.get());
            m_zlib.avail_out = static_cast<uInt>(m_outputSize);
            const int result = inflate(&m_zlib, Z_NO_FLUSH);
            const size_t have = m_outputSize - m_zlib.avail_out;
            // Output is handed on before the result is looked at, since the call that ends the
            // stream or meets damage may also have produced bytes.
            if (have > 0 && !owner.hand({m_output.get(), have}, sink)) {
                return stopped(owner);
            }
            if (result == Z_STREAM_END) {
                m_ended = true;
                return Status::Ended;
            }
            // Z_BUF_ERROR only says that no progress was possible, as when the last round filled
            // the buffer exactly and nothing was left to give.
            if (result != Z_OK && result != Z_BUF_ERROR) {
                return owner.fail(std::string("the coded body is damaged (") +
                                  (m_zlib.msg != nullptr ? m_zlib.msg : "zlib error") + ")");
            }
            // A full buffer means another round even with no input left, because inflate may still
            // hold output. With 65536-byte pieces, 100000 decoded bytes come as 65536, then 34464
            // with room to spare.
            if (m_zlib.avail_out > 0) {
                // inflate stops with room left only when the input is used up, or when it can go no further.
                if (m_zlib.avail_in == 0) {
                    return Status::More;
                }
                // Input left, room left and nothing produced: another round would change nothing,
                // so the loop would not end.
                if (have == 0) {
                    return owner.fail("the coded body is damaged");
                }
            }
        }
    }

    Status decodeBrotli(std::string_view input, ContentDecoder& owner, const Sink& sink) {
        if (m_brotli == nullptr) {
            m_brotli = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
            if (m_brotli == nullptr) {
                return owner.fail("cannot start the brotli decoder");
            }
        }
        size_t availableIn = input.size();
        const auto* nextIn = reinterpret_cast<const uint8_t*>(input.data());
        for (;;) {
            size_t availableOut = m_outputSize;
            auto* nextOut = reinterpret_cast<uint8_t*>(m_output.get());
            // The call moves nextIn and availableIn forward, so the next round goes on where this
            // one stopped.
            const BrotliDecoderResult result = BrotliDecoderDecompressStream(
                m_brotli, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
            const size_t have = m_outputSize - availableOut;
            if (have > 0 && !owner.hand({m_output.get(), have}, sink)) {
                return stopped(owner);
            }
            switch (result) {
                case BROTLI_DECODER_RESULT_SUCCESS:
                    m_ended = true;
                    return Status::Ended;
                case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                    return Status::More;
                case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                    // Leaves the switch, not the loop: the buffer is offered again for the rest.
                    break;
                default:
                    return owner.fail(std::string("the coded body is damaged (brotli ") +
                                      BrotliDecoderErrorString(BrotliDecoderGetErrorCode(m_brotli)) + ")");
            }
        }
    }

    ContentCoding m_coding;
    bool m_ended = false;
    z_stream m_zlib{};
    bool m_zlibReady = false;
    std::string m_start;
    BrotliDecoderState* m_brotli = nullptr;
    std::unique_ptr<char[]> m_output;  // left unset: it is only ever written first
    size_t m_outputSize;
};

ContentDecoder::ContentDecoder(ContentCoding coding, uint64_t maxOutput, size_t pieceSize)
    : m_coding(coding),
      m_maxOutput(maxOutput),
      m_engine(coding == ContentCoding::Identity ? nullptr : std::make_unique<Engine>(coding, pieceSize)) {}

ContentDecoder::~ContentDecoder() = default;

ContentDecoder::Status ContentDecoder::decode(std::string_view input, const Sink& sink) {
    if (!m_problem.empty()) {
        return Status::Failed;
    }
    // Identity has no engine, so it must be handled before m_engine is used.
    if (m_coding == ContentCoding::Identity) {
        m_produced += input.size();
        return input.empty() || sink(input) ? Status::More : Status::Stopped;
    }
    return m_engine->decode(input, *this, sink);
}

ContentDecoder::Status ContentDecoder::fail(std::string problem) {
    m_problem = std::move(problem);
    return Status::Failed;
}

bool ContentDecoder::hand(std::string_view output, const Sink& sink) {
    // Subtracting cannot wrap, as m_produced never passes the bound here, while a sum could. With
    // a bound of 100 and 90 produced, 10 more bytes pass; 11 are refused whole, and none of them
    // reach the sink.
    if (output.size() > m_maxOutput - m_produced) {
        fail("the coded body decodes to more than " + std::to_string(m_maxOutput) + " bytes");
        return false;
    }
    m_produced += output.size();
    return sink(output);
}

}  // namespace corvelle
