#include <algorithm>
#include <cstdint>
#include <vector>

#include "movie/ByteReader.h"
#include "movie/LoadedFileName.h"
#include "movie/ScriptNames.h"

namespace corvelle {
namespace {

// Candidate strings kept while the namespaces are still to be read; a pool with more strings that look
// like files is no real movie's, and the rest of them are counted as left out.
constexpr size_t MAX_CANDIDATES = 65536;

struct Candidate {
    uint32_t index;
    std::string_view text;
    bool isNamespace = false;
};

// The pool's entries are counted with the unused entry 0.
uint32_t entries(ByteReader& reader) {
    const uint32_t count = reader.u30();
    return count == 0 ? 0 : count - 1;
}

}  // namespace

void collectAbcNames(std::string_view abc, NameCollector& names) {
    ByteReader reader(abc);
    reader.skip(4);  // minor and major version
    for (uint32_t i = entries(reader); i > 0; --i) {
        reader.u30();  // int
    }
    for (uint32_t i = entries(reader); i > 0; --i) {
        reader.u30();  // uint
    }
    const uint32_t doubles = entries(reader);
    if (doubles > reader.remaining() / 8) {
        throw MovieError("an ABC constant pool runs past the end of its tag");
    }
    reader.skip(size_t{doubles} * 8);

    std::vector<Candidate> candidates;
    const uint32_t strings = entries(reader);
    for (uint32_t i = 1; i <= strings; ++i) {
        const std::string_view text = reader.bytes(reader.u30());
        if (looksLikeLoadedFile(text)) {
            if (candidates.size() < MAX_CANDIDATES) {
                candidates.push_back({i, text});
            } else {
                names.add(text, "DoABC", false);  // counted as left out, or taken when there is room
            }
        }
    }
    if (candidates.empty()) {
        return;
    }
    // A package such as "com.example.swf" is a namespace's name, not a file.
    try {
        for (uint32_t i = entries(reader); i > 0; --i) {
            reader.u8();  // kind
            const uint32_t name = reader.u30();
            const auto found =
                std::lower_bound(candidates.begin(), candidates.end(), name,
                                 [](const Candidate& c, uint32_t index) { return c.index < index; });
            if (found != candidates.end() && found->index == name) {
                found->isNamespace = true;
            }
        }
    } catch (const MovieError& error) {
        names.problem(std::string("an ABC namespace table is damaged: ") + error.what());
    }
    for (const Candidate& candidate : candidates) {
        if (!candidate.isNamespace) {
            names.add(candidate.text, "DoABC", false);
        }
    }
}

}  // namespace corvelle
