/*
 * Carries a termination signal from the signal handler to a callback run by Qt's event loop. The
 * handler records the number and writes a byte to a pipe; the notifier on the read end empties the
 * pipe and runs the callback. Pipe, recorded number and saved handlers are file-wide, so only one
 * TerminationSignals may live at a time.
 */
#include "startup/TerminationSignals.h"

#include <array>
#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace corvelle {
namespace {

constexpr std::array<int, 3> SIGNALS = {SIGTERM, SIGHUP, SIGINT};

// A signal handler may do next to nothing: it notes the signal and wakes the window's thread through a
// pipe, whose other end a socket notifier watches.
int wakePipe[2] = {-1, -1};
std::atomic<int> firstSignal{0};
struct sigaction previous[SIGNALS.size()];

extern "C" void onTerminationSignal(int number) {
    int none = 0;
    // Succeeds only while the value is still 0: SIGTERM (15) followed by SIGINT leaves 15.
    firstSignal.compare_exchange_strong(none, number);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> onRequest, QObject* parent)
    : QObject(parent), m_onRequest(std::move(onRequest)) {
    firstSignal = 0;
    // Without a pipe no handler is installed, and the null m_notifier tells the destructor to
    // restore nothing.
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
        if (m_onRequest) {
            m_onRequest();
        }
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t index = 0; index < SIGNALS.size(); ++index) {
        ::sigaction(SIGNALS[index], &action, &previous[index]);
    }
}

TerminationSignals::~TerminationSignals() {
    if (m_notifier == nullptr) {
        return;
    }
    // The old handlers come back before the pipe closes, so that no handler writes to a closed
    // descriptor.
    for (size_t index = 0; index < SIGNALS.size(); ++index) {
        ::sigaction(SIGNALS[index], &previous[index], nullptr);
    }
    delete m_notifier;
    ::close(wakePipe[0]);
    ::close(wakePipe[1]);
    wakePipe[0] = wakePipe[1] = -1;
}

int TerminationSignals::received() const {
    return firstSignal.load();
}

}  // namespace corvelle
