#include "flash/FindFlash.h"

#include <cstring>

namespace corvelle {

// The buffer is not cleared: the fetch writes the page and its terminator, so only the first byte
// needs a value for a finder that was never filled.
CFindFlash::CFindFlash() : m_buffer(std::make_unique_for_overwrite<char[]>(PAGE_BUFFER_SIZE)) {
    m_buffer[0] = '\0';
}

CFindFlash::~CFindFlash() = default;

std::string_view CFindFlash::pageText() const {
    return {m_buffer.get(), strnlen(m_buffer.get(), PAGE_BUFFER_SIZE)};
}

}  // namespace corvelle
