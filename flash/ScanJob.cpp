#include "flash/ScanJob.h"

#include <exception>
#include <memory>

#include "flash/FileNameFromUrl.h"
#include "flash/FindFlash.h"
#include "flash/FoundFlashSet.h"
#include "flash/HtmlScanner.h"

namespace corvelle {

namespace {

void listFoundMovies(ScanJobPage& page) {
    // A copy, so that no lock is held while the page's thread carries out the list changes.
    const std::vector<std::u16string> urls = FoundFlashSet.snapshot();
    page.deleteAllRows();
    for (const std::u16string& url : urls) {
        page.insertTopRow(NEW_ROW_STATUS);
        page.setRowText(0, 1, FileNameFromUrl(url));
    }
}

}  // namespace

unsigned ScanJobThread(ScanJobPage& page, const TransferOptions& options, ScanOutcome* outcome,
                       ScanDepth depth) {
    ScanOutcome local;
    ScanOutcome& result = outcome != nullptr ? *outcome : local;
    result = {};
    try {
        page.enableGo(false);
        const std::u16string address = page.scanAddress();
        const auto finder = std::make_unique<CFindFlash>();
        FoundFlashSet.clear();
        if (FetchPage(*finder, address, options, &result.transfer)) {
            ScanPage(address, finder->pageText());
            result.fetched = true;
            listFoundMovies(page);
            if (depth == ScanDepth::Deep) {
                result.extraFinds = findExtraMovies(address, finder->pageText(), FoundFlashSet.snapshot());
            }
        } else {
            result.failure = result.transfer.reason;
        }
    } catch (const std::exception& error) {
        result.fetched = false;
        result.failure = error.what();
    } catch (...) {
        result.fetched = false;
        result.failure = "the scan failed";
    }
    try {
        page.enableGo(true);
    } catch (...) {
        // The page is going away; there is nothing left to enable.
    }
    return 0;
}

}  // namespace corvelle
