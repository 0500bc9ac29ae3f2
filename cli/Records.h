#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace corvelle::cli {

// How records (a movie's URL; a cached movie's name, size and path) are written on standard output.
enum class RecordFormat {
    // One line per record, its fields separated by tabs, each field escaped (escapeField) so that no
    // name or URL can break a line or a field.
    Lines,
    // Every field ends with a zero byte, and is written as it is (--null).
    NullTerminated,
};

// A field with what would break a record written as ls and find write it: a backslash as "\\", a tab as
// "\t", a newline as "\n", a carriage return as "\r", and every other control character (bytes 0x00 to
// 0x1F and 0x7F) as "\" and three octal digits ("\033"). Other bytes, those of UTF-8 included, stay.
std::string escapeField(std::string_view field);

// Writes records, one write per 64 KiB rather than one per record.
class RecordPrinter {
public:
    explicit RecordPrinter(RecordFormat format, std::FILE* stream = stdout);

    void print(std::initializer_list<std::string_view> fields);
    // False when the stream could not take everything written so far.
    bool flush();

private:
    RecordFormat m_format;
    std::FILE* m_stream;
    std::string m_pending;
    bool m_ok = true;
};

}  // namespace corvelle::cli
