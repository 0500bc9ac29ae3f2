/*
 * Fetches web addresses in two ways: a page goes piece by piece through the finder's buffer to a
 * receiver, a file goes through a write buffer into an AtomicFile. Both open the address with the
 * same helper, which turns a failure to open into a filled result. An InternetError raised later,
 * while the body is read, leaves either function as an exception, so callers must handle both.
 */
#include "flash/Transfer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Charset.h"
#include "platform/FileError.h"

namespace corvelle {
namespace {

// Chunks are gathered into writes of this size; a write per 4 KiB chunk would slow large downloads.
constexpr size_t WRITE_BUFFER_SIZE = 256 * 1024;

// Opens url; on failure result says why and nothing is returned.
std::unique_ptr<RemoteFile> openUrl(InternetSession& session, std::u16string_view url,
                                    TransferResult& result) {
    TransferReport& report = result.value;
    try {
        std::unique_ptr<RemoteFile> file = session.OpenURL(url);
        if (!file) {
            report.problem = TransferProblem::NotWeb;
            result.outcome = Outcome::Failed;
            result.reason = "not a web address: only http and https addresses are fetched";
            return nullptr;
        }
        report.httpStatus = file->statusCode();
        report.httpStatusText = file->statusText();
        report.contentType = file->contentType();
        report.charset = contentTypeCharset(report.contentType);
        return file;
    } catch (const InternetError& error) {
        report.problem = TransferProblem::Internet;
        report.internetError = error.kind();
        // A cancelled opening gets an outcome of its own, so callers can tell it from a failure;
        // the problem is Internet in both cases.
        result.outcome =
            error.kind() == InternetError::Kind::Cancelled ? Outcome::Cancelled : Outcome::Failed;
        result.reason = error.what();
        return nullptr;
    }
}

// Hands the finder's buffer to the receiver when it is full and at the end, and counts what it handed.
class PagePieces {
public:
    PagePieces(CFindFlash& finder, PageReceiver& receiver, uint64_t& handed)
        : m_buffer(finder.buffer()), m_receiver(receiver), m_handed(handed) {}

    char* free() { return m_buffer + m_used; }
    size_t room() const { return CAPACITY - m_used; }
    // Keeps count bytes read into free(); false when the receiver wants no more.
    bool keep(size_t count) {
        m_used += count;
        // A full buffer is handed on at once, which empties it, so room() is above zero before the
        // next read. A read of zero bytes would be taken for the page's end.
        return m_used < CAPACITY || hand();
    }
    bool hand() {
        // The piece is a view into the finder's buffer, which the next read overwrites. m_used is
        // at most CAPACITY, so the zero byte written after the piece still falls inside the
        // buffer.
        const std::string_view piece(m_buffer, m_used);
        m_buffer[m_used] = '\0';
        m_handed += m_used;
        m_used = 0;
        return m_receiver.receive(piece);
    }

private:
    static constexpr size_t CAPACITY = PAGE_BUFFER_SIZE - 1;  // room for a zero byte after the piece

    char* m_buffer;
    size_t m_used = 0;
    PageReceiver& m_receiver;
    uint64_t& m_handed;
};

}  // namespace

std::string pageSizeCapText() {
    // The shift divides by 1048576 and drops any remainder: a cap of 1.5 MiB would read as "1
    // MiB".
    return std::to_string(PAGE_SIZE_CAP >> 20) + " MiB";
}

TransferResult FetchPage(CFindFlash& finder, std::u16string_view address, PageReceiver& receiver,
                         const TransferOptions& options) {
    TransferResult result;
    // Done before opening, so that a failed opening leaves an empty text in the buffer and not an
    // earlier page's.
    finder.buffer()[0] = '\0';

    InternetSession session(options.limits, options.cancel);
    std::unique_ptr<RemoteFile> file = openUrl(session, address, result);
    if (!file) {
        return result;
    }
    receiver.opened(result.value);
    PagePieces pieces(finder, receiver, result.value.bytes);
    uint64_t read = 0;
    bool wanted = true;
    try {
        while (wanted) {
            // Equality is enough, since the size asked for below never takes read past the cap.
            // The probed byte is neither handed on nor counted.
            if (read == options.pageCap) {
                // One more byte tells a page that ends exactly at the cap from a longer one, whose transfer
                // is stopped here rather than read on for nothing.
                char probe;
                result.value.cut = file->Read(&probe, 1) > 0;
                break;
            }
            const size_t count = file->Read(
                pieces.free(), std::min<uint64_t>({READ_CHUNK_SIZE, pieces.room(), options.pageCap - read}));
            if (count == 0) {
                break;
            }
            read += count;
            wanted = pieces.keep(count);
        }
    } catch (const InternetError&) {
        // What came before the failure still reaches the receiver, then the error goes on to the
        // caller.
        pieces.hand();
        throw;
    }
    // A receiver that wanted no more is not called again. Otherwise it gets the rest, which is an
    // empty piece when the page was empty or its last read just filled the buffer.
    if (wanted) {
        pieces.hand();
    }
    file->Close();
    return result;
}

TransferResult DownloadFile(std::u16string_view url, const std::filesystem::path& path,
                            const TransferOptions& options) {
    TransferResult result;
    TransferReport& report = result.value;
    InternetSession session(options.limits, options.cancel);
    std::unique_ptr<RemoteFile> file = openUrl(session, url, result);
    if (!file) {
        return result;
    }
    // FetchPage passes the body of an error answer on; here it ends the download before anything
    // is created at path.
    if (report.httpStatus >= 400) {
        report.problem = TransferProblem::HttpStatus;
        result.outcome = Outcome::Failed;
        result.reason = "HTTP " + std::to_string(report.httpStatus);
        if (!report.httpStatusText.empty()) {
            result.reason += " " + report.httpStatusText;
        }
        return result;
    }

    // Optional so that it can be built inside the try block and still live after it.
    std::optional<AtomicFile> output;
    try {
        std::error_code error;
        // With an error code the query does not throw: if it fails it gives false, and creating
        // the file decides.
        if (std::filesystem::is_directory(path, error)) {
            throw FileError(path, "cannot create the file: it is a folder");
        }
        output.emplace(path);
    } catch (const FileError& error) {
        report.problem = TransferProblem::CannotCreate;
        result.outcome = Outcome::Failed;
        result.reason = error.what();
        return result;
    }

    if (options.progress != nullptr) {
        options.progress->bytes = 0;
        // Zero stands for a length the server did not give.
        options.progress->expected = file->contentLength().value_or(0);
    }
    std::vector<char> pending(WRITE_BUFFER_SIZE);
    size_t used = 0;
    for (;;) {
        // Keeps a whole chunk free before each read. With chunks of 4096 bytes the 262144 are
        // written out once used passes 258048.
        if (pending.size() - used < READ_CHUNK_SIZE) {
            output->write(pending.data(), used);
            used = 0;
        }
        const size_t count = file->Read(pending.data() + used, READ_CHUNK_SIZE);
        if (count == 0) {
            break;
        }
        used += count;
        report.bytes += count;
        if (options.progress != nullptr) {
            options.progress->bytes = report.bytes;
        }
    }
    output->write(pending.data(), used);
    file->Close();
    // Reached only after the whole body has been read, written and the connection closed; anything
    // thrown earlier skips it.
    output->commit();
    return result;
}

}  // namespace corvelle
