/*
 * Carries one scan from disabling "Go" to enabling it again. The shared FoundFlashSet is cleared
 * before the fetch and filled from the PageReading only when the result is ok; the list is then
 * built from it, and a deep scan compares the text already read with it. Exceptions on the way are
 * turned into the outcome and reason of one TransferResult, so the closing calls run on every
 * path.
 */
#include "flash/ScanJob.h"

#include <exception>
#include <memory>

#include "flash/FileNameFromUrl.h"
#include "flash/FindFlash.h"
#include "flash/FoundFlashSet.h"
#include "flash/PageReading.h"

namespace corvelle {

namespace {

void listFoundMovies(ScanJobPage& page) {
    // A copy, so that no lock is held while the page's thread carries out the list changes.
    const std::vector<std::u16string> urls = FoundFlashSet.snapshot();
    page.deleteAllRows();
    for (const std::u16string& url : urls) {
        // Row 0 is the row just inserted, so the next line fills that one; addresses a, b end up
        // as b above a.
        page.insertTopRow(NEW_ROW_STATUS);
        page.setRowText(0, 1, FileNameFromUrl(url));
    }
}

}  // namespace

unsigned ScanJobThread(ScanJobPage& page, const TransferOptions& options, ScanDepth depth) {
    TransferResult result;
    try {
        page.enableGo(false);
        const std::u16string address = page.scanAddress();
        const auto finder = std::make_unique<CFindFlash>();
        FoundFlashSet.clear();
        PageReading reading(address, depth == ScanDepth::Deep);
        result = FetchPage(*finder, address, reading, options);
        if (result.ok()) {
            reading.publish(FoundFlashSet);
            listFoundMovies(page);
            if (depth == ScanDepth::Deep) {
                page.listExtraFinds(
                    findExtraMovies(address, reading.text(), FoundFlashSet.snapshot(), reading.charset()));
            }
        }
    } catch (const InternetError& error) {
        const bool cancelled = error.kind() == InternetError::Kind::Cancelled;
        result.outcome = cancelled ? Outcome::Cancelled : Outcome::Failed;
        result.reason = error.what();
    } catch (const std::exception& error) {
        result.outcome = Outcome::Failed;
        result.reason = error.what();
    } catch (...) {
        result.outcome = Outcome::Failed;
        result.reason = "the scan failed";
    }
    // The page may be going away; then there is nothing left to tell or to enable.
    try {
        page.scanEnded(result);
    } catch (...) {
    }
    // Has a try of its own, so that "Go" is enabled even when scanEnded throws.
    try {
        page.enableGo(true);
    } catch (...) {
    }
    return 0;
}

}  // namespace corvelle
