/*
 * Takes a simple cache file apart and checks that its parts fit, without reading the body. The
 * header and key are read from the front, then the last end record from the back; the body's
 * length is what remains between them. The end record expected after the body confirms that sum,
 * and only then is the response info parsed for the head. Sizes taken from the file are compared
 * with the file's size or a fixed limit before they are used to read.
 */
#include "cache/SimpleCacheEntry.h"

namespace corvelle {
namespace {

constexpr uint64_t INITIAL_MAGIC = 0xfcfb6d1ba7725c30;
constexpr uint64_t FINAL_MAGIC = 0xf4fa6f45970d41d8;
constexpr uint32_t ENTRY_VERSION = 5;
constexpr size_t HEADER_SIZE = 24;
constexpr size_t END_RECORD_SIZE = 24;
constexpr size_t KEY_SHA256_SIZE = 32;
constexpr uint32_t HAS_CRC32 = 1;
constexpr uint32_t HAS_KEY_SHA256 = 2;

constexpr uint32_t RESPONSE_TRUNCATED = 1u << 12;
constexpr uint32_t RESPONSE_EXTRA_FLAGS = 1u << 31;
constexpr uint32_t EXTRA_ORIGINAL_RESPONSE_TIME = 1u << 2;

struct EndRecord {
    uint32_t flags;
    uint32_t crc;
    uint32_t streamSize;
};

// Gives nothing both when the record cannot be read and when its magic differs, so callers use it
// as a test that a part really ends at offset.
std::optional<EndRecord> endRecordAt(EntryBytes& bytes, uint64_t offset) {
    const auto record = bytes.read(offset, END_RECORD_SIZE);
    if (!record || littleEndian64(*record, 0) != FINAL_MAGIC) {
        return std::nullopt;
    }
    return EndRecord{littleEndian32(*record, 8), littleEndian32(*record, 12), littleEndian32(*record, 16)};
}

// The pickle's fields are 4-byte aligned; a string is its length and its bytes, padded.
class PickleReader {
public:
    explicit PickleReader(std::string_view payload) : m_rest(payload) {}
    std::optional<uint32_t> u32() {
        if (m_rest.size() < 4) {
            return std::nullopt;
        }
        const uint32_t value = littleEndian32(m_rest, 0);
        m_rest.remove_prefix(4);
        return value;
    }
    bool skip(size_t size) {
        if (m_rest.size() < size) {
            return false;
        }
        m_rest.remove_prefix(size);
        return true;
    }
    // Consumes only the length: m_rest then stands at the string's first byte, so this has to be
    // the last read. The view points into the payload and is valid only as long as that is.
    std::optional<std::string_view> string() {
        const auto length = u32();
        if (!length || *length > m_rest.size()) {
            return std::nullopt;
        }
        return m_rest.substr(0, *length);
    }

private:
    std::string_view m_rest;
};

// Sets the entry's head and truncation from stream 0; false when it holds no readable response head.
bool readResponseInfo(std::string_view stream, CacheEntry& entry) {
    PickleReader header(stream);
    const auto payloadSize = header.u32();
    // The successful u32() proves that stream has at least 4 bytes, so the subtraction cannot
    // wrap.
    if (!payloadSize || *payloadSize > stream.size() - 4) {
        return false;
    }
    PickleReader pickle(stream.substr(4, *payloadSize));
    const auto flags = pickle.u32();
    if (!flags) {
        return false;
    }
    uint32_t extraFlags = 0;
    if ((*flags & RESPONSE_EXTRA_FLAGS) != 0) {
        const auto extra = pickle.u32();
        if (!extra) {
            return false;
        }
        extraFlags = *extra;
    }
    // Each time takes 8 bytes, so 16 or 24 are stepped over; a wrong count would make the head's
    // length be read from the middle of a time.
    const size_t times = (extraFlags & EXTRA_ORIGINAL_RESPONSE_TIME) != 0 ? 3 : 2;
    if (!pickle.skip(times * 8)) {
        return false;
    }
    const auto headText = pickle.string();
    const auto head = headText ? parseResponseHead(*headText) : std::nullopt;
    if (!head) {
        return false;
    }
    // The entry is changed only here, after every step has succeeded.
    entry.head = *head;
    entry.truncated = (*flags & RESPONSE_TRUNCATED) != 0;
    return true;
}

Result<CacheEntry> refuse(std::string why) {
    return Result<CacheEntry>::failed(std::move(why));
}

}  // namespace

std::optional<std::string> urlFromSimpleCacheKey(std::string_view key) {
    const size_t space = key.rfind(' ');
    std::string_view url = space == std::string_view::npos ? key : key.substr(space + 1);
    // The URL test comes first because a URL has slashes too. For a key "SITE SITE 12/URL" the
    // part after the last space is "12/URL", which is no URL; its digits and slash are removed and
    // the rest is tested again.
    if (!isStoredUrl(url)) {
        const size_t slash = url.find('/');
        const std::string_view id = url.substr(0, slash);
        if (slash == std::string_view::npos || id.empty() ||
            id.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        url.remove_prefix(slash + 1);
    }
    if (!isStoredUrl(url)) {
        return std::nullopt;
    }
    return std::string(url);
}

Result<CacheEntry> readSimpleCacheEntry(EntryBytes& bytes) {
    const uint64_t size = bytes.size();
    const auto header = bytes.read(0, HEADER_SIZE);
    // The smallest entry is 24 + 2 * 24 = 72 bytes. This test also keeps the subtraction in the
    // key length check below from wrapping.
    if (size < HEADER_SIZE + 2 * END_RECORD_SIZE || !header) {
        return refuse("too short for a simple cache entry");
    }
    if (littleEndian64(*header, 0) != INITIAL_MAGIC) {
        return refuse("no simple cache entry header");
    }
    const uint32_t version = littleEndian32(*header, 8);
    if (version != ENTRY_VERSION) {
        return refuse("simple cache entry version " + std::to_string(version) + " is not known");
    }
    const uint64_t keyLength = littleEndian32(*header, 12);
    if (keyLength > size - HEADER_SIZE - 2 * END_RECORD_SIZE) {
        return refuse("the key length runs past the end of the file");
    }
    if (keyLength > MAX_ENTRY_KEY_SIZE) {
        return refuse("the key is longer than " + std::to_string(MAX_ENTRY_KEY_SIZE) + " bytes");
    }
    const auto key = bytes.read(HEADER_SIZE, static_cast<size_t>(keyLength));
    const auto url = key ? urlFromSimpleCacheKey(*key) : std::nullopt;
    if (!url) {
        return refuse("the key holds no URL");
    }

    const auto last = endRecordAt(bytes, size - END_RECORD_SIZE);
    if (!last) {
        return refuse("no end record at the end of the file");
    }
    // For a file of 1000 bytes with a 40-byte key, a key hash and 300 bytes of response info,
    // fixed is 24 + 40 + 48 + 32 = 144. The body is then 1000 - 144 - 300 = 556 bytes, from 64 to
    // 620, and the response info starts at 644.
    const uint64_t fixed = HEADER_SIZE + keyLength + 2 * END_RECORD_SIZE +
                           ((last->flags & HAS_KEY_SHA256) != 0 ? KEY_SHA256_SIZE : 0);
    // The key hash's 32 bytes were not part of the key length check, so fixed may exceed size;
    // testing that first keeps size - fixed from wrapping.
    if (fixed > size || last->streamSize > size - fixed) {
        return refuse("the response info's size does not fit the file");
    }
    if (last->streamSize > MAX_ENTRY_METADATA_SIZE) {
        return refuse("the response info is longer than " + std::to_string(MAX_ENTRY_METADATA_SIZE) +
                      " bytes");
    }
    CacheEntry entry;
    entry.url = *url;
    entry.bodyOffset = HEADER_SIZE + keyLength;
    entry.bodyLength = size - fixed - last->streamSize;
    const auto bodyEnd = endRecordAt(bytes, entry.bodyOffset + entry.bodyLength);
    if (!bodyEnd) {
        return refuse("no end record after the body: its length disagrees with the file");
    }
    // The checksum is only handed on here, and only when the flag says the field is set; bodyCrc
    // is otherwise left as it was constructed.
    if ((bodyEnd->flags & HAS_CRC32) != 0) {
        entry.bodyCrc = bodyEnd->crc;
    }
    const auto stream = bytes.read(entry.bodyOffset + entry.bodyLength + END_RECORD_SIZE, last->streamSize);
    if (!stream || !readResponseInfo(*stream, entry)) {
        return refuse("the response info holds no response head");
    }
    return Result<CacheEntry>::done(std::move(entry));
}

}  // namespace corvelle
