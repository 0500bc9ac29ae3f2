/*
 * Builds the escaped copy of a field one byte at a time, so that its output holds no control
 * characters.
 */
#include "platform/EscapeField.h"

namespace corvelle {

std::string escapeField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (const char c : field) {
        // Where char is signed, UTF-8 bytes are negative and would pass the test for control
        // characters below.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                // Doubled so that a written backslash followed by "t" differs from an escaped tab.
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    out += '\\';
                    // The top two bits, then three and three: 0x1B gives 0, 3, 3 and 0x7F gives 1,
                    // 7, 7.
                    out += static_cast<char>('0' + (byte >> 6));
                    out += static_cast<char>('0' + ((byte >> 3) & 7));
                    out += static_cast<char>('0' + (byte & 7));
                } else {
                    out += c;
                }
        }
    }
    return out;
}

}  // namespace corvelle
