#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QString>

namespace corvelle {

// A text value is read into this many UTF-16 units, its terminator included: values keep at most 999.
inline constexpr int THEME_VALUE_CHARS = 1000;
// A theme file larger than this is not read at all; real ones are a few kilobytes.
inline constexpr std::size_t THEME_FILE_MAX_BYTES = 1024 * 1024;

// The integer at the start of text: optional blanks, an optional sign, then decimal digits, as far as they
// go. Numbers beyond the int range saturate at INT_MIN or INT_MAX. Without a digit the result is fallback.
int leadingInteger(std::string_view text, int fallback);

// A theme file, read once and answered key by key. Section and key names match without regard to ASCII
// case; values are trimmed of blanks. A key given twice in a section (or in two sections of one name)
// keeps its first value. Lines starting with ";" or "#" are comments; ";" later in a line is part of the
// value. A zero byte ends the text of its line. Nothing is ever written.
class ThemeFile {
public:
    // A file that is missing, unreadable, not a regular file or larger than THEME_FILE_MAX_BYTES reads
    // as one without any key. "\" separates folders in themePath.
    static ThemeFile Read(const QString& themePath);
    static ThemeFile Parse(std::string_view text);

    // The value, cut to THEME_VALUE_CHARS - 1 units; the empty text when the key is absent. The bytes are
    // UTF-8, or Windows-1252 when they are not valid UTF-8.
    QString text(std::string_view section, std::string_view key) const;
    // leadingInteger of the value; fallback when the key is absent or its value has no number.
    int integer(std::string_view section, std::string_view key, int fallback) const;
    // integer held within low ... high; a value outside is noted with how it was read.
    int integerWithin(std::string_view section, std::string_view key, int fallback, int low, int high) const;

    std::size_t size() const { return m_values.size(); }

    // Why Read found no keys: the file is missing, is not a regular file, cannot be opened or is too large;
    // empty when it was read.
    const std::string& problem() const { return m_problem; }

    // What the readers of the theme found wrong in it and how they read it instead, one line each, for the
    // theme's author (the program says them on standard error). The value as written, in UTF-8.
    void note(std::string line) const { m_notes.push_back(std::move(line)); }
    const std::vector<std::string>& notes() const { return m_notes; }
    std::string valueAsWritten(std::string_view section, std::string_view key) const;

private:
    const std::string* find(std::string_view section, std::string_view key) const;
    static std::string lookupKey(std::string_view section, std::string_view key);

    std::unordered_map<std::string, std::string> m_values;
    std::string m_problem;
    mutable std::vector<std::string> m_notes;
};

}  // namespace corvelle
