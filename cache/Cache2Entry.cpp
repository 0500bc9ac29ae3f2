/*
 * The entry is read from its end: the trailer gives the metadata's offset, the metadata gives the
 * key and the elements, and these give the URL, the response head and the body's length. Sizes and
 * offsets from the file are checked before they are used, and later steps rely on the earlier
 * checks, so their order matters. The body itself is not read. The first check that fails ends the
 * reading with its reason.
 */
#include "cache/Cache2Entry.h"

namespace corvelle {
namespace {

constexpr uint64_t CHUNK_SIZE = 256 * 1024;
constexpr size_t WORD_SIZE = 4;
// From version 4 on, the offset is preceded by the version, and its top bit says the entry is encrypted.
constexpr uint32_t FIRST_TRAILER_VERSION = 4;
constexpr uint64_t ENCRYPTED = uint64_t{1} << 31;
constexpr size_t METADATA_HASH_SIZE = 4;
constexpr size_t CHUNK_HASH_SIZE = 2;
constexpr size_t HEADER_SIZE_V1 = 28;
constexpr size_t HEADER_SIZE = 32;
constexpr size_t KEY_SIZE_AT = 24;

Result<CacheEntry> refuse(std::string why) {
    return Result<CacheEntry>::failed(std::move(why));
}

// The value of the element named name; nothing when it is missing. False when the elements are not pairs
// of zero-ended texts.
bool findElement(std::string_view elements, std::string_view name, std::optional<std::string_view>& value) {
    // With a zero byte at the very end, each find() below succeeds and end + 1 stays within the
    // text.
    if (!elements.empty() && elements.back() != '\0') {
        return false;
    }
    bool isName = true;
    std::string_view current;
    while (!elements.empty()) {
        const size_t end = elements.find('\0');
        const std::string_view text = elements.substr(0, end);
        elements.remove_prefix(end + 1);
        // current is the text before this one, so a value that happens to equal name is not
        // mistaken for a name. Of duplicates the first one counts.
        if (!isName && current == name && !value) {
            value = text;
        }
        current = text;
        isName = !isName;
    }
    // After an odd number of texts isName is false: a name was left without its value.
    return isName;
}

// "alt-data" is "<version>;<offset>,<type>": the body ends where the other data starts.
std::optional<uint64_t> altDataOffset(std::string_view value) {
    const size_t semicolon = value.find(';');
    const size_t comma = value.find(',', semicolon);
    // "1;2048,x" gives 2048, while "1;,x" has no digits and is refused.
    if (semicolon == std::string_view::npos || comma == std::string_view::npos || comma == semicolon + 1) {
        return std::nullopt;
    }
    uint64_t offset = 0;
    for (const char c : value.substr(semicolon + 1, comma - semicolon - 1)) {
        // The limit is tested before multiplying, so offset * 10 + 9 still fits into 64 bits.
        if (c < '0' || c > '9' || offset > (UINT64_MAX - 9) / 10) {
            return std::nullopt;
        }
        offset = offset * 10 + static_cast<uint64_t>(c - '0');
    }
    return offset;
}

}  // namespace

std::optional<std::string> urlFromCache2Key(std::string_view key) {
    // Each tag is a letter and a value up to a "," (a "," inside a value is doubled); ":" ends them.
    size_t at = 0;
    while (at < key.size() && key[at] != ':') {
        ++at;
        while (at < key.size()) {
            if (key[at] == ',') {
                if (at + 1 < key.size() && key[at + 1] == ',') {
                    at += 2;
                    continue;
                }
                ++at;
                break;
            }
            ++at;
        }
    }
    if (at >= key.size() || !isStoredUrl(key.substr(at + 1))) {
        return std::nullopt;
    }
    return std::string(key.substr(at + 1));
}

Result<CacheEntry> readCache2Entry(EntryBytes& bytes) {
    const uint64_t size = bytes.size();
    const auto trailer = size >= 2 * WORD_SIZE ? bytes.read(size - 2 * WORD_SIZE, 2 * WORD_SIZE)
                         : size >= WORD_SIZE   ? bytes.read(size - WORD_SIZE, WORD_SIZE)
                                               : std::nullopt;
    if (!trailer) {
        return refuse("too short for a cache2 entry");
    }
    uint64_t offset = bigEndian32(*trailer, trailer->size() - WORD_SIZE);
    size_t trailerSize = WORD_SIZE;
    // An old entry ends in its elements' zero byte before the offset, so the word before it is never a
    // small version number.
    if (trailer->size() == 2 * WORD_SIZE) {
        const uint32_t version = bigEndian32(*trailer, 0);
        if (version >= FIRST_TRAILER_VERSION && version <= 0xFF) {
            if ((offset & ENCRYPTED) != 0) {
                return refuse("the entry is encrypted");
            }
            trailerSize = 2 * WORD_SIZE;
        }
    }
    // size is at least trailerSize here, and this check keeps offset within the rest, so neither
    // this subtraction nor the one for metadataSize can wrap.
    if (offset > size - trailerSize) {
        return refuse("the metadata offset lies past the end of the file");
    }
    // The chunk count is rounded up: a body of 300000 bytes has two chunks, so 4 + 2 * 2 = 8 bytes
    // of hashes. An empty body has only the 4-byte hash.
    const uint64_t hashesSize =
        METADATA_HASH_SIZE + CHUNK_HASH_SIZE * ((offset + CHUNK_SIZE - 1) / CHUNK_SIZE);
    const uint64_t metadataSize = size - trailerSize - offset;
    // The shorter header and the key's zero byte are the least that must follow the hashes. This
    // also keeps the reads of the version and the key's length in bounds.
    if (metadataSize < hashesSize + HEADER_SIZE_V1 + 1) {
        return refuse("the metadata offset leaves too little room for the metadata");
    }
    if (metadataSize > MAX_ENTRY_METADATA_SIZE) {
        return refuse("the metadata is longer than " + std::to_string(MAX_ENTRY_METADATA_SIZE) + " bytes");
    }
    const auto read = bytes.read(offset, static_cast<size_t>(metadataSize));
    if (!read) {
        return refuse("the metadata cannot be read");
    }
    const std::string_view metadata = read->substr(static_cast<size_t>(hashesSize));
    const uint32_t version = bigEndian32(metadata, 0);
    if (version == 0) {
        return refuse("the metadata has no version");
    }
    const size_t headerSize = version == 1 ? HEADER_SIZE_V1 : HEADER_SIZE;
    const uint64_t keySize = bigEndian32(metadata, KEY_SIZE_AT);
    // The header's size is tested first because the subtraction after it would wrap otherwise.
    // keySize must stay below the remainder, not equal it, to leave room for the zero byte.
    if (metadata.size() < headerSize || keySize >= metadata.size() - headerSize ||
        metadata[headerSize + static_cast<size_t>(keySize)] != '\0') {
        return refuse("the key runs past the metadata");
    }
    const auto url = urlFromCache2Key(metadata.substr(headerSize, static_cast<size_t>(keySize)));
    if (!url) {
        return refuse("the key holds no URL");
    }
    const std::string_view elements = metadata.substr(headerSize + static_cast<size_t>(keySize) + 1);
    std::optional<std::string_view> headText;
    std::optional<std::string_view> altData;
    if (!findElement(elements, "response-head", headText) || !findElement(elements, "alt-data", altData)) {
        return refuse("the metadata's elements are damaged");
    }
    const auto head = headText ? parseResponseHead(*headText) : std::nullopt;
    if (!head) {
        return refuse("the metadata holds no response head");
    }
    CacheEntry entry;
    entry.url = *url;
    entry.head = *head;
    entry.bodyLength = offset;
    if (altData) {
        // With offset 5000, "1;3000,x" cuts the body to 3000 bytes. An unreadable value refuses
        // the entry instead of leaving the other data in the body.
        const auto altOffset = altDataOffset(*altData);
        if (!altOffset || *altOffset > offset) {
            return refuse("the alternative data's offset lies outside the body");
        }
        entry.bodyLength = *altOffset;
    }
    return Result<CacheEntry>::done(std::move(entry));
}

}  // namespace corvelle
