#pragma once

#include <string_view>

namespace corvelle {

// Tells the user something that does not stop the program, on one line of standard error after the
// program's name ("corvelle: ..."): a setting that could not be read, a browser's history passed over.
void printNote(std::string_view text);

}  // namespace corvelle
