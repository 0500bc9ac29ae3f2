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

uint32_t MovieFinds::intern(std::string_view text, std::vector<std::string>& texts, TextIndex& index) {
    const auto found = index.find(text);
    if (found != index.end()) {
        return found->second;
    }
    const auto number = static_cast<uint32_t>(texts.size());
    texts.emplace_back(text);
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
    m_seen.insert(m_key);
    m_where.assign(where).append(whereSuffix);
    m_finds.push_back({std::string(reference), containerNumber, intern(m_where, m_wheres, m_whereIndex)});
}

std::vector<DeepFind> MovieFinds::resolve(const MovieUrlResolver& resolver, TextDecoder& decoder) const {
    // A container is resolved once, however many of its parameters name movies; a description is widened
    // once, however many finds share it.
    std::vector<std::optional<std::optional<std::string>>> containers(m_containers.size());
    std::vector<std::u16string> wheres(m_wheres.size());
    std::vector<DeepFind> found;
    found.reserve(m_finds.size());  // the set below holds views into these URLs
    std::unordered_set<std::u16string_view> listed;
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
        std::u16string wide = utf8ToWide(*url);
        if (listed.contains(wide)) {
            continue;
        }
        std::u16string& where = wheres[find.where];
        if (where.empty()) {
            where = ansiToWide(m_wheres[find.where]);
        }
        found.push_back({std::move(wide), where});
        listed.insert(found.back().url);
    }
    return found;
}

}  // namespace corvelle
