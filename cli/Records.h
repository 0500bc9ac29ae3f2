#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/EscapeField.h"

namespace corvelle::cli {

// How records (a movie's URL; a cached movie's name, size and path) are written on standard output.
enum class RecordFormat {
    // One line per record, its fields separated by tabs, each field escaped (escapeField) so that no
    // name or URL can break a line or a field.
    Lines,
    // Every field ends with a zero byte, and is written as it is (--null).
    NullTerminated,
};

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
