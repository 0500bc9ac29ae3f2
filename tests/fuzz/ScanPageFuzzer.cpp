// Any bytes as a downloaded page, also read in legacy character sets. The scan must neither crash nor read
// beyond the page, and it must list exactly what the plain reading of the rules gives: every tag text in
// turn, examined on its own. The
// scan itself takes short cuts (one search for ".swf" over the whole page, tag texts resolved once);
// this holds them to that reading.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "flash/HtmlScanner.h"
#include "flash/UrlResolution.h"
#include "platform/Charset.h"
#include "platform/Text.h"

namespace {

constexpr std::u16string_view PAGE_ADDRESS = u"http://example.com/a/b/page.html";

// Legacy sets with multibyte characters, whose trail bytes may be ASCII (Shift_JIS takes "\\" and "|").
constexpr const char* CHARSETS[] = {"Shift_JIS", "GBK", "EUC-JP"};

std::vector<std::u16string> plainScan(std::string_view page, corvelle::TextDecoder* decoder) {
    const std::string_view text = page.substr(0, page.find('\0'));
    std::set<std::u16string> found;
    size_t position = 0;
    do {
        const std::string_view tagText = corvelle::NextTagText(text, position);
        if (tagText.size() >= corvelle::MIN_CANDIDATE_LENGTH &&
            tagText.find(".swf") != std::string_view::npos) {
            const std::u16string value = corvelle::ExtractSwfValue(
                decoder != nullptr ? decoder->widen(tagText) : corvelle::ansiToWide(tagText));
            if (!value.empty()) {
                found.insert(corvelle::ResolveFlashUrl(PAGE_ADDRESS, value));
            }
        }
    } while (position != std::string_view::npos);
    return {found.begin(), found.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    corvelle::FlashUrlSet found;
    corvelle::ScanPage(PAGE_ADDRESS, page, found);
    const std::vector<std::u16string> urls = found.snapshot();
    for (const auto& url : urls) {
        if (url.empty()) {
            std::abort();
        }
    }
    if (urls != plainScan(page, nullptr)) {
        std::abort();
    }
    for (const char* charset : CHARSETS) {
        corvelle::FlashUrlSet inCharset;
        corvelle::ScanPage(PAGE_ADDRESS, page, charset, inCharset);
        corvelle::TextDecoder decoder(charset);
        if (inCharset.snapshot() != plainScan(page, &decoder)) {
            std::abort();
        }
    }
    return 0;
}
