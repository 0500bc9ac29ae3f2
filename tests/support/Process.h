#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace corvelle::test {

struct ProcessResult {
    int exitCode = -1;  // -1 when the program could not be started or was killed
    int signal = 0;     // the signal that killed it, if one did
    std::string out;
    std::string err;
    bool timedOut = false;
};

// A program started with the given arguments (argv[0] is the program's path) and left running, so that a
// test can act on it (signal it) while it works. extraEnvironment holds "NAME=value" entries that are
// added to (or replace those of) the test's own environment. Standard input is /dev/null.
class RunningProcess {
public:
    RunningProcess(const std::vector<std::string>& argv,
                   const std::vector<std::string>& extraEnvironment = {});
    ~RunningProcess();
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    pid_t pid() const { return m_pid; }
    void signal(int number) const;
    // Collects both output streams until the program ends, killing it after the time-out.
    ProcessResult wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_startError;
};

// Runs a program to its end; see RunningProcess.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnvironment = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Path of a program built by this project (in the build's bin folder).
std::string programPath(const std::string& name);

}  // namespace corvelle::test
