/*
 * Decodes little-endian numbers, strings and bit-packed records from one block of bytes by moving
 * a single offset forward. Reads of a known length go through need, which throws rather than let
 * the offset pass the end. BitReader draws whole bytes through the same offset, so once a packed
 * record is read the reader stands at the next byte boundary, with the unused bits of the last
 * byte dropped.
 */
#include "movie/ByteReader.h"

namespace corvelle {
namespace {

// Reads bits most significant first from a reader, for the bit-packed records.
class BitReader {
public:
    explicit BitReader(ByteReader& reader) : m_reader(reader) {}

    uint32_t bits(unsigned count) {
        uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i) {
            // A byte is fetched only when a bit of it is wanted, so a count of 0 reads nothing and
            // no byte beyond the record is consumed.
            if (m_left == 0) {
                m_byte = m_reader.u8();
                m_left = 8;
            }
            --m_left;
            value = (value << 1) | ((m_byte >> m_left) & 1u);
        }
        return value;
    }

private:
    ByteReader& m_reader;
    uint8_t m_byte = 0;
    unsigned m_left = 0;
};

}  // namespace

void ByteReader::need(size_t count) const {
    // Compared with what is left, not added to the offset, since a huge count could wrap that sum.
    if (count > remaining()) {
        throw MovieError("a record runs past the end of its tag");
    }
}

uint8_t ByteReader::u8() {
    need(1);
    return static_cast<uint8_t>(m_bytes[m_offset++]);
}

uint16_t ByteReader::u16() {
    // Read in its own statement because the operands of | have no fixed order of evaluation.
    const uint16_t low = u8();
    return static_cast<uint16_t>(low | (uint16_t{u8()} << 8));
}

uint32_t ByteReader::u32() {
    const uint32_t low = u16();
    return low | (uint32_t{u16()} << 16);
}

uint32_t ByteReader::u30() {
    uint32_t value = 0;
    // The bytes 0x81 0x01 give 1 + (1 << 7) = 129. A fifth byte lands at shift 28, where only its
    // low four bits fit, and ends the number whatever its high bit says.
    for (unsigned shift = 0; shift < 35; shift += 7) {
        const uint8_t byte = u8();
        value |= uint32_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80u) == 0) {
            break;
        }
    }
    return value;
}

std::string_view ByteReader::string() {
    const std::string_view rest = m_bytes.substr(m_offset);
    const size_t end = rest.find('\0');
    const std::string_view text = rest.substr(0, end);
    m_offset += end == std::string_view::npos ? rest.size() : end + 1;
    return text;
}

std::string_view ByteReader::bytes(size_t count) {
    need(count);
    const std::string_view text = m_bytes.substr(m_offset, count);
    m_offset += count;
    return text;
}

void ByteReader::skip(size_t count) {
    need(count);
    m_offset += count;
}

void ByteReader::skipMatrix() {
    BitReader bits(*this);
    if (bits.bits(1) != 0) {  // scale
        const unsigned size = bits.bits(5);
        bits.bits(size);
        bits.bits(size);
    }
    if (bits.bits(1) != 0) {  // rotation
        const unsigned size = bits.bits(5);
        bits.bits(size);
        bits.bits(size);
    }
    const unsigned size = bits.bits(5);  // translation
    bits.bits(size);
    bits.bits(size);
}

void ByteReader::skipColorTransform(bool withAlpha) {
    BitReader bits(*this);
    const bool add = bits.bits(1) != 0;
    const bool multiply = bits.bits(1) != 0;
    const unsigned size = bits.bits(4);
    // With both flags set and alpha there are 2 * 4 = 8 values to pass over; with neither, only
    // the six header bits are read.
    const unsigned terms = (add ? 1u : 0u) + (multiply ? 1u : 0u);
    for (unsigned i = 0; i < terms * (withAlpha ? 4u : 3u); ++i) {
        bits.bits(size);
    }
}

}  // namespace corvelle
