#include "cli/Interrupt.h"

#include <iterator>

namespace corvelle::cli {
namespace {

constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> interruptRequested{false};
std::atomic<int> interruptSignal{0};

extern "C" void onInterrupt(int number) {
    // The first signal decides the exit status.
    int none = 0;
    interruptSignal.compare_exchange_strong(none, number);
    interruptRequested.store(true);
}

}  // namespace

InterruptGuard::InterruptGuard() : m_previous{} {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    // Calls under way go on; the transfers and copies look at the flag often enough.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(SIGNALS); ++i) {
        sigaction(SIGNALS[i], &action, &m_previous[i]);
    }
}

InterruptGuard::~InterruptGuard() {
    for (size_t i = 0; i < std::size(SIGNALS); ++i) {
        sigaction(SIGNALS[i], &m_previous[i], nullptr);
    }
}

const std::atomic<bool>& interruptFlag() {
    return interruptRequested;
}

bool interrupted() {
    return interruptRequested.load();
}

int interruptedExitCode() {
    return 128 + interruptSignal.load();
}

}  // namespace corvelle::cli
