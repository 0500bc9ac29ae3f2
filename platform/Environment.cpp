/*
 * Scans the text once from left to right, swapping each resolvable %NAME% for its environment
 * value and copying the rest; the size limit is checked on the complete result.
 */
#include "platform/Environment.h"

#include <cstdlib>

#include "platform/Text.h"

namespace corvelle {

std::optional<std::u16string> expandEnvironmentStrings(std::u16string_view text, size_t bufferUnits) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find(u'%', i);
        if (open == std::u16string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        const size_t close = text.find(u'%', open + 1);
        if (close == std::u16string_view::npos) {
            out.append(text.substr(open));
            break;
        }
        const std::u16string_view name = text.substr(open + 1, close - open - 1);
        // No variable has an empty name, or a name holding "=" or a zero.
        const bool possible =
            !name.empty() && name.find_first_of(std::u16string_view(u"=\0", 2)) == name.npos;
        const char* value = possible ? std::getenv(wideToUtf8(name).c_str()) : nullptr;
        if (value != nullptr) {
            // The value is not scanned again, so a %NAME% inside it stays plain text.
            out.append(ansiToWide(value));
        } else {
            out.append(text.substr(open, close - open + 1));
        }
        // The closing percent sign cannot open another reference: in "%A%B%" only A is looked up,
        // and "B%" stays.
        i = close + 1;
    }
    // A result of 4 units fits a bufferUnits of 5, not of 4.
    if (out.size() + 1 > bufferUnits) {
        return std::nullopt;
    }
    return out;
}

}  // namespace corvelle
