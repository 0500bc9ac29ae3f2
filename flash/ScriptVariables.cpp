#include "flash/ScriptVariables.h"

#include "flash/ScriptReader.h"

namespace corvelle {

void ScriptVariables::addUnread(std::string_view script, size_t position) {
    m_unread.emplace_back(script, position);
}

void ScriptVariables::set(std::string_view name, std::string_view literal, bool keep, size_t position) {
    if (keep) {
        name = m_kept.emplace_back(name);
        literal = m_kept.emplace_back(literal);
    }
    assign(name, {literal, position, true});
}

void ScriptVariables::forget(std::string_view name, size_t position) {
    const auto found = m_values.find(name);
    if (found != m_values.end() && found->second.position <= position) {
        found->second = {{}, position, false};
    }
}

void ScriptVariables::assign(std::string_view name, Value value) {
    const auto [place, added] = m_values.try_emplace(name, value);
    if (!added && place->second.position <= value.position) {
        place->second = value;
    }
}

std::optional<std::string_view> ScriptVariables::use(std::string_view name) {
    auto found = m_values.find(name);
    if ((found == m_values.end() || !found->second.known) && !m_unread.empty()) {
        readUnread();
        found = m_values.find(name);
    }
    if (found == m_values.end() || !found->second.known || found->second.literal.size() > m_budget) {
        return std::nullopt;
    }
    m_budget -= found->second.literal.size();
    return found->second.literal;
}

void ScriptVariables::readUnread() {
    std::vector<std::pair<std::string_view, size_t>> unread;
    unread.swap(m_unread);
    for (const auto& [script, position] : unread) {
        readScript(script, *this, nullptr, position, true);
    }
}

}  // namespace corvelle
