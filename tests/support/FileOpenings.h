#pragma once

#include <filesystem>
#include <map>
#include <string>

#include <sys/inotify.h>
#include <unistd.h>

namespace corvelle::test {

// Counts how often each file of a folder is opened from now on (inotify). Header-only, so that the
// benchmarks can show the same counts.
class FileOpenings {
public:
    explicit FileOpenings(const std::filesystem::path& folder)
        : m_fd(::inotify_init1(IN_NONBLOCK)), m_watch(::inotify_add_watch(m_fd, folder.c_str(), IN_OPEN)) {}
    ~FileOpenings() { ::close(m_fd); }
    FileOpenings(const FileOpenings&) = delete;
    FileOpenings& operator=(const FileOpenings&) = delete;

    bool watching() const { return m_fd >= 0 && m_watch >= 0; }

    // The openings since the last call, by file name.
    std::map<std::string, int> counts() const {
        std::map<std::string, int> opened;
        alignas(inotify_event) char buffer[65536];
        for (ssize_t length; (length = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) {
                    ++opened[event->name];
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opened;
    }

private:
    int m_fd;
    int m_watch;
};

}  // namespace corvelle::test
