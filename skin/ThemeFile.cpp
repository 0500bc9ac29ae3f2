#include "skin/ThemeFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include <ini.h>

#include <QFile>
#include <QFileInfo>

#include "platform/Text.h"
#include "skin/ThemePath.h"

namespace corvelle {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Debian's inih takes its options at run time. The profile rules want every line read whole (a long
// line split in two would give a second, made-up key), no continuation lines and no comments after a
// value. A line can be no longer than the largest file we read.
void useProfileRules() {
    ini_use_stack = false;
    ini_allow_realloc = true;
    ini_max_line = static_cast<int>(THEME_FILE_MAX_BYTES) + 3;
    ini_allow_multiline = false;
    ini_allow_inline_comments = false;
    ini_allow_no_value = false;
    ini_stop_on_first_error = false;
}

struct LineSource {
    std::string_view text;
    std::size_t position = 0;
};

// fgets over the file's bytes. A zero byte would end the line for inih's string handling while the rest
// of the line came back as a line of its own; so the rest of that line is dropped here.
char* readLine(char* buffer, int size, void* stream) {
    auto& source = *static_cast<LineSource*>(stream);
    if (source.position >= source.text.size() || size < 2) {
        return nullptr;
    }
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    std::size_t length = 0;
    while (length < room && source.position < source.text.size()) {
        const char c = source.text[source.position++];
        if (c == '\0') {
            const std::size_t end = source.text.find('\n', source.position);
            source.position = end == std::string_view::npos ? source.text.size() : end;
            continue;
        }
        buffer[length++] = c;
        if (c == '\n') {
            break;
        }
    }
    buffer[length] = '\0';
    return buffer;
}

}  // namespace

int leadingInteger(std::string_view text, int fallback) {
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at])) {
        ++at;
    }
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        ++at;
    }
    const std::size_t digits = at;
    // Accumulated as a magnitude with room for INT_MIN; past it the value only saturates.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
    std::int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        magnitude = std::min(limit, magnitude * 10 + (text[at] - '0'));
    }
    if (at == digits) {
        return fallback;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

ThemeFile ThemeFile::Read(const QString& themePath) {
    QFile file(localThemePath(themePath));
    const QFileInfo info(file);
    ThemeFile refused;
    if (!info.exists()) {
        refused.m_problem = "there is no such file";
        return refused;
    }
    if (!info.isFile()) {
        refused.m_problem = "it is not a regular file";
        return refused;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        refused.m_problem = "it cannot be opened: " + file.errorString().toStdString();
        return refused;
    }
    const QByteArray bytes = file.read(static_cast<qint64>(THEME_FILE_MAX_BYTES) + 1);
    if (static_cast<std::size_t>(bytes.size()) > THEME_FILE_MAX_BYTES) {
        refused.m_problem = "it is larger than " + std::to_string(THEME_FILE_MAX_BYTES) + " bytes";
        return refused;
    }
    return Parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

ThemeFile ThemeFile::Parse(std::string_view text) {
    ThemeFile theme;
    if (text.size() > THEME_FILE_MAX_BYTES) {
        return theme;
    }
    useProfileRules();
    LineSource source{text};
    ini_parse_stream(
        readLine, &source,
        [](void* user, const char* section, const char* name, const char* value) {
            static_cast<ThemeFile*>(user)->m_values.emplace(lookupKey(section, name), value);
            return 1;
        },
        &theme);
    return theme;
}

std::string ThemeFile::lookupKey(std::string_view section, std::string_view key) {
    std::string lookup;
    lookup.reserve(section.size() + 1 + key.size());
    for (const char c : section) {
        lookup += lowerAscii(c);
    }
    lookup += '\n';  // no name holds a line break
    for (const char c : key) {
        lookup += lowerAscii(c);
    }
    return lookup;
}

const std::string* ThemeFile::find(std::string_view section, std::string_view key) const {
    const auto found = m_values.find(lookupKey(section, key));
    return found == m_values.end() ? nullptr : &found->second;
}

QString ThemeFile::text(std::string_view section, std::string_view key) const {
    const std::string* value = find(section, key);
    if (value == nullptr) {
        return QString();
    }
    std::u16string wide = ansiToWide(*value);
    constexpr std::size_t keep = THEME_VALUE_CHARS - 1;
    if (wide.size() > keep) {
        // Never keep half of a surrogate pair.
        const bool splitsPair = wide[keep - 1] >= 0xD800 && wide[keep - 1] <= 0xDBFF;
        wide.resize(splitsPair ? keep - 1 : keep);
    }
    return QString::fromStdU16String(wide);
}

int ThemeFile::integer(std::string_view section, std::string_view key, int fallback) const {
    const std::string* value = find(section, key);
    return value == nullptr ? fallback : leadingInteger(*value, fallback);
}

}  // namespace corvelle

namespace corvelle {

int ThemeFile::integerWithin(std::string_view section, std::string_view key, int fallback, int low,
                             int high) const {
    const int value = integer(section, key, fallback);
    const int held = std::clamp(value, low, high);
    if (held != value) {
        note("[" + std::string(section) + "] " + std::string(key) + "=" + valueAsWritten(section, key) +
             " is out of range (" + std::to_string(low) + " to " + std::to_string(high) + "); read as " +
             std::to_string(held));
    }
    return held;
}

std::string ThemeFile::valueAsWritten(std::string_view section, std::string_view key) const {
    return text(section, key).toStdString();
}

}  // namespace corvelle
