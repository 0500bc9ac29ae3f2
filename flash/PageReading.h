#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "flash/FoundFlashSet.h"
#include "flash/HtmlScanner.h"
#include "flash/Transfer.h"

namespace corvelle {

// What the scan job does with a page while it arrives: it takes the page's character set from the
// response and from the page's first bytes (pageCharset), scans the page piece by piece (PageScan) and, for
// the deep reading, keeps the page's text whole. The page ends at its first zero byte; nothing after it is
// wanted.
class PageReading final : public PageReceiver {
public:
    PageReading(std::u16string_view pageAddress, bool keepText);
    ~PageReading() override;
    PageReading(const PageReading&) = delete;
    PageReading& operator=(const PageReading&) = delete;

    void opened(const TransferReport& response) override;
    bool receive(std::string_view bytes) override;

    // After the last piece: makes into exactly the set of the movies the scan found.
    void publish(FlashUrlSet& into);
    // The character set the page is read in; known once the page's first bytes have come, or after publish.
    const std::string& charset() const { return m_charset; }
    // The page's text, when it is kept; else empty.
    std::string_view text() const { return m_text; }

private:
    void startScan(std::string_view head);

    std::u16string m_address;
    bool m_keepText;
    std::string m_headerCharset;
    std::string m_charset;
    std::string m_head;  // the page's first bytes, until there are enough to find its character set in
    std::unique_ptr<PageScan> m_scan;
    std::string m_text;
    bool m_ended = false;
};

}  // namespace corvelle
