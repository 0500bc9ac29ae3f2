#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flash/DeepScanner.h"
#include "flash/TextTable.h"

namespace corvelle {

class BaseAddress;
class MovieUrlResolver;
class TextDecoder;

// The movie references read from one page, each once, in the order the page gives them, still as the page
// writes them (narrow bytes); resolved at the end, when the page's <base href> is known.
class MovieFinds {
public:
    // container: the address whose query holds reference as a parameter's value; empty when none.
    // where and whereSuffix together say where the page gives it.
    void add(std::string_view reference, std::string_view container, std::string_view where,
             std::string_view whereSuffix);

    size_t size() const { return m_finds.size(); }

    // Each reference resolved against the page, or against its container when that is an address of its
    // own rather than a movie (whose flash variables the player resolves against the page). Each URL once.
    // The page's bytes are read with decoder.
    std::vector<DeepFind> resolve(const MovieUrlResolver& resolver, TextDecoder& decoder) const;

private:
    static constexpr uint32_t NO_CONTAINER = UINT32_MAX;

    struct Find {
        std::string_view reference;  // kept in m_store
        uint32_t container;
        uint32_t where;
    };

    // Keeps the texts of the finds in blocks that never move, so that the lists and sets below hold views
    // into them: a page names hundreds of movies, and two strings allocated for each cost more than
    // reading them.
    class TextStore {
    public:
        std::string_view keep(std::string_view text);

    private:
        static constexpr size_t BLOCK = 16384;
        std::vector<std::unique_ptr<char[]>> m_blocks;
        char* m_free = nullptr;
        size_t m_left = 0;
    };

    // A text's number in its list.
    using TextIndex = HashedTable<uint32_t>;
    // A reference with its container, found before.
    struct Seen {
        std::string_view reference;  // kept in m_store
        uint32_t container;
    };

    uint32_t intern(std::string_view text, std::vector<std::string_view>& texts, TextIndex& index);
    // find resolved straight into url when it is a plain reference, cut as resolver.resolve cuts it,
    // against plain; false when it is not one.
    static bool resolvePlain(const Find& find, const BaseAddress* plain, std::u16string& url);
    // find resolved by the resolver's narrow way, into url; false when it gives no address. containers:
    // the absolute addresses of the containers asked for so far.
    bool resolveNarrow(const Find& find, const MovieUrlResolver& resolver, TextDecoder& decoder,
                       std::vector<std::optional<std::optional<std::string>>>& containers,
                       std::string& converted, std::u16string& url) const;

    TextStore m_store;
    std::vector<Find> m_finds;
    HashedTable<Seen> m_seen;
    std::vector<std::string_view> m_containers;
    TextIndex m_containerIndex;
    std::vector<std::string_view> m_wheres;
    TextIndex m_whereIndex;
    std::string m_where;
};

}  // namespace corvelle
