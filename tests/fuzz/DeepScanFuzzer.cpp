// Any bytes as a downloaded page, read deeply. Nothing may crash or read beyond the page, and what the
// reading gives must hold together: absolute addresses (a web address without its fragment), each once,
// each with where the page names it; the extra finds are exactly the finds that the scanner's list for the
// same page lacks, in the same order.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "flash/DeepScanner.h"
#include "flash/FoundFlashSet.h"
#include "flash/HtmlScanner.h"
#include "platform/WebAddress.h"

namespace {

constexpr std::u16string_view PAGE_ADDRESS = u"http://example.com/a/b/page.html";

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const std::vector<corvelle::DeepFind> finds = corvelle::findMoviesDeep(PAGE_ADDRESS, page);
    std::set<std::u16string> seen;
    for (const corvelle::DeepFind& find : finds) {
        check(!find.url.empty() && !find.where.empty() && seen.insert(find.url).second);
        const std::string scheme = corvelle::urlScheme(find.url);
        check(!scheme.empty());
        check((scheme != "http" && scheme != "https") || find.url.find(u'#') == std::u16string::npos);
    }

    corvelle::FlashUrlSet specified;
    corvelle::ScanPage(PAGE_ADDRESS, page, specified);
    const std::vector<std::u16string> listed = specified.snapshot();
    std::vector<std::u16string> expected;
    for (const corvelle::DeepFind& find : finds) {
        if (!std::binary_search(listed.begin(), listed.end(), find.url)) {
            expected.push_back(find.url);
        }
    }
    std::vector<std::u16string> extra;
    for (const corvelle::DeepFind& find : corvelle::findExtraMovies(PAGE_ADDRESS, page, listed)) {
        extra.push_back(find.url);
    }
    check(extra == expected);
    return 0;
}
