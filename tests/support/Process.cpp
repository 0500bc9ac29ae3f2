/*
 * Starts a program with posix_spawn, its output and error streams on pipes, and gathers both until
 * they end or the time runs out. A failure to start is kept as text, which wait() returns as the
 * error output instead of throwing. wait() also reaps the program and closes the pipes, so only
 * its first call has output to collect. The destructor kills and reaps a program that was not
 * waited for.
 */
#include "tests/support/Process.h"

#include <cerrno>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvelle::test {

namespace {

std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    std::map<std::string, std::string> entries;
    auto add = [&entries](const std::string& entry) {
        const auto equals = entry.find('=');
        // Keyed by the text before "=", so a later entry replaces an earlier one: PATH=/a followed
        // by PATH=/b leaves just PATH=/b.
        entries[entry.substr(0, equals)] = entry;
    };
    for (char** variable = environ; *variable != nullptr; ++variable) {
        add(*variable);
    }
    for (const auto& entry : extra) {
        add(entry);
    }
    std::vector<std::string> merged;
    for (auto& [name, entry] : entries) {
        merged.push_back(entry);
    }
    return merged;
}

// The result points into strings, which must outlive it unchanged. The closing null is how
// posix_spawn finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

}  // namespace

RunningProcess::RunningProcess(const std::vector<std::string>& argv,
                               const std::vector<std::string>& extraEnvironment) {
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the pipe's own descriptors out of the program; the copies made by dup2
    // below lack the flag and stay open there.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        m_startError = "cannot make a pipe";
        return;
    }
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        m_startError = "cannot make a pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = mergedEnvironment(extraEnvironment);
    auto argp = pointers(arguments);
    auto envp = pointers(environment);
    // argv must not be empty: its first entry is used as a path, without a search of PATH. The
    // error comes back as the return value, not in errno.
    const int spawned = ::posix_spawn(&m_pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // With the parent's write ends closed, reading meets the end of a stream once the program, and
    // whatever inherited the pipe from it, has closed it.
    m_out = outPipe[0];
    m_err = errPipe[0];
    if (spawned != 0) {
        m_pid = -1;
        m_startError = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
    }
}

RunningProcess::~RunningProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    for (const int fd : {m_out, m_err}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void RunningProcess::signal(int number) const {
    if (m_pid > 0) {
        ::kill(m_pid, number);
    }
}

ProcessResult RunningProcess::wait(std::chrono::milliseconds timeout) {
    ProcessResult result;
    if (m_pid <= 0) {
        result.err = m_startError;
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Both pipes are watched together, since a program that fills one would block while only the
    // other was being read.
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The deadline covers the whole run, so a program that keeps printing is killed too.
        // Output gathered until then stays in the result.
        if (left.count() <= 0) {
            result.timedOut = true;
            ::kill(m_pid, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    // A hang-up can be reported with bytes still in the pipe, so a stream counts
                    // as ended only when read() returns 0 or fails.
                    sinks[i]->append(buffer, static_cast<size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    ::close(fds[i].fd);
                    // poll() skips entries with a negative descriptor.
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    for (auto& fd : fds) {
        if (fd.fd >= 0) {
            ::close(fd.fd);
        }
    }
    // The descriptors are closed by now; clearing them keeps the destructor from closing numbers
    // that may have been reused.
    m_out = m_err = -1;
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // Once reaped, the process id may go to another process, so signal() and the destructor must
    // not use it.
    m_pid = -1;
    // After a time-out exitCode stays -1 and signal stays 0, so the SIGKILL sent here is not taken
    // for the program's own end.
    if (!result.timedOut && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (!result.timedOut && WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnvironment,
                         std::chrono::milliseconds timeout) {
    return RunningProcess(argv, extraEnvironment).wait(timeout);
}

std::string programPath(const std::string& name) {
    return std::string(CORVELLE_BIN_DIR) + "/" + name;
}

}  // namespace corvelle::test
