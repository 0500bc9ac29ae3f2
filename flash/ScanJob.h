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
};

// How a scan job ended, for callers that tell the user (the job itself shows nothing).
struct ScanOutcome {
    bool fetched = false;  // the page was read to its end (or to the buffer's end) and scanned
    TransferReport transfer;
    std::string failure;  // why the page was not scanned, one line; empty when fetched
    // With ScanDepth::Deep: the movies the deep reading finds beyond FoundFlashSet, in page order.
    std::vector<DeepFind> extraFinds;
};

enum class ScanDepth {
    Tags,  // the scanner's list only
    Deep,  // also the deep reading of the same page, for ScanOutcome::extraFinds
};

// Status text of a row the job adds.
inline constexpr std::u16string_view NEW_ROW_STATUS = u"New";

// One web scan: disables "Go", fetches the page at the page's address, scans it into FoundFlashSet and
// lists the set with its last entry as the top row, then enables "Go" again. A page that cannot be fetched
// leaves the list as it was and FoundFlashSet empty. Any error ends the job quietly, "Go" enabled.
// A deep scan then reads the same page buffer again, after the list is made, without fetching it again.
// Returns 0, the thread's exit code, in every case.
unsigned ScanJobThread(ScanJobPage& page, const TransferOptions& options = {}, ScanOutcome* outcome = nullptr,
                       ScanDepth depth = ScanDepth::Tags);

}  // namespace corvelle
