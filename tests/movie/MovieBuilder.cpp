/*
 * Builds Flash movies in memory, byte by byte. Calls nest from the inside out: number writers fill
 * action records and tag bodies, swfTag puts a head before each body, and swfMovie or stageMovie
 * adds the file header and the closing End tag. The strings are byte buffers that may hold zero
 * bytes, so literals containing them are given with their length. No state is kept between calls.
 * Callers must keep values within the width of their fields, since larger ones are cut to fit.
 */
#include "tests/movie/MovieBuilder.h"

#include <stdexcept>
#include <utility>

#include <lzma.h>
#include <zlib.h>

namespace corvelle::test {
namespace {

// Lowest byte first, so 0x1234 gives 34 12. Bits above the sixteenth are dropped.
void put16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Seven bits to a byte, the lowest group first, with the top bit set while more follow: 300 gives
// 0xAC 0x02. The body runs before the test, so 0 still gives one zero byte.
void putU30(std::string& out, uint32_t value) {
    do {
        uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value != 0) {
            byte |= 0x80;
        }
        out += static_cast<char>(byte);
    } while (value != 0);
}

std::string zString(std::string_view text) {
    std::string out(text);
    out += '\0';
    return out;
}

}  // namespace

// The head holds the code above a six-bit length. A length of 0x3F says that a 32-bit one follows,
// so a body of exactly 63 bytes already needs the long form: code 12 with 5 bytes gives 0x0305,
// with 63 bytes 0x033F and then the length.
std::string swfTag(uint16_t code, std::string_view body, bool longForm) {
    std::string out;
    if (!longForm && body.size() < 0x3F) {
        put16(out, static_cast<uint32_t>(code << 6) | static_cast<uint32_t>(body.size()));
    } else {
        put16(out, static_cast<uint32_t>(code << 6) | 0x3F);
        put32(out, static_cast<uint32_t>(body.size()));
    }
    out += body;
    return out;
}

// Only codes from 0x80 up carry a length and a body; for a lower code, a body passed in is
// ignored. The length has 16 bits, so a body must stay below 65536 bytes.
std::string actionRecord(uint8_t code, std::string_view body) {
    std::string out(1, static_cast<char>(code));
    if (code >= 0x80) {
        put16(out, static_cast<uint32_t>(body.size()));
        out += body;
    }
    return out;
}

std::string constantPool(std::initializer_list<std::string_view> strings) {
    std::string body;
    put16(body, static_cast<uint32_t>(strings.size()));
    for (const std::string_view text : strings) {
        body += zString(text);
    }
    return actionRecord(0x88, body);
}

std::string pushStrings(std::initializer_list<std::string_view> strings) {
    std::string body;
    for (const std::string_view text : strings) {
        // A zero type byte marks the value as a string. Each value has its own, so one record can
        // push several.
        body += '\0';
        body += zString(text);
    }
    return actionRecord(0x96, body);
}

// Type 8 is a one-byte index into the constant pool, so a constantPool record has to come earlier
// in the same actions.
std::string pushConstant(uint8_t index) {
    return actionRecord(0x96, std::string{'\x08', static_cast<char>(index)});
}

std::string getUrl(std::string_view url, std::string_view target) {
    return actionRecord(0x83, zString(url) + zString(target));
}

std::string getUrl2(uint8_t flags) {
    return actionRecord(0x9A, std::string(1, static_cast<char>(flags)));
}

std::string doAction(std::string_view actions) {
    return swfTag(12, std::string(actions) + '\0');
}

// Writes the version and the constant pool, and ends there. Index 0 is implied and not written, so
// each count is one more than its entries: two strings give 3. namespaceStrings holds such
// indexes, so 1 means strings[0].
std::string abcBlock(const std::vector<std::string>& strings, const std::vector<uint32_t>& namespaceStrings) {
    std::string out;
    put16(out, 16);  // minor
    put16(out, 46);  // major
    putU30(out, 0);  // ints
    putU30(out, 0);  // uints
    putU30(out, 0);  // doubles
    putU30(out, static_cast<uint32_t>(strings.size() + 1));
    for (const std::string& text : strings) {
        putU30(out, static_cast<uint32_t>(text.size()));
        out += text;
    }
    putU30(out, static_cast<uint32_t>(namespaceStrings.size() + 1));
    for (const uint32_t index : namespaceStrings) {
        out += '\x16';  // package namespace
        putU30(out, index);
    }
    putU30(out, 0);  // namespace sets
    putU30(out, 0);  // multinames
    return out;
}

