/*
 * Gathers formatted records in memory and hands them to the stream in large blocks. The caller
 * must flush after the last record, since destroying the printer writes nothing.
 */
#include "cli/Records.h"

namespace corvelle::cli {

namespace {

constexpr size_t FLUSH_SIZE = 65536;

}  // namespace

RecordPrinter::RecordPrinter(RecordFormat format, std::FILE* stream) : m_format(format), m_stream(stream) {}

void RecordPrinter::print(std::initializer_list<std::string_view> fields) {
    size_t left = fields.size();
    for (const std::string_view field : fields) {
        --left;
        if (m_format == RecordFormat::NullTerminated) {
            m_pending += field;
            m_pending += '\0';
        } else {
            m_pending += escapeField(field);
            m_pending += left > 0 ? '\t' : '\n';
        }
    }
    if (m_pending.size() >= FLUSH_SIZE) {
        flush();
    }
}

bool RecordPrinter::flush() {
    // After a short write m_ok stays false, so later text is dropped and every later flush reports
    // the failure.
    m_ok = m_ok && std::fwrite(m_pending.data(), 1, m_pending.size(), m_stream) == m_pending.size();
    m_pending.clear();
    return m_ok && std::fflush(m_stream) == 0;
}

}  // namespace corvelle::cli
