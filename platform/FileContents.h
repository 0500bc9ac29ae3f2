#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>

namespace corvelle {

class AtomicFile;

// Copies up to length bytes from the open file source, read from its current offset, to destination; stops
// early where source ends, or when cancel is set. Returns the number of bytes copied. Throws FileError
// naming sourcePath when reading fails, or destination's target when writing fails.
uint64_t copyFileContents(int source, const std::filesystem::path& sourcePath, AtomicFile& destination,
                          uint64_t length, const std::atomic<bool>* cancel = nullptr);

}  // namespace corvelle
