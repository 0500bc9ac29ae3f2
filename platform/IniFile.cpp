/*
 * Reads INI text into an ordered list of sections, looks keys up and changes them there, and
 * writes the list back as text. readText() fetches a file's content under a size limit, parse()
 * feeds it through inih, whose callback appends each key to the list, and text() turns the list
 * into INI lines again. Lookups and changes walk the same list in order, so set() alters the very
 * entry that find() returns.
 */
#include "platform/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>

#include <ini.h>

#include "platform/AsciiText.h"
#include "platform/FileError.h"

namespace corvelle {
namespace {

// Every line read whole, however long; no values continued on the next line, no comments after a value
// (a value may hold ";").
void useIniRules(size_t textSize) {
    // These options are global to the process and the line limit depends on the text, so they are
    // set again before each parse.
    ini_use_stack = false;
    ini_allow_realloc = true;
    // No line can be longer than the whole text, so its size plus a little room is limit enough,
    // capped at what an int holds.
    ini_max_line = static_cast<int>(std::min<size_t>(textSize + 3, INT_MAX));
    ini_allow_multiline = false;
    ini_allow_inline_comments = false;
    ini_allow_no_value = false;
    // Parsing goes on past a bad line, so the keys after it are still read; inih returns the
    // number of the first bad one.
    ini_stop_on_first_error = false;
}

}  // namespace

IniFile IniFile::parse(std::string_view text, size_t* badLine) {
    IniFile file;
    // inih reads a C string: a zero byte would end the text there.
    const size_t zero = text.find('\0');
    const std::string readable(text.substr(0, zero));
    useIniRules(readable.size());
    const int error = ini_parse_string(
        readable.c_str(),
        [](void* user, const char* section, const char* name, const char* value) {
            auto& ini = *static_cast<IniFile*>(user);
            Section* current = ini.m_sections.empty() ? nullptr : &ini.m_sections.back();
            // Only the last section is compared, and by exact case: [A], [B], [A] with keys in
            // each gives three entries. Keys before any header arrive with an empty section name.
            if (current == nullptr || current->name != section) {
                current = &ini.m_sections.emplace_back(Section{section, {}});
            }
            current->keys.emplace_back(name, value);
            return 1;
        },
        &file);
    if (badLine != nullptr) {
        *badLine = error > 0 ? static_cast<size_t>(error) : 0;
        if (*badLine == 0 && zero != std::string_view::npos) {
            *badLine = 1 + static_cast<size_t>(
                               std::count(text.begin(), text.begin() + static_cast<long>(zero), '\n'));
        }
    }
    return file;
}

Result<std::optional<std::string>> IniFile::readText(const std::filesystem::path& file, size_t maxBytes) {
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    // Tested before error, which may be set for a missing file too; the other order would turn "no
    // file" into a failure.
    if (status.type() == std::filesystem::file_type::not_found) {
        return Result<std::optional<std::string>>::done(std::nullopt);
    }
    if (error) {
        return Result<std::optional<std::string>>::failed(file.string() + ": " + error.message());
    }
    // status() follows symbolic links, so a link to a regular file passes, while a pipe is refused
    // before opening it could block.
    if (status.type() != std::filesystem::file_type::regular) {
        return Result<std::optional<std::string>>::failed(file.string() + ": not a regular file");
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return Result<std::optional<std::string>>::failed(file.string() + ": " + errnoText(errno));
    }
    // One byte beyond the limit tells a full file from one too large: with maxBytes 100, reading
    // 100 bytes passes and 101 fails.
    std::string text(maxBytes + 1, '\0');
    stream.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the end and fail bits, which is normal here, so only
    // bad() counts as an error.
    if (stream.bad()) {
        return Result<std::optional<std::string>>::failed(file.string() + ": cannot read the file");
    }
    text.resize(static_cast<size_t>(stream.gcount()));
    if (text.size() > maxBytes) {
        return Result<std::optional<std::string>>::failed(file.string() + ": the file is too large");
    }
    return Result<std::optional<std::string>>::done(std::move(text));
}

// The pointer goes into m_sections and may dangle once a section is added.
IniFile::Section* IniFile::findSection(std::string_view name) {
    for (Section& section : m_sections) {
        if (sameIgnoringCase(section.name, name)) {
            return &section;
        }
    }
    return nullptr;
}

// Gives null when the key is missing; the pointer is into the stored value, which a later set()
// may change or move.
const std::string* IniFile::find(std::string_view section, std::string_view key) const {
    // Sections of the same name later in the file add keys to the first, as inih hands them over.
    for (const Section& candidate : m_sections) {
        if (!sameIgnoringCase(candidate.name, section)) {
            continue;
        }
        for (const auto& [name, value] : candidate.keys) {
            if (sameIgnoringCase(name, key)) {
                return &value;
            }
        }
    }
    return nullptr;
}

void IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
    // All sections of this name are searched before anything is added: a new key in the first
    // would hide the one standing in a later section.
    for (Section& candidate : m_sections) {
        if (!sameIgnoringCase(candidate.name, section)) {
            continue;
        }
        for (auto& [name, old] : candidate.keys) {
            if (sameIgnoringCase(name, key)) {
                old = value;
                return;
            }
        }
    }
    Section* target = findSection(section);
    if (target == nullptr) {
        target = &m_sections.emplace_back(Section{std::string(section), {}});
    }
    target->keys.emplace_back(key, value);
}

std::string IniFile::text() const {
    std::string text;
    for (const Section& section : m_sections) {
        if (!text.empty()) {
            text += '\n';
        }
        // Keys of the unnamed section are written without a header, the way parse() takes them in
        // at the top of a file.
        if (!section.name.empty()) {
            text += "[" + section.name + "]\n";
        }
        for (const auto& [name, value] : section.keys) {
            text += name + "=" + value + "\n";
        }
    }
    return text;
}

}  // namespace corvelle
