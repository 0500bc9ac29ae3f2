/*
 * Turns the bytes of a registry file into changes on a RegistryHive. importRegistryFile decodes
 * the bytes to UTF-16, and Importer then goes through the lines: a key line chooses where the
 * following value lines land, and a value line is parsed and stored there. A syntax error at any
 * depth is thrown as a Failure and becomes a RegistryFileError in importRegistryFile, so the
 * parsing methods need no error returns. The changes go to a copy of the hive, which replaces the
 * original after the last line has passed.
 */
#include "platform/RegistryFile.h"

#include <cstdint>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/Text.h"

namespace corvelle {
namespace {

constexpr std::u16string_view HEADER_UNICODE = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view HEADER_NARROW = u"REGEDIT4";
constexpr std::u16string_view CURRENT_USER = u"hkey_current_user";
constexpr std::u16string_view OTHER_ROOTS[] = {u"hkey_local_machine", u"hkey_classes_root", u"hkey_users",
                                               u"hkey_current_config", u"hkey_dyn_data"};

struct Failure {
    size_t line;
    std::string reason;
};

// The line feed is missing because splitLines has already taken it out; the carriage return is
// here so that trimming a line also removes the first half of a CR LF ending.
bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r';
}

// 1 to maxDigits hexadecimal digits and nothing else.
std::optional<uint32_t> parseHex(std::u16string_view digits, size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits) {
        return std::nullopt;
    }
    // With at most 8 digits, the largest limit the callers pass, the value fits 32 bits without
    // overflow; "1F" gives 1 * 16 + 15 = 31.
    uint32_t value = 0;
    for (const char16_t c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

std::u16string decodeText(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) {
        // An even length also guarantees that bytes[i + 1] exists in the loop below.
        if (bytes.size() % 2 != 0) {
            throw Failure{0, "the file ends in the middle of a UTF-16 character"};
        }
        std::u16string text;
        text.reserve(bytes.size() / 2 - 1);
        for (size_t i = 2; i < bytes.size(); i += 2) {
            // Low byte first: 41 00 becomes 0x0041. The casts keep a byte such as 0xE9 from being
            // sign-extended over the other half where char is signed.
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        }
        return text;
    }
    if (bytes.starts_with("\xFE\xFF")) {
        throw Failure{0, "the file is UTF-16 big-endian; save it as UTF-16LE or UTF-8"};
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    return ansiToWide(bytes);
}

// The lines are views into text, which must outlive them. A text ending in a line feed gives one
// more, empty line, and an empty text gives one empty line; line n of the file is at index n - 1.
std::vector<std::u16string_view> splitLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find(u'\n', start);
        lines.push_back(text.substr(start, end == text.npos ? text.npos : end - start));
        if (end == text.npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

class Importer {
public:
    Importer(std::u16string_view text, RegistryHive& hive) : m_lines(splitLines(text)), m_hive(hive) {}

    void run() {
        size_t i = 0;
        while (i < m_lines.size() && trimmed(m_lines[i], isBlank).empty()) {
            ++i;
        }
        if (i == m_lines.size()) {
            return;
        }
        const std::u16string_view header = trimmed(m_lines[i], isBlank);
        if (header == HEADER_UNICODE) {
            m_narrow = false;
        } else if (header == HEADER_NARROW) {
            m_narrow = true;
        } else {
            // Thrown directly because fail() takes its line from m_line, which is not set until
            // the loop below.
            throw Failure{i + 1, "not a registry file: the first line must be \"" +
                                     wideToUtf8(HEADER_UNICODE) + "\" or \"" + wideToUtf8(HEADER_NARROW) +
                                     "\""};
        }
        // The counter is a member so that fail() can name the line and readHex can move past
        // continuation lines; the loop then goes on after the last one it used.
        for (m_line = i + 1; m_line < m_lines.size(); ++m_line) {
            const std::u16string_view line = trimmed(m_lines[m_line], isBlank);
            if (line.empty() || line.front() == u';') {
                continue;
            }
            if (line.front() == u'[') {
                readKey(line);
            } else if (line.front() == u'"' || line.front() == u'@') {
                readValue(line);
            } else {
                fail("expected a [key] line, a \"name\"=value line or a ; comment");
            }
        }
    }

private:
    // None holds until the first key line; under Elsewhere, values are still parsed, so that their
    // errors are found, but they are not stored.
    enum class Section { None, CurrentUser, Elsewhere };

    [[noreturn]] void fail(const std::string& reason) const { throw Failure{m_line + 1, reason}; }

    void readKey(std::u16string_view line) {
        if (line.back() != u']') {
            fail("a key line must end with \"]\"");
        }
        // The line has at least two characters here, since one character cannot be both "[" and
        // "]", so the subtraction cannot wrap.
        std::u16string_view body = line.substr(1, line.size() - 2);
        const bool deletion = body.starts_with(u'-');
        if (deletion) {
            body.remove_prefix(1);
        }
        // Without a backslash the whole body is the root and the path is empty, which means the
        // root key itself.
        const size_t slash = body.find(u'\\');
        const std::u16string_view root = body.substr(0, slash);
        const std::u16string_view path = slash == body.npos ? std::u16string_view() : body.substr(slash + 1);
        bool known = equalsIgnoringCase(root, CURRENT_USER);
        m_section = known ? Section::CurrentUser : Section::Elsewhere;
        for (const std::u16string_view other : OTHER_ROOTS) {
            known = known || equalsIgnoringCase(root, other);
        }
        if (!known) {
            fail("unknown root key \"" + wideToUtf8(root) + "\"");
        }
        if (deletion) {
            if (trimmed(path, isBlank).empty()) {
                fail("a root key cannot be deleted");
            }
            if (m_section == Section::CurrentUser) {
                m_hive.deleteKey(path);
            }
            // Values below a deleted key have nowhere to go.
            m_section = Section::Elsewhere;
        } else if (m_section == Section::CurrentUser) {
            // The key exists from here on even if no value follows; m_path keeps it for the value
            // lines below.
            m_hive.createKey(path);
            m_path.assign(path);
        }
    }

    // Reads a quoted text with the escapes \\ and \" from the front of text and removes it from text.
    std::u16string readQuoted(std::u16string_view& text) const {
        std::u16string out;
        // Starts at 1 because text begins with the opening quote. From "a\"b"=1 the result is a"b,
        // and =1 is left for the caller.
        for (size_t i = 1; i < text.size(); ++i) {
            if (text[i] == u'"') {
                text.remove_prefix(i + 1);
                return out;
            }
            if (text[i] == u'\\') {
                if (i + 1 == text.size() || (text[i + 1] != u'\\' && text[i + 1] != u'"')) {
                    fail("a backslash in quotes must be written \\\\ (and a quote \\\")");
                }
                // Steps over the backslash, so that an escaped quote is copied below and not taken
                // for the closing one.
                ++i;
            }
            out.push_back(text[i]);
        }
        fail("a quoted text has no closing quote");
    }

    void readValue(std::u16string_view line) {
        std::u16string name;
        std::u16string_view rest = line;
        if (rest.front() == u'@') {
            rest.remove_prefix(1);
        } else {
            name = readQuoted(rest);
        }
        rest = trimmed(rest, isBlank);
        if (!rest.starts_with(u'=')) {
            fail("expected \"=\" after the value's name");
        }
        rest = trimmed(rest.substr(1), isBlank);
        if (m_section == Section::None) {
            fail("a value before the first [key] line");
        }
        if (rest == u"-") {
            if (m_section == Section::CurrentUser) {
                m_hive.deleteValue(m_path, name);
            }
            return;
        }
        RegistryValue value;
        if (rest.starts_with(u'"')) {
            const std::u16string text = readQuoted(rest);
            if (!trimmed(rest, isBlank).empty()) {
                fail("unexpected text after the closing quote");
            }
            value = {RegistryType::String, registryStringData(text)};
        } else if (startsWithIgnoringCase(rest, u"dword:")) {
            const auto number = parseHex(rest.substr(6), 8);
            if (!number) {
                fail("a dword value needs 1 to 8 hexadecimal digits");
            }
            value.type = RegistryType::Dword;
            // Lowest byte first: dword:12345678 is stored as 78 56 34 12.
            for (int shift = 0; shift < 32; shift += 8) {
                value.data.push_back(static_cast<unsigned char>(*number >> shift));
            }
        } else if (startsWithIgnoringCase(rest, u"hex")) {
            value = readHex(rest.substr(3));
        } else {
            fail("unknown kind of value: expected \"text\", dword:, hex:, hex(N): or -");
        }
        if (m_section == Section::CurrentUser) {
            m_hive.setValue(m_path, name, std::move(value));
        }
    }

    // "hex:" or "hex(N):" and its bytes, which may continue on the following lines after a backslash.
    RegistryValue readHex(std::u16string_view rest) {
        RegistryValue value{RegistryType::Binary, {}};
        if (rest.starts_with(u'(')) {
            const size_t close = rest.find(u')');
            // hex(b): gives type 11, Qword. A number without an enumerator is kept as it is, which
            // the enum's fixed uint32_t base allows.
            const auto type = close == rest.npos ? std::nullopt : parseHex(rest.substr(1, close - 1), 8);
            if (!type) {
                fail("hex(N): needs a hexadecimal type number N");
            }
            value.type = static_cast<RegistryType>(*type);
            rest.remove_prefix(close + 1);
        }
        if (!rest.starts_with(u':')) {
            fail("expected \":\" after hex");
        }
        std::u16string list(trimmed(rest.substr(1), isBlank));
        // Each line gives up its backslash before the next one is added, so "01,\" followed by
        // "02" becomes "01,02". An error in the bytes is then reported at the last line joined.
        while (!list.empty() && list.back() == u'\\') {
            list.pop_back();
            if (m_line + 1 == m_lines.size()) {
                fail("the value continues past the end of the file");
            }
            list += trimmed(m_lines[++m_line], isBlank);
        }
        std::string bytes;
        std::u16string_view items = list;
        // A comma at the end is accepted and an empty list gives no bytes, but an empty item
        // between two commas fails in parseHex.
        while (!trimmed(items, isBlank).empty()) {
            const size_t comma = items.find(u',');
            const auto byte = parseHex(trimmed(items.substr(0, comma), isBlank), 2);
            if (!byte) {
                fail("expected bytes as two hexadecimal digits separated by commas");
            }
            bytes.push_back(static_cast<char>(*byte));
            items = comma == items.npos ? std::u16string_view() : items.substr(comma + 1);
        }
        const bool text = value.type == RegistryType::String || value.type == RegistryType::ExpandString ||
                          value.type == RegistryType::MultiString;
        if (text && m_narrow) {
            // The old format keeps text values in the narrow code page.
            std::vector<unsigned char> wide = registryStringData(ansiToWide(bytes));
            // The bytes in the file bring their own terminating zero, so the one
            // registryStringData adds is dropped: 41 00 widens to 41 00 00 00 00 00 and is cut to
            // 41 00 00 00.
            wide.resize(wide.size() - 2);
            value.data = std::move(wide);
        } else {
            value.data.assign(bytes.begin(), bytes.end());
        }
        return value;
    }

    std::vector<std::u16string_view> m_lines;
    RegistryHive& m_hive;
    // Index into m_lines, so one less than the line number a Failure reports.
    size_t m_line = 0;
    bool m_narrow = false;
    Section m_section = Section::None;
    std::u16string m_path;
};

}  // namespace

std::optional<RegistryFileError> importRegistryFile(std::string_view bytes, RegistryHive& hive) {
    try {
        const std::u16string text = decodeText(bytes);
        // All changes go to this copy; a Failure thrown halfway discards it and leaves the
        // caller's hive untouched.
        RegistryHive imported = hive;
        Importer(text, imported).run();
        hive = std::move(imported);
        return std::nullopt;
    } catch (const Failure& failure) {
        return RegistryFileError{failure.line, failure.reason};
    }
}

}  // namespace corvelle
