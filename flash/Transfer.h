#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "flash/FindFlash.h"
#include "platform/Internet.h"
#include "platform/Result.h"

namespace corvelle {

// Bytes asked for by each read from the network.
constexpr size_t READ_CHUNK_SIZE = 4096;

// The most of a page that is read, decoded: far beyond any real page, it only stops a page without end.
constexpr uint64_t PAGE_SIZE_CAP = uint64_t{64} << 20;
// PAGE_SIZE_CAP as a user reads it: "64 MiB".
std::string pageSizeCapText();

// How far a running download has got, for a progress display on another thread.
struct TransferProgress {
    std::atomic<uint64_t> bytes{0};     // body bytes received so far
    std::atomic<uint64_t> expected{0};  // the body's announced length; 0 when the server gave none
};

struct TransferOptions {
    // Set by another thread to end the transfer within a second.
    const std::atomic<bool>* cancel = nullptr;
    InternetLimits limits;
    // When given, DownloadFile keeps it up to date while the body arrives.
    TransferProgress* progress = nullptr;
    // FetchPage reads no more of a page than this.
    uint64_t pageCap = PAGE_SIZE_CAP;
};

// Why a transfer failed.
enum class TransferProblem {
    None,
    NotWeb,        // the address is not http or https: nothing was fetched
    Internet,      // the address could not be opened (internetError says how)
    HttpStatus,    // the server answered with an error status (downloads only)
    CannotCreate,  // the output file could not be created
};

// What a transfer learnt, whatever its outcome.
struct TransferReport {
    TransferProblem problem = TransferProblem::None;
    std::optional<InternetError::Kind> internetError;
    long httpStatus = 0;         // the final response's status; 0 when no response came
    std::string httpStatusText;  // its reason phrase ("Not Found"); empty over HTTP/2
    std::string charset;         // the charset its Content-Type names; empty when it names none
    std::string contentType;     // its Content-Type header as sent; empty when it sent none
    uint64_t bytes = 0;          // body bytes handed to the page's receiver or written to the file
    bool cut = false;            // the page was longer than the cap and was read only that far
};

using TransferResult = Result<TransferReport>;

// Takes a page while it arrives.
class PageReceiver {
public:
    virtual ~PageReceiver() = default;
    // The response has come: its status and charset are known, and its body follows.
    virtual void opened(const TransferReport& response) { static_cast<void>(response); }
    // The next bytes of the body, in order. False when the receiver wants no more: the transfer stops.
    virtual bool receive(std::string_view bytes) = 0;
};

// Downloads the whole page at address and hands its body to receiver while it arrives, through the finder's
// buffer: each time the buffer is full, and the rest at the end. Any response is read, an error page
// included. A body longer than options.pageCap (PAGE_SIZE_CAP) is read that far, reported as cut, and its
// transfer stopped. Fails when the address cannot be opened (cancelled when the cancel flag stopped it); a
// failure while reading (InternetError) passes to the caller once the receiver has had what arrived.
TransferResult FetchPage(CFindFlash& finder, std::u16string_view address, PageReceiver& receiver,
                         const TransferOptions& options = {});

// Downloads url into the file at path. The bytes go to a temporary file beside it, which replaces the
// file only when every byte has arrived and been written. Fails, and creates nothing, when the URL cannot
// be opened, the server answers with a status of 400 or more, or the file cannot be created. A failure
// while reading or writing (InternetError, FileError) passes to the caller; by then the temporary file is
// gone and a file already at path keeps its contents. options.progress tells how far it got.
TransferResult DownloadFile(std::u16string_view url, const std::filesystem::path& path,
                            const TransferOptions& options = {});

}  // namespace corvelle
