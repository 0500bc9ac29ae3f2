#pragma once

#include <cstddef>
#include <memory>

namespace corvelle {

// Size of the page text buffer of every scan job, terminating zero byte included.
constexpr size_t PAGE_BUFFER_SIZE = 0x100000;

// The scanner object of one scan job: owns the page buffer that the fetch fills and the scanner reads.
class CFindFlash {
public:
    CFindFlash() : m_buffer(new char[PAGE_BUFFER_SIZE]) { m_buffer[0] = '\0'; }
    virtual ~CFindFlash() = default;
    CFindFlash(const CFindFlash&) = delete;
    CFindFlash& operator=(const CFindFlash&) = delete;

    char* buffer() { return m_buffer.get(); }
    const char* buffer() const { return m_buffer.get(); }

private:
    std::unique_ptr<char[]> m_buffer;
};

}  // namespace corvelle
