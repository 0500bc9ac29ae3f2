#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "movie/MovieStream.h"

namespace corvelle {

// Reads the fields of one tag or record held in memory. Every read stays inside the bytes it was given:
// one that would run past their end throws MovieError, so damaged lengths end the record, not the program.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : m_bytes(bytes) {}

    size_t remaining() const { return m_bytes.size() - m_offset; }
    size_t offset() const { return m_offset; }
    bool atEnd() const { return m_offset == m_bytes.size(); }

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    // An unsigned number of one to five bytes, seven bits each, low bits first (as ABC writes them).
    uint32_t u30();
    // A zero-terminated string, without its zero; a string missing its zero runs to the end.
    std::string_view string();
    std::string_view bytes(size_t count);
    void skip(size_t count);
    // Passes over a bit-packed matrix, colour transform (with or without alpha): their fields are not
    // needed, only where they end.
    void skipMatrix();
    void skipColorTransform(bool withAlpha);

private:
    void need(size_t count) const;

    std::string_view m_bytes;
    size_t m_offset = 0;
};

}  // namespace corvelle
