/*
 * Each call feeds its input to the decoder in a loop, through one reused buffer, until the input
 * runs out, the stream ends, the sink declines or an error turns up. Bytes the decoder cannot take
 * yet wait for the next call, so the pieces must come in stream order. Once a problem is recorded,
 * every later call fails.
 */
#include "cache/BodyDecoder.h"

#include <utility>

namespace corvelle {

BodyDecoder::BodyDecoder(ContentCoding coding, uint64_t maxOutput, size_t pieceSize)
    : m_coding(coding),
      m_maxOutput(maxOutput),
      m_decoder(coding == ContentCoding::Identity ? nullptr : std::make_unique<ContentDecoder>(coding)),
      m_output(coding == ContentCoding::Identity ? nullptr : new char[pieceSize]),
      m_outputSize(pieceSize) {}

BodyDecoder::~BodyDecoder() = default;

BodyDecoder::Status BodyDecoder::decode(std::string_view input, const Sink& sink) {
    if (!m_problem.empty()) {
        return Status::Failed;
    }
    if (m_coding == ContentCoding::Identity) {
        m_produced += input.size();
        return input.empty() || sink(input) ? Status::More : Status::Stopped;
    }
    std::string joined;
    if (!m_pending.empty()) {
        // joined owns the bytes that input views from here on, so it has to outlive the loop.
        joined = std::exchange(m_pending, std::string()).append(input);
        input = joined;
    }
    try {
        for (;;) {
            if (m_decoder->finished()) {
                return Status::Ended;
            }
            size_t consumed = 0;
            const size_t have =
                m_decoder->decode(input.data(), input.size(), consumed, m_output.get(), m_outputSize);
            input.remove_prefix(consumed);
            // m_produced never exceeds m_maxOutput here, so the subtraction cannot wrap. With a
            // bound of 100 and 90 produced, a piece of 20 fails before the sink sees it.
            if (have > m_maxOutput - m_produced) {
                return fail("the coded body decodes to more than " + std::to_string(m_maxOutput) + " bytes");
            }
            m_produced += have;
            if (have > 0 && !sink({m_output.get(), have})) {
                return Status::Stopped;
            }
            // A round that neither takes nor gives bytes would repeat forever, so it has to leave
            // the loop.
            if (have == 0 && consumed == 0 && !m_decoder->finished()) {
                if (input.empty()) {
                    return Status::More;
                }
                if (!m_decoder->started() || input.size() < 2) {
                    m_pending.assign(input);  // too little to tell the stream's header yet
                    return Status::More;
                }
                return fail("the coded body is damaged");
            }
        }
    } catch (const ContentDecodingError& error) {
        return fail(std::string("the coded body is damaged (") + error.what() + ")");
    }
}

BodyDecoder::Status BodyDecoder::fail(std::string problem) {
    m_problem = std::move(problem);
    return Status::Failed;
}

}  // namespace corvelle
