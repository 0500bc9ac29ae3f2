#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Result.h"

namespace corvelle {

// The sections of an INI file and their keys, in the order they stand, read with inih: "[Section]" lines,
// "key=value" (or "key: value") lines with the blanks around names and values trimmed, comments on lines
// of their own after ";" or "#". Names compare without regard to the case of ASCII letters; the first of
// two equal keys in a section is the one found. Comments and blank lines are not kept.
//
// inih's options are the process's own, shared with the theme reader: parse on the window's thread (or
// in a program without one) only.
class IniFile {
public:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys;
    };

    // The text's sections and keys. badLine, when given, becomes the number of the first line that is
    // not a section, a key or a comment (counted from 1), or of a line holding a zero byte; 0 when none.
    static IniFile parse(std::string_view text, size_t* badLine = nullptr);
    // The text of a file of at most maxBytes; no text when the file does not exist; a failure, its reason
    // naming the file, when it cannot be read.
    static Result<std::optional<std::string>> readText(const std::filesystem::path& file, size_t maxBytes);

    const std::string* find(std::string_view section, std::string_view key) const;
    // Changes the key's value where it stands, or adds it at the end of its section, or adds the section
    // at the end of the file.
    void set(std::string_view section, std::string_view key, std::string_view value);

    const std::vector<Section>& sections() const { return m_sections; }
    // The INI text of it all, one "[Section]" line before its "key=value" lines.
    std::string text() const;

private:
    Section* findSection(std::string_view name);
    std::vector<Section> m_sections;
};

}  // namespace corvelle
