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
    const auto [number, added] = index.findOrAdd(
        hashText(text), [&](uint32_t known) { return texts[known] == text; },
        [&](uint32_t& entry) { entry = static_cast<uint32_t>(texts.size()); });
    if (added) {
        texts.push_back(m_store.keep(text));
    }
    return *number;
}

void MovieFinds::add(std::string_view reference, std::string_view container, std::string_view where,
                     std::string_view whereSuffix) {
    const uint32_t containerNumber =
        container.empty() ? NO_CONTAINER : intern(container, m_containers, m_containerIndex);
    const auto [seen, added] = m_seen.findOrAdd(
        hashText(reference, containerNumber),
        [&](const Seen& known) { return known.container == containerNumber && known.reference == reference; },
        [&](Seen& entry) {
            entry.reference = m_store.keep(reference);
            entry.container = containerNumber;
        });
    if (!added) {
        return;
    }
    m_where.assign(where).append(whereSuffix);
    m_finds.push_back({seen->reference, containerNumber, intern(m_where, m_wheres, m_whereIndex)});
}

std::vector<DeepFind> MovieFinds::resolve(const MovieUrlResolver& resolver, TextDecoder& decoder) const {
    // A container is resolved once, however many of its parameters name movies; a description is widened
    // once, however many finds share it.
    std::vector<std::optional<std::optional<std::string>>> containers(m_containers.size());
    std::vector<std::u16string> wheres(m_wheres.size());
    std::vector<DeepFind> found;
    found.reserve(m_finds.size());
    HashedTable<uint32_t> listed;  // the numbers of the finds in found
    listed.reserve(m_finds.size());
    const BaseAddress* const plain = resolver.plainBase();
    std::string converted;
    // Each URL is written here first, and copied into the list only when it is not listed yet.
    std::u16string url;
    for (const Find& find : m_finds) {
        if (!resolvePlain(find, plain, url) &&
            !resolveNarrow(find, resolver, decoder, containers, converted, url)) {
            continue;
        }
        const bool added = listed
                               .findOrAdd(
                                   hashWideText(url), [&](uint32_t known) { return found[known].url == url; },
                                   [&](uint32_t& entry) { entry = static_cast<uint32_t>(found.size()); })
                               .second;
        if (!added) {
            continue;
        }
        std::u16string& where = wheres[find.where];
        if (where.empty()) {
            where = ansiToWide(m_wheres[find.where]);
        }
        found.push_back({url, where});
    }
    return found;
}

// Most references are plain paths against a plain base, once their query and fragment are cut off as
// resolver.resolve cuts them: they resolve straight into UTF-16, to what resolveNarrow would give. The
// bytes of a reference in ASCII stand for themselves, so it is cut as it stands.
bool MovieFinds::resolvePlain(const Find& find, const BaseAddress* plain, std::u16string& url) {
    if (find.container != NO_CONTAINER || plain == nullptr) {
        return false;
    }
    if (plain->resolveWide(find.reference, url)) {
        return true;
    }
    if (!isAscii(find.reference)) {
        return false;
    }
    const std::string_view kept = MovieUrlResolver::movieReference(find.reference);
    return !kept.empty() && kept.size() < find.reference.size() && plain->resolveWide(kept, url);
}

bool MovieFinds::resolveNarrow(const Find& find, const MovieUrlResolver& resolver, TextDecoder& decoder,
                               std::vector<std::optional<std::optional<std::string>>>& containers,
                               std::string& converted, std::u16string& url) const {
    // References in ASCII, nearly all of them, go to the resolver as they are.
    std::string_view reference = find.reference;
    if (!isAscii(reference)) {
        converted = wideToUtf8(decoder.widen(reference));
        reference = converted;
    }
    std::optional<std::string> narrow;
    if (find.container == NO_CONTAINER) {
        narrow = resolver.resolve(reference);
    } else {
        const std::string container = pageBytesToUtf8(m_containers[find.container], decoder);
        auto& absolute = containers[find.container];
        if (!absolute) {
            absolute.emplace(endsWithSwf(container) ? std::nullopt : resolver.absolute(container));
        }
        narrow = *absolute ? resolver.resolveAgainst(**absolute, reference) : resolver.resolve(reference);
    }
    if (!narrow) {
        return false;
    }
    url = utf8ToWide(*narrow);
    return true;
}

}  // namespace corvelle
