#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "flash/DeepScanner.h"
#include "flash/Transfer.h"

namespace corvelle {

// What a scan job needs of the page that started it. The job calls these from its own thread; a page with
// widgets carries each call out on its user-interface thread and returns when it is done.
class ScanJobPage {
public:
    virtual ~ScanJobPage() = default;

    // The page's normalised address; the job copies it once, at its start.
    virtual std::u16string scanAddress() const = 0;
    // The "Go" button: disabled while the job runs.
    virtual void enableGo(bool enable) = 0;
    // The list of found movies.
    virtual void deleteAllRows() = 0;
    virtual void insertTopRow(std::u16string_view status) = 0;
    virtual void setRowText(int row, int column, std::u16string_view text) = 0;
    // The movies a deep scan finds beyond the found set (none of them in it), in the order the page names
    // them; called once, after the set is listed, for a deep scan only. The base ignores them.
    virtual void listExtraFinds(const std::vector<DeepFind>& finds) { static_cast<void>(finds); }
    // How the job ended, once, before "Go" is enabled again: done when the page was fetched and
    // scanned, else why not. The base ignores it.
    virtual void scanEnded(const TransferResult& result) { static_cast<void>(result); }
};

enum class ScanDepth {
    Tags,  // the scanner's list only
    Deep,  // also the deep reading of the same page, for listExtraFinds
};

// Status text of a row the job adds.
inline constexpr std::u16string_view NEW_ROW_STATUS = u"New";

// One web scan: disables "Go", fetches the page at the page's address and scans it while it arrives into
// FoundFlashSet (in the character set the response or the page declares, see pageCharset), then lists the
// set with its last entry as the top row. A deep scan then reads the same page's text, without fetching
// it again, and hands the page what it finds beyond the set. Last it tells the page how it ended (a page
// longer than PAGE_SIZE_CAP is scanned that far and reported cut) and enables "Go" again. A page that
// cannot be fetched leaves the list as it was and FoundFlashSet empty. Any error ends the job, "Go"
// enabled. Returns 0, the thread's exit code, in every case.
unsigned ScanJobThread(ScanJobPage& page, const TransferOptions& options = {},
                       ScanDepth depth = ScanDepth::Tags);

}  // namespace corvelle
