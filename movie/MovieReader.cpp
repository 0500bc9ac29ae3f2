/*
 * Reads a movie's header, then walks its tags in one forward pass over the uncompressed bytes and
 * hands the bodies that may hold names to the name collectors. Sprites are entered rather than
 * passed over, with a stack of end offsets in place of recursion. Names go straight into the
 * result as they are found, so an error later in the movie leaves the earlier ones there. Damage
 * inside one tag's body is noted as a problem, while damage to the tag structure ends the walk.
 */
#include "movie/MovieReader.h"

#include <string>
#include <vector>

#include "movie/MovieStream.h"
#include "movie/ScriptNames.h"

namespace corvelle {
namespace {

constexpr uint16_t LONG_TAG = 0x3F;

// Walks the tags of the main timeline and of every sprite, one after another as the stream gives them.
class TagWalker {
public:
    TagWalker(MovieStream& stream, const SwfHeader& header, const MovieReadOptions& options,
              NameCollector& names)
        : m_stream(stream), m_version(header.version), m_options(options), m_names(names) {}

    void walk() {
        skipFrameHeader();
        for (;;) {
            // A loop, since nested sprites may end at the same offset. It also closes a sprite
            // that has no End tag of its own.
            while (!m_spriteEnds.empty() && m_stream.position() == m_spriteEnds.back()) {
                m_spriteEnds.pop_back();
            }
            unsigned char head[2];
            const size_t got = m_stream.read(head, 2);
            if (got == 0 && m_spriteEnds.empty()) {
                return;  // the main timeline ends without its End tag: what it held stands
            }
            if (got < 2) {
                throw MovieError("the movie is cut short");
            }
            // The upper ten bits are the code and the lower six the length. Bytes 3F 03 give
            // 0x033F: code 12 (DO_ACTION) and length 63, which means that the real length follows
            // in four bytes.
            const uint16_t codeAndLength = static_cast<uint16_t>(head[0] | (head[1] << 8));
            const uint16_t code = codeAndLength >> 6;
            uint64_t length = codeAndLength & LONG_TAG;
            if (length == LONG_TAG) {
                unsigned char bytes[4];
                m_stream.readExact(bytes, 4);
                length = bytes[0] | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
                         (uint32_t{bytes[3]} << 24);
            }
            const uint64_t end = m_stream.position() + length;
            // Keeps each inner end at or before the outer one. It also catches a tag header that
            // itself crosses the sprite's end, so the subtraction at a sprite's End cannot wrap
            // below zero.
            if (!m_spriteEnds.empty() && end > m_spriteEnds.back()) {
                throw MovieError("a tag runs past the end of its sprite");
            }
            if (code == tag::END) {
                if (m_spriteEnds.empty()) {
                    return;
                }
                // A sprite's End closes it, whatever its length said.
                m_stream.skip(m_spriteEnds.back() - m_stream.position());
                continue;
            }
            // Only the four bytes of id and frame count are passed over; the sprite's own tags are
            // then read by this same loop. With a length of exactly 4, the next turn closes the
            // sprite at once.
            if (code == tag::DEFINE_SPRITE && length >= 4) {
                if (m_spriteEnds.size() == MAX_SPRITE_DEPTH) {
                    throw MovieError("sprites are nested more than " + std::to_string(MAX_SPRITE_DEPTH) +
                                     " deep");
                }
                m_stream.skip(4);  // id and frame count
                m_spriteEnds.push_back(end);
                continue;
            }
            if (!tagMayHoldNames(code)) {
                m_stream.skip(length);
                continue;
            }
            readTag(code, length);
        }
    }

private:
    // The frame's rectangle (bit-packed: five bits give the size of its four numbers), rate and count.
    void skipFrameHeader() {
        unsigned char first;
        m_stream.readExact(&first, 1);
        // A first byte of 0x78 gives 15 bits a number: 5 + 4 * 15 = 65 bits, so 9 bytes. One is
        // already read, and rate and count add 4, so 12 are skipped.
        const unsigned bits = 5 + 4u * (first >> 3);
        m_stream.skip((bits + 7) / 8 - 1 + 4);
    }

    void readTag(uint16_t code, uint64_t length) {
        // Checked before the buffer is resized, so a declared length cannot make it grow past the
        // option's limit.
        if (length > m_options.maxScriptTagSize) {
            m_names.problem("a script tag of " + std::to_string(length) +
                            " bytes was passed over (more than " +
                            std::to_string(m_options.maxScriptTagSize) + ")");
            m_stream.skip(length);
            return;
        }
        m_body.resize(static_cast<size_t>(length));
        // Stands outside the try: a body cut short ends the whole walk, while an error in parsing
        // a complete body costs only the rest of that tag.
        m_stream.readExact(m_body.data(), m_body.size());
        try {
            collectTagNames(code, std::string_view(m_body.data(), m_body.size()), m_version, m_names);
        } catch (const MovieError& error) {
            // The tag's own length still holds: the names before the damage stay, the walk goes on.
            m_names.problem("tag " + std::to_string(code) + " is damaged: " + error.what());
        }
    }

    MovieStream& m_stream;
    uint8_t m_version;
    const MovieReadOptions& m_options;
    NameCollector& m_names;
    // Offsets in the uncompressed movie where the open sprites end, innermost last; empty on the
    // main timeline.
    std::vector<uint64_t> m_spriteEnds;
    std::vector<char> m_body;
};

}  // namespace

Result<MovieNames> readMovieNames(ByteSource& source, const MovieReadOptions& options) {
    Result<MovieNames> result;
    MovieNames& movie = result.value;
    char head[SWF_HEADER_SIZE];
    size_t got = 0;
    while (got < sizeof head) {
        const size_t count = source.read(head + got, sizeof head - got);
        if (count == 0) {
            break;
        }
        got += count;
    }
    const std::optional<SwfHeader> header = readSwfHeader(std::string_view(head, got));
    if (!header || header->version == 0 || header->version > MAX_SWF_VERSION) {
        return Result<MovieNames>::failed("not a Flash movie");
    }
    movie.isMovie = true;
    movie.header = *header;
    // isMovie is already true here, so the caller can tell a damaged movie from bytes that are no
    // movie.
    if (header->declaredLength < SWF_HEADER_SIZE) {
        result.outcome = Outcome::Failed;
        result.reason =
            "the movie's header is damaged: it declares " + std::to_string(header->declaredLength) + " bytes";
        return result;
    }
    NameCollector names(movie, options.maxNames);
    try {
        // Built inside the try because the constructor already reads the LZMA properties and may
        // throw. Errors of the source itself are not caught here.
        MovieStream stream(source, *header, options.cancel);
        TagWalker(stream, *header, options, names).walk();
    } catch (const MovieError& error) {
        result.outcome = Outcome::Failed;
        result.reason = error.what();
    } catch (const MovieCancelled&) {
        result.outcome = Outcome::Cancelled;
        result.reason = "cancelled";
    }
    return result;
}

Result<MovieNames> readMovieNames(std::string_view bytes, const MovieReadOptions& options) {
    MemorySource source(bytes);
    return readMovieNames(source, options);
}

}  // namespace corvelle
