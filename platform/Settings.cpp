/*
 * Loads the settings file once, in the constructor, answers from the values in memory, and writes
 * them all back in save(). Two flags decide whether save() writes: m_changed, set by setBool, says
 * there is something to write, and m_readWhole says the file's content is fully known and may be
 * replaced. Problems become notes, not errors for the caller to handle, apart from the result of
 * save().
 */
#include "platform/Settings.h"

#include <array>
#include <string>
#include <utility>

#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/Note.h"
#include "platform/UserFolders.h"

namespace corvelle {
namespace {

// Far more than a settings file holds; a bigger one is not ours.
constexpr size_t MAX_SETTINGS_FILE_SIZE = 1 << 20;

constexpr std::array<std::string_view, 4> TRUE_WORDS = {"true", "yes", "on", "1"};
constexpr std::array<std::string_view, 4> FALSE_WORDS = {"false", "no", "off", "0"};

bool isOneOf(std::string_view value, const std::array<std::string_view, 4>& words) {
    for (const std::string_view word : words) {
        if (equalsIgnoringCase(value, word)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The path is empty when there is no configuration folder; the constructor and save() both test
// for that.
std::filesystem::path Settings::defaultFile() {
    const std::filesystem::path folder = configFolder();
    return folder.empty() ? std::filesystem::path() : folder / "settings.ini";
}

Settings::Settings(std::filesystem::path file) : m_file(std::move(file)) {
    if (m_file.empty()) {
        printNote("the settings cannot be kept: there is no home folder");
        m_readWhole = false;
        return;
    }
    const Result<std::optional<std::string>> text = IniFile::readText(m_file, MAX_SETTINGS_FILE_SIZE);
    if (!text.ok()) {
        printNote("the settings cannot be read, the defaults hold: " + text.reason);
        m_readWhole = false;
        return;
    }
    // No text, yet no failure: the defaults hold and m_readWhole stays true, so save() can still
    // write the file.
    if (!text.value) {
        return;
    }
    size_t badLine = 0;
    m_values = IniFile::parse(*text.value, &badLine);
    if (badLine != 0) {
        printNote(m_file.string() + ":" + std::to_string(badLine) +
                  ": not a setting; the settings there are read, but the file will not be changed");
        // save() writes the file anew from the parsed values, so a line that is not a setting
        // would be lost.
        m_readWhole = false;
    }
}

bool Settings::getBool(std::string_view section, std::string_view key, bool fallback) const {
    const std::string* value = m_values.find(section, key);
    if (value == nullptr) {
        return fallback;
    }
    if (isOneOf(*value, TRUE_WORDS)) {
        return true;
    }
    if (isOneOf(*value, FALSE_WORDS)) {
        return false;
    }
    printNote(m_file.string() + ": [" + std::string(section) + "] " + std::string(key) + "=" + *value +
              " is neither true nor false; taken as " + (fallback ? "true" : "false"));
    return fallback;
}

void Settings::setBool(std::string_view section, std::string_view key, bool value) {
    const std::string text = value ? "true" : "false";
    const std::string* old = m_values.find(section, key);
    // Compares the text, not the meaning: setting true over "yes" counts as a change and stores
    // "true".
    if (old != nullptr && *old == text) {
        return;
    }
    m_values.set(section, key, text);
    m_changed = true;
}

bool Settings::save() {
    // Tested before m_readWhole, so that saving without a change succeeds quietly even when the
    // file could not be read.
    if (!m_changed) {
        return true;
    }
    if (!m_readWhole) {
        printNote("the settings are not saved: " +
                  (m_file.empty() ? std::string("there is no home folder")
                                  : m_file.string() + " could not be read whole, and is left as it is"));
        return false;
    }
    try {
        // With an error code create_directories reports failure without throwing a
        // filesystem_error, which the catch below would not handle.
        std::error_code ignored;
        std::filesystem::create_directories(m_file.parent_path(), ignored);
        AtomicFile file(m_file);
        const std::string text = m_values.text();
        file.write(text.data(), text.size());
        file.commit();
    } catch (const FileError& error) {
        printNote(std::string("the settings are not saved: ") + error.what());
        return false;
    }
    // Reached only after the commit; after a failed save the change stays pending and a later
    // save() tries again.
    m_changed = false;
    return true;
}

}  // namespace corvelle
