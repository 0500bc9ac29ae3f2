#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvelle {

// Value types, numbered as the registry numbers them ("hex(2):" in a registry file is ExpandString).
enum class RegistryType : uint32_t {
    None = 0,
    String = 1,
    ExpandString = 2,
    Binary = 3,
    Dword = 4,
    DwordBigEndian = 5,
    Link = 6,
    MultiString = 7,
    Qword = 11,
};

// A value's type and its data as the registry stores it: text as UTF-16LE with its terminating zero.
struct RegistryValue {
    RegistryType type = RegistryType::None;
    std::vector<unsigned char> data;
};

// The keys and values below one root key. Key paths are separated by "\"; key and value names compare
// without regard to letter case, as the registry compares them. The empty path is the root key itself.
class RegistryHive {
public:
    // Creates the key and the keys above it.
    void createKey(std::u16string_view path);
    // Removes the key, its values and every key below it.
    void deleteKey(std::u16string_view path);
    // Creates the key when needed; the empty name is the key's default value.
    void setValue(std::u16string_view path, std::u16string_view name, RegistryValue value);
    void deleteValue(std::u16string_view path, std::u16string_view name);

    bool hasKey(std::u16string_view path) const;
    // nullptr when the key or the value does not exist.
    const RegistryValue* findValue(std::u16string_view path, std::u16string_view name) const;

private:
    using Values = std::map<std::u16string, RegistryValue>;
    std::map<std::u16string, Values> m_keys;  // by folded path
};

// The form in which the registry compares names: letters folded to lower case (Latin, Greek, Cyrillic).
std::u16string foldRegistryName(std::u16string_view name);

// A registry string's data: the text's UTF-16LE bytes and a terminating zero.
std::vector<unsigned char> registryStringData(std::u16string_view text);

}  // namespace corvelle
