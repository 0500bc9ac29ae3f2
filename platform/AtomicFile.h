#pragma once

#include <cstddef>
#include <filesystem>

namespace corvelle {

// Writes a file so that the target only ever holds complete contents: the bytes go into a temporary
// file beside the target (a hidden name of its own, ".corvelle-XXXXXX.part", whatever the target's name),
// which replaces the target when commit() succeeds. Destroying an uncommitted AtomicFile removes the
// temporary file, so an existing target keeps its old contents after any failure. The new file gets the
// mode any new file gets: 0666 less the process's umask.
class AtomicFile {
public:
    // Creates the temporary file; throws FileError (naming the target) when that is not possible, for
    // example because the target's folder does not exist.
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends bytes; throws FileError when they cannot all be written.
    void write(const void* data, size_t size);
    // Closes the temporary file and renames it over the target; throws FileError on failure, after
    // which the target is untouched and the temporary file is gone.
    void commit();

    const std::filesystem::path& target() const { return m_target; }
    const std::filesystem::path& temporaryPath() const { return m_temporary; }
    // The temporary file's descriptor, for copies that the kernel does (copy_file_range); -1 once closed.
    int fileDescriptor() const { return m_fd; }

private:
    void discard() noexcept;

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    int m_fd = -1;
};

}  // namespace corvelle
