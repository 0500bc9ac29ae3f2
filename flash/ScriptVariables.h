#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flash/TextTable.h"

namespace corvelle {

// The string values a page's scripts give their variables: a variable holds the string literal last
// assigned to it in page order, and nothing once anything else is. Positions are offsets in the page.
// Scripts that cannot name a movie are not read at once but kept; they are read for their variables the
// first time a variable is asked for in vain, so each script is read once at most. Values put into texts
// are paid for from a budget, so a page that uses a long string many times costs no more than its size.
class ScriptVariables {
public:
    explicit ScriptVariables(size_t budget) : m_budget(budget) {}

    // script must outlive the scan (the page's own bytes).
    void addUnread(std::string_view script, size_t position);
    // name and literal (undecoded) must outlive the scan, or be kept: keep copies them. An assignment at
    // an earlier position than the one recorded changes nothing.
    void set(std::string_view name, std::string_view literal, bool keep, size_t position);
    void forget(std::string_view name, size_t position);
    // The undecoded literal name holds, or nothing when it is unknown or the budget is spent.
    std::optional<std::string_view> use(std::string_view name);

private:
    struct Value {
        std::string_view literal;
        size_t position = 0;
        bool known = false;
    };
    struct Variable {
        std::string_view name;
        Value value;
    };

    Variable* find(std::string_view name, uint64_t hash) {
        return m_values.find(hash, [name](const Variable& variable) { return variable.name == name; });
    }
    // The value's parts one by one: a Value passed whole went through memory, stored a field at a time and
    // read back as wider parts, and the processor waited.
    void assign(std::string_view name, std::string_view literal, size_t position, bool known);
    void readUnread();

    HashedTable<Variable> m_values;
    std::vector<std::pair<std::string_view, size_t>> m_unread;
    std::deque<std::string> m_kept;
    size_t m_budget;
};

}  // namespace corvelle
