#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/RegistryHive.h"

namespace corvelle {

struct RegistryFileError {
    size_t line = 0;  // 1 for the first line; 0 when the file as a whole is at fault
    std::string reason;
};

// Imports the text of a registry file into hive, as importing the file into the registry would: keys and
// values under HKEY_CURRENT_USER are created, replaced or deleted ("[-KEY]", "name"=-); keys under the
// other root keys are checked but not kept. The text is "Windows Registry Editor Version 5.00", in UTF-16LE
// with a byte order mark or in UTF-8, or "REGEDIT4" in narrow text. A text holding nothing but white space
// imports nothing. On an error the hive is left as it was.
std::optional<RegistryFileError> importRegistryFile(std::string_view bytes, RegistryHive& hive);

}  // namespace corvelle
