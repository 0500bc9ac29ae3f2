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
        result.outcome =
            error.kind() == InternetError::Kind::Cancelled ? Outcome::Cancelled : Outcome::Failed;
        result.reason = error.what();
        return nullptr;
    }
}

}  // namespace

TransferResult FetchPage(CFindFlash& finder, std::u16string_view address, const TransferOptions& options) {
    TransferResult result;
    char* page = finder.buffer();
    page[0] = '\0';

    InternetSession session(options.limits, options.cancel);
    std::unique_ptr<RemoteFile> file = openUrl(session, address, result);
    if (!file) {
        return result;
    }
    constexpr size_t CAPACITY = PAGE_BUFFER_SIZE - 1;  // room for the zero byte
    size_t stored = 0;
    for (;;) {
        if (stored == CAPACITY) {
            // The buffer is full: one more byte tells a page that fits exactly from a longer one, whose
            // transfer is stopped here rather than read on for nothing.
            char probe;
            result.value.cut = file->Read(&probe, 1) > 0;
            break;
        }
        const size_t count = file->Read(page + stored, std::min(READ_CHUNK_SIZE, CAPACITY - stored));
        if (count == 0) {
            break;
        }
        stored += count;
        page[stored] = '\0';
        result.value.bytes = stored;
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
    if (report.httpStatus >= 400) {
        report.problem = TransferProblem::HttpStatus;
        result.outcome = Outcome::Failed;
        result.reason = "HTTP " + std::to_string(report.httpStatus);
        if (!report.httpStatusText.empty()) {
            result.reason += " " + report.httpStatusText;
        }
        return result;
    }

    std::optional<AtomicFile> output;
    try {
        std::error_code error;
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
        options.progress->expected = file->contentLength().value_or(0);
    }
    std::vector<char> pending(WRITE_BUFFER_SIZE);
    size_t used = 0;
    for (;;) {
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
    output->commit();
    return result;
}

}  // namespace corvelle
