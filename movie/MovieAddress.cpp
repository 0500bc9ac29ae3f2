/*
 * Asks an address for the first bytes of its answer and judges from them alone whether a movie is
 * served there, so a large file is not read through. An archive capture is first turned into its
 * raw address. An answer gives done, true or false, while an InternetError becomes cancelled or
 * failed.
 */
#include "movie/MovieAddress.h"

#include "flash/SwfHeader.h"
#include "movie/ArchiveCapture.h"
#include "platform/Text.h"

namespace corvelle {

Result<bool> servesMovie(std::string_view address, InternetLimits limits, const std::atomic<bool>* cancel) {
    const std::optional<ArchiveCapture> capture = parseArchiveCapture(address);
    const std::string url = capture ? rawCaptureAddress(*capture) : std::string(address);
    InternetSession session(limits, cancel);
    try {
        const std::unique_ptr<RemoteFile> file = session.OpenURL(ansiToWide(url));
        if (!file) {
            return Result<bool>::failed("not a web address: only http and https addresses are fetched");
        }
        if (file->statusCode() >= 400) {
            return Result<bool>::done(false);
        }
        char head[SWF_HEADER_SIZE];
        size_t got = 0;
        // One Read may give less than was asked for, so reading goes on until the header is full
        // or Read gives 0. A shorter answer leaves got below the header's size, and only the bytes
        // that came are judged.
        while (got < sizeof head) {
            const size_t count = file->Read(head + got, sizeof head - got);
            if (count == 0) {
                break;
            }
            got += count;
        }
        const std::optional<SwfHeader> header = readSwfHeader(std::string_view(head, got));
        return Result<bool>::done(header && header->version > 0 && header->version <= MAX_SWF_VERSION);
    } catch (const InternetError& error) {
        return error.kind() == InternetError::Kind::Cancelled ? Result<bool>::cancelled(error.what())
                                                              : Result<bool>::failed(error.what());
    }
}

}  // namespace corvelle