std::string doAbc2(std::string_view abc) {
    std::string body;
    put32(body, 1);
    body += zString("frame1");
    body += abc;
    return swfTag(82, body, true);
}

std::string importAssets(std::string_view url, bool version2) {
    std::string body = zString(url);
    // The second version of the tag has two more bytes between the address and the count.
    if (version2) {
        body += std::string("\x01\x00", 2);
    }
    // One asset: the count, then its id 1 and its name.
    put16(body, 1);
    put16(body, 1);
    body += zString("symbol");
    return swfTag(version2 ? 71 : 57, body);
}

// A sprite has a tag list of its own, which needs its own End besides the movie's. The number
// after the id is its frame count.
std::string defineSprite(uint16_t id, std::string_view tags) {
    std::string body;
    put16(body, id);
    put16(body, 1);
    body += tags;
    body += endTag();
    return swfTag(39, body, true);
}

// Code 0 with length 0 in the short form, which is two zero bytes.
std::string endTag() {
    return std::string(2, '\0');
}

std::string compressedBody(std::string_view body, MovieKind kind, int level) {
    if (kind == MovieKind::Stored) {
        return std::string(body);
    }
    if (kind == MovieKind::Zlib) {
        // Goes in as the room available and comes back as the bytes written, hence the resize
        // below.
        uLongf size = compressBound(static_cast<uLong>(body.size()));
        std::string out(size, '\0');
        if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size()),
                      6) != Z_OK) {
            throw std::runtime_error("compress2 failed");
        }
        out.resize(size);
        return out;
    }
    lzma_options_lzma options;
    lzma_lzma_preset(&options, static_cast<uint32_t>(level));
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK) {
        throw std::runtime_error("lzma_alone_encoder failed");
    }
    // The data is encoded in a single call, so the buffer must hold the whole result; the extra
    // room covers the header and input that does not shrink. If it were too small, the status
    // would not be LZMA_STREAM_END and this function would throw.
    std::string encoded(body.size() + body.size() / 2 + 1024, '\0');
    stream.next_in = reinterpret_cast<const uint8_t*>(body.data());
    stream.avail_in = body.size();
    stream.next_out = reinterpret_cast<uint8_t*>(encoded.data());
    stream.avail_out = encoded.size();
    const lzma_ret status = lzma_code(&stream, LZMA_FINISH);
    encoded.resize(encoded.size() - stream.avail_out);
    // Frees the encoder before the status is checked, so the throw below does not leak it.
    lzma_end(&stream);
    if (status != LZMA_STREAM_END) {
        throw std::runtime_error("lzma encoding failed");
    }
    // The encoder's own header: five properties and an eight-byte size; the movie keeps the properties.
    std::string out;
    // The length counts only the data after the encoder's 13 header bytes, not the five properties
    // kept from them.
    put32(out, static_cast<uint32_t>(encoded.size() - 13));
    out += encoded.substr(0, 5);
    out += encoded.substr(13);
    return out;
}

std::string swfMovie(std::string_view tags, MovieKind kind, uint8_t version, uint32_t declaredLength,
                     int level) {
    // A rectangle of 0 x 0 in five bits (size 0), then rate 24 and one frame.
    std::string body("\x00\x00\x18\x01\x00", 5);
    body += tags;
    body += endTag();
    const char* signature = kind == MovieKind::Stored ? "FWS" : kind == MovieKind::Zlib ? "CWS" : "ZWS";
    std::string movie(signature);
    movie += static_cast<char>(version);
    // The true length is that of the uncompressed movie with its eight header bytes, even when the
    // body is then compressed.
    put32(movie, declaredLength != 0 ? declaredLength : static_cast<uint32_t>(body.size() + 8));
    movie += compressedBody(body, kind, level);
    return movie;
}

