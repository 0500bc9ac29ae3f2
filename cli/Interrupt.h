#pragma once

#include <atomic>
#include <csignal>

namespace corvelle::cli {

// While it lives, Ctrl-C (SIGINT), a termination request (SIGTERM) and the terminal going away (SIGHUP)
// do not end the process at once: they set interruptFlag(), which cancels transfers and copies, so that
// the command removes its temporary file and ends with interruptedExitCode().
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct sigaction m_previous[3];
};

const std::atomic<bool>& interruptFlag();
bool interrupted();
// 128 + the number of the signal that came: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP.
int interruptedExitCode();

}  // namespace corvelle::cli
