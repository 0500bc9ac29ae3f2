#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvelle {

// Replaces every reference %NAME% in text by the value of the environment variable NAME, as the Windows
// expansion does: names match exactly, a reference to a variable that is not set stays as written (both
// percent signs included), "%%" is an empty name and stays, and a lone "%" without a closing one is kept.
// Values are read as narrow text (platform/Text.h). bufferUnits is the size of the caller's buffer in
// UTF-16 units, its terminating zero included: when the expansion does not fit, the result is empty.
std::optional<std::u16string> expandEnvironmentStrings(std::u16string_view text, size_t bufferUnits);

}  // namespace corvelle
