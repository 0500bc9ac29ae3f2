#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace corvelle {

// The size of every scan job's page buffer, terminating zero byte included.
inline constexpr size_t PAGE_BUFFER_SIZE = 1048576;

// The scanner object of one scan job: owns the page buffer that the page fetch fills with the page's
// bytes and a zero byte, and that the scan reads. Made at the job's start, released when the job ends.
class CFindFlash {
public:
    CFindFlash();
    virtual ~CFindFlash();
    CFindFlash(const CFindFlash&) = delete;
    CFindFlash& operator=(const CFindFlash&) = delete;

    // PAGE_BUFFER_SIZE writable bytes. A new buffer holds the empty page.
    char* buffer() { return m_buffer.get(); }
    const char* buffer() const { return m_buffer.get(); }

    // The page text: the bytes before the first zero byte. Never reaches past the buffer, even when a
    // writer forgot the terminator.
    std::string_view pageText() const;

private:
    std::unique_ptr<char[]> m_buffer;
};

}  // namespace corvelle
