/*
 * Keeps a movie's names unique while they are gathered: text is brought to UTF-8 first, so the
 * same name in two encodings meets one entry.
 */
#include "movie/MovieNames.h"

#include "platform/Text.h"

namespace corvelle {
namespace {

// Enough to say what went wrong without a damaged movie filling the report.
constexpr size_t MAX_PROBLEMS = 8;

}  // namespace

void NameCollector::add(std::string_view raw, std::string_view how, bool specific) {
    std::string text = isValidUtf8(raw) ? std::string(raw) : wideToUtf8(ansiToWide(raw));
    const auto found = m_index.find(text);
    if (found != m_index.end()) {
        // Only the first specific use replaces how; later ones change nothing, and the name's
        // place in the list stays.
        if (specific && !m_specific[found->second]) {
            m_into.names[found->second].how = how;
            m_specific[found->second] = true;
        }
        return;
    }
    if (m_into.names.size() >= m_limit) {
        ++m_into.namesLeftOut;
        return;
    }
    // Indexed before the push, while text is still whole and size() is still the new entry's
    // position.
    m_index.emplace(text, m_into.names.size());
    m_into.names.push_back({std::move(text), std::string(how)});
    m_specific.push_back(specific);
}

void NameCollector::problem(std::string text) {
    if (m_into.problems.size() < MAX_PROBLEMS) {
        m_into.problems.push_back(std::move(text));
    }
}

}  // namespace corvelle
