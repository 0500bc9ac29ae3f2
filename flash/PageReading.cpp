#include "flash/PageReading.h"

#include "platform/Charset.h"

namespace corvelle {

PageReading::PageReading(std::u16string_view pageAddress, bool keepText)
    : m_address(pageAddress), m_keepText(keepText) {}

PageReading::~PageReading() = default;

void PageReading::opened(const TransferReport& response) {
    m_headerCharset = response.charset;
}

bool PageReading::receive(std::string_view bytes) {
    if (m_ended) {
        return false;
    }
    if (const size_t zero = bytes.find('\0'); zero != std::string_view::npos) {
        bytes = bytes.substr(0, zero);
        m_ended = true;
    }
    if (m_keepText) {
        // A page of more than one piece may be long: room for the longest is taken at once, so that the
        // text is never copied while it grows. Only what is written takes memory.
        if (!m_text.empty() && m_text.capacity() - m_text.size() < bytes.size()) {
            m_text.reserve(PAGE_SIZE_CAP);
        }
        m_text.append(bytes);
    }
    if (m_scan) {
        m_scan->add(bytes);
    } else if (m_head.empty() && bytes.size() >= CHARSET_SCAN_LIMIT) {
        startScan(bytes);
    } else {
        m_head.append(bytes);
        if (m_head.size() >= CHARSET_SCAN_LIMIT || m_ended) {
            startScan(m_head);
            m_head = std::string();
        }
    }
    return !m_ended;
}

void PageReading::startScan(std::string_view head) {
    m_charset = pageCharset(m_headerCharset, head);
    m_scan = std::make_unique<PageScan>(m_address, m_charset);
    m_scan->add(head);
}

void PageReading::publish(FlashUrlSet& into) {
    if (!m_scan) {
        startScan(m_head);
        m_head = std::string();
    }
    m_scan->publish(into);
}

}  // namespace corvelle
