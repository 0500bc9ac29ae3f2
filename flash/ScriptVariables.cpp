/*
 * Keeps the string literal last given to each script variable of a page, in one hashed table where
 * the later page position wins, so scripts may be read out of page order. A lookup in vain has the
 * scripts set aside read through readScript, which stores into this same object, then looks once
 * more.
 */
#include "flash/ScriptVariables.h"

#include "flash/ScriptReader.h"

namespace corvelle {

void ScriptVariables::addUnread(std::string_view script, size_t position) {
    m_unread.emplace_back(script, position);
}

void ScriptVariables::set(std::string_view name, std::string_view literal, bool keep, size_t position) {
    if (keep) {
        // A deque never moves its strings when it grows at the end, so the views stored in the
        // table stay valid.
        name = m_kept.emplace_back(name);
        literal = m_kept.emplace_back(literal);
    }
    assign(name, literal, position, true);
}

void ScriptVariables::forget(std::string_view name, size_t position) {
    Variable* const found = find(name, hashText(name));
    if (found != nullptr && found->value.position <= position) {
        found->value.literal = {};
        found->value.position = position;
        found->value.known = false;
    }
}

void ScriptVariables::assign(std::string_view name, std::string_view literal, size_t position, bool known) {
    const auto [place, added] = m_values.findOrAdd(
        hashText(name), [name](const Variable& variable) { return variable.name == name; },
        [name](Variable& variable) { variable.name = name; });
    // A value set at 500 survives a script at 200 read later; at equal positions the later call
    // wins.
    if (added || place->value.position <= position) {
        place->value.literal = literal;
        place->value.position = position;
        place->value.known = known;
    }
}

std::optional<std::string_view> ScriptVariables::use(std::string_view name) {
    const uint64_t hash = hashText(name);
    const Variable* found = find(name, hash);
    if ((found == nullptr || !found->value.known) && !m_unread.empty()) {
        readUnread();
        found = find(name, hash);
    }
    // With 10 left, a literal of 6 leaves 4: a second use of it gives nothing, though one of 4
    // still passes.
    if (found == nullptr || !found->value.known || found->value.literal.size() > m_budget) {
        return std::nullopt;
    }
    m_budget -= found->value.literal.size();
    return found->value.literal;
}

void ScriptVariables::readUnread() {
    std::vector<std::pair<std::string_view, size_t>> unread;
    // Emptied before reading, so a use() made meanwhile cannot start this loop again.
    unread.swap(m_unread);
    for (const auto& [script, position] : unread) {
        readScript(script, *this, nullptr, position, true);
    }
}

}  // namespace corvelle
