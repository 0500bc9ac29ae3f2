/*
 * Keeps the registry's keys in one flat sorted map from the full folded path to the key's values,
 * with no tree of nodes. Paths go through keyOf and value names through foldRegistryName before
 * each lookup or change, which is what makes letter case irrelevant. The keys above and below a
 * key are found by cutting or comparing path prefixes.
 */
#include "platform/RegistryHive.h"

namespace corvelle {
namespace {

char16_t foldUnit(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB) ||
        (c >= 0x410 && c <= 0x42F)) {
        // Each of these capitals lies 0x20 below its small letter, as "A" 0x41 and "a" 0x61; 0xD7
        // is left out because it is the multiplication sign.
        return static_cast<char16_t>(c + 0x20);
    }
    if (c >= 0x400 && c <= 0x40F) {
        return static_cast<char16_t>(c + 0x50);
    }
    return c;
}

// Keys are stored without separators at either end, so "Software\" and "\Software" name one key.
std::u16string keyOf(std::u16string_view path) {
    while (!path.empty() && path.front() == u'\\') {
        path.remove_prefix(1);
    }
    while (!path.empty() && path.back() == u'\\') {
        path.remove_suffix(1);
    }
    return foldRegistryName(path);
}

}  // namespace

std::u16string foldRegistryName(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded) {
        c = foldUnit(c);
    }
    return folded;
}

std::vector<unsigned char> registryStringData(std::u16string_view text) {
    std::vector<unsigned char> data;
    data.reserve((text.size() + 1) * 2);
    for (const char16_t unit : text) {
        data.push_back(static_cast<unsigned char>(unit & 0xFF));
        data.push_back(static_cast<unsigned char>(unit >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

void RegistryHive::createKey(std::u16string_view path) {
    const std::u16string key = keyOf(path);
    // For "a\b\c" this adds "a" and "a\b"; try_emplace leaves a key that already exists, and its
    // values, alone.
    for (size_t slash = key.find(u'\\'); slash != std::u16string::npos; slash = key.find(u'\\', slash + 1)) {
        m_keys.try_emplace(key.substr(0, slash));
    }
    m_keys.try_emplace(key);
}

void RegistryHive::deleteKey(std::u16string_view path) {
    const std::u16string key = keyOf(path);
    m_keys.erase(key);
    // The separator keeps "ab" from taking "abc" with it. Paths with this prefix stand together in
    // the sorted map, so the loop can stop at the first other one. An empty path gives an empty
    // prefix, which matches every key.
    const std::u16string prefix = key.empty() ? key : key + u'\\';
    auto it = m_keys.lower_bound(prefix);
    while (it != m_keys.end() && it->first.starts_with(prefix)) {
        it = m_keys.erase(it);
    }
}

void RegistryHive::setValue(std::u16string_view path, std::u16string_view name, RegistryValue value) {
    createKey(path);
    m_keys[keyOf(path)][foldRegistryName(name)] = std::move(value);
}

void RegistryHive::deleteValue(std::u16string_view path, std::u16string_view name) {
    const auto key = m_keys.find(keyOf(path));
    if (key != m_keys.end()) {
        key->second.erase(foldRegistryName(name));
    }
}

bool RegistryHive::hasKey(std::u16string_view path) const {
    const std::u16string key = keyOf(path);
    return key.empty() || m_keys.contains(key);
}

// The pointer leads into the hive and holds only as long as the value stays there.
const RegistryValue* RegistryHive::findValue(std::u16string_view path, std::u16string_view name) const {
    const auto key = m_keys.find(keyOf(path));
    if (key == m_keys.end()) {
        return nullptr;
    }
    const auto value = key->second.find(foldRegistryName(name));
    return value == key->second.end() ? nullptr : &value->second;
}

}  // namespace corvelle
