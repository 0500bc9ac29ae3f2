#include "platform/Note.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace corvelle {

void printNote(std::string_view text) {
    // One write, so that notes of two threads never interleave within a line.
    std::string line = program_invocation_short_name;
    line += ": ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace corvelle
