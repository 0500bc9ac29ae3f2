#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace corvelle {

inline constexpr std::u16string_view READ_FILE_FAILURE_MESSAGE = u"read file can not open !";
inline constexpr std::u16string_view WRITE_FILE_FAILURE_MESSAGE = u"create write file failure!";

// Copies the file source to destination. When source cannot be opened (or is not a regular file) the
// result fails with READ_FILE_FAILURE_MESSAGE, when destination cannot be created with
// WRITE_FILE_FAILURE_MESSAGE, and its reason names the file and what went wrong; nothing is shown here.
// The bytes go to a temporary file that replaces destination only once all of them are written. An error
// while reading or writing throws FileError, naming the file and the reason, and leaves destination as it
// was. A source that becomes shorter during the copy ends the copy early. Setting cancel (from another
// thread or a signal handler) stops the copy within a fraction of a second: the result is cancelled and
// destination is left as it was.
Result<> CopyFlashFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                       const std::atomic<bool>* cancel = nullptr);

}  // namespace corvelle
