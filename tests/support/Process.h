#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace corvelle::test {

struct ProcessResult {
    int exitCode = -1;  // -1 when the program could not be started or was killed
    std::string out;
    std::string err;
    bool timedOut = false;
};

// Runs a program with the given arguments (argv[0] is the program's path), collects both output streams
// and waits for it, killing it after the time-out. extraEnvironment holds "NAME=value" entries that are
// added to (or replace those of) the test's own environment.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnvironment = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Path of a program built by this project (in the build's bin folder).
std::string programPath(const std::string& name);

}  // namespace corvelle::test