namespace {

// Writes fields of a number of bits each, highest bit first, as the format packs rectangles and shapes.
class BitWriter {
public:
    // Fields follow one another without gaps, across byte borders: put(5, 3) adds the bits 1, 0,
    // 1. Bits of the value above the given number are ignored.
    void put(uint32_t value, int bits) {
        for (int bit = bits - 1; bit >= 0; --bit) {
            m_byte = static_cast<uint8_t>((m_byte << 1) | ((value >> bit) & 1U));
            if (++m_used == 8) {
                flush();
            }
        }
    }
    // The low bits of a negative number's two's complement are already the signed field: -20 in 16
    // bits is 0xFFEC.
    void putSigned(int32_t value, int bits) { put(static_cast<uint32_t>(value), bits); }
    std::string bytes() {
        // Fills the last byte with zero bits, so this belongs at the end: a field put afterwards
        // would start on a new byte.
        if (m_used != 0) {
            put(0, 8 - m_used);
        }
        return m_bytes;
    }

private:
    void flush() {
        m_bytes += static_cast<char>(m_byte);
        m_byte = 0;
        m_used = 0;
    }
    std::string m_bytes;
    uint8_t m_byte = 0;
    int m_used = 0;
};

constexpr int TWIPS = 20;
constexpr int COORDINATE_BITS = 16;  // signed, up to 1638 pixels

// Five bits give the field width, then come left, right, top and bottom in twips, twenty to a
// pixel. That is 5 + 4 x 16 = 69 bits, filled up to 9 bytes.
std::string rectangle(int width, int height) {
    BitWriter bits;
    bits.put(COORDINATE_BITS, 5);
    bits.putSigned(0, COORDINATE_BITS);
    bits.putSigned(width * TWIPS, COORDINATE_BITS);
    bits.putSigned(0, COORDINATE_BITS);
    bits.putSigned(height * TWIPS, COORDINATE_BITS);
    return bits.bytes();
}

std::string rgb(uint32_t colour) {
    return {static_cast<char>((colour >> 16) & 0xff), static_cast<char>((colour >> 8) & 0xff),
            static_cast<char>(colour & 0xff)};
}

}  // namespace

std::string stageMovie(uint16_t width, uint16_t height, uint32_t background, std::string_view tags) {
    std::string body = rectangle(width, height);
    body += std::string("\x00\x18\x01\x00", 4);  // 24 frames a second, one frame
    body += swfTag(9, rgb(background));          // SetBackgroundColor
    body += tags;
    // Comes after the caller's tags, since it shows what they have placed.
    body += swfTag(1, {});  // ShowFrame
    body += endTag();
    std::string movie("FWS\x0a", 4);
    put32(movie, static_cast<uint32_t>(body.size() + 8));
    return movie + body;
}

std::string filledRectangle(uint16_t id, uint16_t width, uint16_t height, uint32_t colour) {
    std::string shape;
    put16(shape, id);
    shape += rectangle(width, height);
    shape += std::string("\x01\x00", 2) + rgb(colour);  // one solid fill style
    shape += std::string("\x00", 1);                    // no line styles
    BitWriter records;
    records.put(1, 4);  // fill style index bits
    records.put(0, 4);  // line style index bits
    // Move to the origin with fill style 0 set to the fill.
    records.put(0b000011, 6);
    // The position comes before the fill style index, which takes one bit because the index width
    // above was set to 1.
    records.put(COORDINATE_BITS, 5);
    records.putSigned(0, COORDINATE_BITS);
    records.putSigned(0, COORDINATE_BITS);
    records.put(1, 1);
    // Four general straight edges around the rectangle.
    const int w = width * TWIPS;
    const int h = height * TWIPS;
    // Right, down, left and up again: the steps add up to zero, so the outline closes at the
    // origin.
    for (const auto& [dx, dy] : {std::pair{w, 0}, std::pair{0, h}, std::pair{-w, 0}, std::pair{0, -h}}) {
        records.put(0b11, 2);
        // The format stores an edge's field width less 2, so 14 here stands for 16 bits.
        records.put(COORDINATE_BITS - 2, 4);
        records.put(1, 1);
        records.putSigned(dx, COORDINATE_BITS);
        records.putSigned(dy, COORDINATE_BITS);
    }
    records.put(0, 6);  // end of shape
    shape += records.bytes();
    std::string place("\x02\x01\x00", 3);  // PlaceObject2: a character, at depth 1
    // The same id as the shape, whose definition has to come first in the returned bytes.
    put16(place, id);
    return swfTag(2, shape) + swfTag(26, place);
}

}  // namespace corvelle::test
