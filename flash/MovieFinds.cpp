#include "flash/MovieFinds.h"

#include <algorithm>
#include <optional>

#include "flash/MovieUrl.h"
#include "platform/Charset.h"
#include "platform/Text.h"

namespace corvelle {
namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Page bytes as the scanner widens them, in UTF-8 for libcurl.
std::string pageBytesToUtf8(std::string_view bytes, TextDecoder& decoder) {
    return isAscii(bytes) ? std::string(bytes) : wideToUtf8(decoder.widen(bytes));
}

std::u16string utf8ToWide(std::string_view utf8) {
    return isAscii(utf8) ? std::u16string(utf8.begin(), utf8.end()) : ansiToWide(utf8);
}

}  // namespace

std::string_view MovieFinds::TextStore::keep(std::string_view text) {
    if (text.size() > m_left) {
        // A text longer than a block gets a block of its own size.
        const size_t size = std::max(BLOCK, text.size());
        m_blocks.emplace_back(new char[size]);  // not std::make_unique, which would clear it first
        m_free = m_blocks.back().get();
        m_left = size;
    }
    char* const kept = m_free;
    std::copy(text.begin(), text.end(), kept);
    m_free += text.size();
    m_left -= text.size();
    return {kept, text.size()};
}

uint32_t MovieFinds::intern(std::string_view text, std::vector<std::string_view>& texts, TextIndex& index) {
    const auto found = index.find(text);
    if (found != index.end()) {
        return found->second;
    }
    const auto number = static_cast<uint32_t>(texts.size());
    texts.push_back(m_store.keep(text));
    index.emplace(texts.back(), number);
    return number;
}

void MovieFinds::add(std::string_view reference, std::string_view container, std::string_view where,
                     std::string_view whereSuffix) {
    const uint32_t containerNumber =
        container.empty() ? NO_CONTAINER : intern(container, m_containers, m_containerIndex);
    m_key.assign(reinterpret_cast<const char*>(&containerNumber), sizeof containerNumber).append(reference);
    if (m_seen.contains(m_key)) {
        return;
    }
    const std::string_view key = m_store.keep(m_key);
    m_seen.insert(key);
    m_where.assign(where).append(whereSuffix);
    m_finds.push_back(
        {key.substr(sizeof containerNumber), containerNumber, intern(m_where, m_wheres, m_whereIndex)});
}

std::vector<DeepFind> MovieFinds::resolve(const MovieUrlResolver& resolver, TextDecoder& decoder) const {
    // A container is resolved once, however many of its parameters name movies; a description is widened
    // once, however many finds share it.
    std::vector<std::optional<std::optional<std::string>>> containers(m_containers.size());
    std::vector<std::u16string> wheres(m_wheres.size());
    std::vector<DeepFind> found;
    found.reserve(m_finds.size());  // the set below holds views into these URLs
    std::unordered_set<std::u16string_view> listed;
    listed.reserve(m_finds.size());
    std::string converted;
    for (const Find& find : m_finds) {
        // References in ASCII, nearly all of them, go to the resolver as they are.
        std::string_view reference = find.reference;
        if (!isAscii(reference)) {
            converted = wideToUtf8(decoder.widen(reference));
            reference = converted;
        }
        std::optional<std::string> url;
        if (find.container == NO_CONTAINER) {
            url = resolver.resolve(reference);
        } else {
            const std::string container = pageBytesToUtf8(m_containers[find.container], decoder);
            auto& absolute = containers[find.container];
            if (!absolute) {
                absolute.emplace(endsWithSwf(container) ? std::nullopt : resolver.absolute(container));
            }
            url = *absolute ? resolver.resolveAgainst(**absolute, reference) : resolver.resolve(reference);
        }
        if (!url) {
            continue;
        }
        // Put in the list first and taken back when listed before: the URL is hashed once.
        found.push_back({utf8ToWide(*url), {}});
        if (!listed.insert(found.back().url).second) {
            found.pop_back();
            continue;
        }
        std::u16string& where = wheres[find.where];
        if (where.empty()) {
            where = ansiToWide(m_wheres[find.where]);
        }
        found.back().where = where;
    }
    return found;
}

}  // namespace corvelle
