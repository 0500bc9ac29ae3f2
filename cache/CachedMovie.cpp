/*
 * Recognizes browser cache entries by name and place, decides whether an entry's body is a whole
 * SWF movie, and streams that movie out. checkCacheEntry runs its tests roughly from cheap to
 * dear: signature in the head, the entry's metadata, first decoded bytes, completeness, full
 * decoding, header sanity. What it learns travels in an EntryCheck, which streamCachedMovie needs
 * together with a descriptor of the same file: it decodes the body anew and compares the outcome
 * with the recorded size and time. Bodies are read with pread at absolute offsets, so the
 * descriptor's file position plays no part.
 */
#include "cache/CachedMovie.h"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "cache/Cache2Entry.h"
#include "cache/EntryBytes.h"
#include "cache/SimpleCacheEntry.h"
#include "flash/HostMovieName.h"
#include "flash/SwfHeader.h"
#include "platform/FileError.h"

namespace corvelle {
namespace {

constexpr size_t BODY_PIECE_SIZE = 64 * 1024;
constexpr size_t FIRST_CODED_PIECE_SIZE = 1024;
constexpr size_t MAX_NAME_BYTES = 255;

using PieceConsumer = std::function<bool(std::string_view)>;

bool isHexDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// Trailing slashes go first, so "a/cache2/" gives "cache2"; a path of slashes alone gives an empty
// view. The result points into path's own characters.
std::string_view lastName(std::string_view path) {
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Both size and modification time must match, the time to the nanosecond, so that a rewrite of the
// same length is still told apart by its time.
bool sameFile(const struct stat& status, const EntryCheck& check) {
    return static_cast<uint64_t>(status.st_size) == check.fileSize &&
           status.st_mtim.tv_sec == check.modified.tv_sec && status.st_mtim.tv_nsec == check.modified.tv_nsec;
}

// Reads the stored body piece by piece and hands each piece on until consume returns false. The CRC-32 is
// checked when the whole body was read.
std::optional<std::string> readBody(int fd, const CacheEntry& entry, const PieceConsumer& consume) {
    // An empty body gives an empty buffer, but then the loop does not run and consume is not
    // called.
    std::string buffer(static_cast<size_t>(std::min<uint64_t>(entry.bodyLength, BODY_PIECE_SIZE)), '\0');
    uLong crc = crc32(0, nullptr, 0);
    uint64_t done = 0;
    while (done < entry.bodyLength) {
        // Bounded by what is left of the body, so that bytes stored after it never reach consume:
        // 150000 bytes come in pieces of at most 65536, 65536 and 18928.
        const auto want = static_cast<size_t>(std::min<uint64_t>(entry.bodyLength - done, buffer.size()));
        const ssize_t n = ::pread(fd, buffer.data(), want, static_cast<off_t>(entry.bodyOffset + done));
        if (n < 0 && errno == EINTR) {
            // An interrupted call read nothing and done has not moved, so the same range is asked
            // for again.
            continue;
        }
        if (n < 0) {
            return "cannot read the entry: " + errnoText(errno);
        }
        // The file ended before the body did. Without this test done would stop growing and the
        // loop would not end.
        if (n == 0) {
            return std::string("the entry became shorter while it was read");
        }
        const std::string_view piece(buffer.data(), static_cast<size_t>(n));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size()));
        done += piece.size();
        if (!consume(piece)) {
            // A consumer that stops early is no problem here, so callers must look at their
            // decoder's status themselves. The CRC then covers only part of the body and cannot be
            // compared; a stop at the very last byte still goes on to the comparison.
            if (done < entry.bodyLength) {
                return std::nullopt;
            }
            break;
        }
    }
    if (entry.bodyCrc && crc != *entry.bodyCrc) {
        return std::string("the body does not match its checksum");
    }
    return std::nullopt;
}

// Decodes the whole body, handing the movie's bytes to sink. Returns the problem, if any.
std::optional<std::string> decodeBody(int fd, const EntryCheck& check, const BodyDecoder::Sink& sink,
                                      uint64_t& produced) {
    BodyDecoder decoder(check.coding, MAX_DECODED_MOVIE_SIZE);
    BodyDecoder::Status status = BodyDecoder::Status::More;
    const auto problem = readBody(fd, check.entry, [&](std::string_view piece) {
        status = decoder.decode(piece, sink);
        return status == BodyDecoder::Status::More;
    });
    // Set before any return, so the caller gets the count even when reading or decoding failed.
    produced = decoder.produced();
    if (problem) {
        return problem;
    }
    if (status == BodyDecoder::Status::Failed) {
        return "the body's content coding cannot be undone: " + decoder.problem();
    }
    // A coded body has to reach its own end marker; running out of input while the decoder still
    // wants more means it was cut. An uncoded body is exempt, since readBody has already counted
    // its length.
    if (check.coding != ContentCoding::Identity && status != BodyDecoder::Status::Ended) {
        return std::string("the body's content coding cannot be undone: the coded body ends early");
    }
    return std::nullopt;
}

// The first SWF_HEADER_SIZE bytes of the movie, or fewer when the body is shorter.
std::optional<std::string> firstBytes(int fd, EntryBytes& bytes, const EntryCheck& check,
                                      std::string& problem) {
    // Tries the bytes at hand first and goes to the file only when they decode to too little. An
    // empty optional means failure, with problem set; a short string is no failure and is left for
    // the header reader to judge.
    const CacheEntry& entry = check.entry;
    std::string first;
    const auto collect = [&first](std::string_view out) {
        // The count keeps first from growing past SWF_HEADER_SIZE, so the subtraction cannot wrap.
        // Once the header is full, false tells the decoder that no more output is wanted.
        first.append(out.substr(0, SWF_HEADER_SIZE - first.size()));
        return first.size() < SWF_HEADER_SIZE;
    };
    const auto cannotUndo = [&problem](const BodyDecoder& decoder) {
        problem = "the body's content coding cannot be undone: " + decoder.problem();
        return std::nullopt;
    };
    // The start of the body is in what the entry's reader read already; most coded bodies give their
    // first bytes from it, and the others are read from the file.
    const size_t startSize = static_cast<size_t>(std::min<uint64_t>(
        entry.bodyLength,
        check.coding == ContentCoding::Identity ? SWF_HEADER_SIZE : FIRST_CODED_PIECE_SIZE));
    const auto start = bytes.read(entry.bodyOffset, startSize);
    if (!start) {
        problem = "the entry became shorter while it was read";
        return std::nullopt;
    }
    if (check.coding == ContentCoding::Identity) {
        // Copied, because the view from bytes is valid only until its next read.
        return std::string(*start);
    }
    {
        BodyDecoder decoder(check.coding, MAX_DECODED_MOVIE_SIZE, SWF_HEADER_SIZE);
        const BodyDecoder::Status status = decoder.decode(*start, collect);
        if (status == BodyDecoder::Status::Failed) {
            return cannotUndo(decoder);
        }
        // The probe settles the matter when the decoder stopped or when it held the whole body: a
        // coded body of 600 bytes ends here in either case. Only a longer body whose decoder still
        // wants input goes on to the file.
        if (status != BodyDecoder::Status::More || start->size() == entry.bodyLength) {
            return first;
        }
    }
    // readBody starts again at the body's first byte, so both the decoder and the collected bytes
    // must start afresh, or the beginning would appear twice.
    first.clear();
    BodyDecoder decoder(check.coding, MAX_DECODED_MOVIE_SIZE, SWF_HEADER_SIZE);
    BodyDecoder::Status status = BodyDecoder::Status::More;
    const auto failure = readBody(fd, entry, [&](std::string_view piece) {
        status = decoder.decode(piece, collect);
        return status == BodyDecoder::Status::More;
    });
    if (failure) {
        problem = *failure;
        return std::nullopt;
    }
    if (status == BodyDecoder::Status::Failed) {
        return cannotUndo(decoder);
    }
    return first;
}

// Why the cache holds only part of the body, if it does.
std::optional<std::string> incompleteness(const CacheEntry& entry) {
    if (entry.truncated) {
        return std::string("the cache holds only part of the movie: the browser marked it cut off");
    }
    if (entry.head.status == 206) {
        return std::string("the cache holds only part of the movie: a partial response");
    }
    // The announced length counts bytes as sent, still coded, so it is compared with the stored
    // length and not the decoded one. 4096 bytes stored of 5000 announced are incomplete; a
    // response that announced no length passes.
    const auto announced = entry.head.contentLength;
    if (announced && *announced != entry.bodyLength) {
        return "the cache holds " + std::to_string(entry.bodyLength) + " bytes of a body of " +
               std::to_string(*announced);
    }
    return std::nullopt;
}

// Most entries hold images, and the first bytes of their bodies say so: no content coding begins with these
// signatures (gzip and zlib have their own, and a bare deflate or brotli stream that began with all of one
// would be a coincidence), so such a body is stored as it is and is no movie. The rest of such an entry
// need not be read.
bool startsAsUncodedOtherFormat(std::string_view start) {
    static constexpr std::string_view SIGNATURES[] = {
        std::string_view("\x89PNG\r\n\x1a\n", 8), "GIF87a", "GIF89a", "\xff\xd8\xff", "wOFF", "wOF2",
    };
    for (const std::string_view signature : SIGNATURES) {
        // substr clamps at the end, so a start shorter than the signature, even an empty one,
        // simply compares unequal.
        if (start.substr(0, signature.size()) == signature) {
            return true;
        }
    }
    // Bytes 4 to 7 hold the RIFF length, which differs from file to file, and are left out. The
    // size test comes first because substr(8) throws on a start shorter than 8 bytes.
    return start.size() >= 12 && start.substr(0, 4) == "RIFF" && start.substr(8, 4) == "WEBP";
}

// The first bytes of the body, where the file's head shows them: a cache2 body starts the file, a simple
// cache body follows the header and the key. Empty when they lie elsewhere.
std::string_view bodyStartInHead(std::string_view head, CacheEntryKind kind) {
    // Enough for the longest test above, the 12 bytes of RIFF and WEBP.
    constexpr size_t START_SIZE = 12;
    if (kind == CacheEntryKind::Cache2) {
        return head.substr(0, START_SIZE);
    }
    constexpr size_t SIMPLE_HEADER_SIZE = 24;
    if (kind != CacheEntryKind::SimpleCache || head.size() < SIMPLE_HEADER_SIZE) {
        return {};
    }
    // The header keeps the key's length at offset 12: a key of 50 bytes puts the body at 74. The
    // sum is made in 64 bits so that a huge length cannot wrap to a small offset; it lands past
    // the head and gives an empty view.
    const uint64_t bodyStart = SIMPLE_HEADER_SIZE + uint64_t{littleEndian32(head, 12)};
    return bodyStart < head.size() ? head.substr(static_cast<size_t>(bodyStart), START_SIZE)
                                   : std::string_view();
}

// Keeps what the check has gathered so far and changes only the verdict and the reason.
EntryCheck skipped(EntryCheck check, std::string problem) {
    check.verdict = EntryCheck::Verdict::Skipped;
    check.problem = std::move(problem);
    return check;
}

Result<CacheEntry> readEntry(EntryBytes& bytes, CacheEntryKind kind) {
    switch (kind) {
        case CacheEntryKind::SimpleCache:
            return readSimpleCacheEntry(bytes);
        case CacheEntryKind::Cache2:
            return readCache2Entry(bytes);
        case CacheEntryKind::None:
            break;
    }
    return Result<CacheEntry>::failed("not a browser cache entry");
}

}  // namespace

bool isSimpleCacheEntryName(std::string_view name) {
    // The length is tested first, since substr(16) throws on a shorter name.
    return name.size() == 18 && name.substr(16) == "_0" && isHexDigits(name.substr(0, 16));
}

bool isCache2EntryName(std::string_view name) {
    return name.size() == 40 && isHexDigits(name);
}

bool isCache2EntriesFolder(std::string_view folderPath) {
    while (!folderPath.empty() && folderPath.back() == '/') {
        folderPath.remove_suffix(1);
    }
    if (lastName(folderPath) != "entries") {
        return false;
    }
    // Takes off the name but leaves the slash before it, which lastName drops:
    // "/p/cache2/entries/" becomes "/p/cache2/" and then "cache2".
    folderPath.remove_suffix(std::string_view("entries").size());
    return lastName(folderPath) == "cache2";
}

bool hasSimpleCacheIndex(const std::filesystem::path& folder) {
    std::error_code error;
    // symlink_status does not follow links, so a link named "index" does not count. An error
    // counts as absent instead of throwing.
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(folder / "index", error)) ||
           std::filesystem::is_directory(std::filesystem::symlink_status(folder / "index-dir", error));
}

CacheEntryKind cacheEntryKindOf(const std::filesystem::path& path) {
    std::error_code error;
    // A bare file name has no parent to test, so the path is made absolute first. If that fails,
    // the path is empty and the answer is None.
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    const std::string name = whole.filename().string();
    if (isSimpleCacheEntryName(name) && hasSimpleCacheIndex(whole.parent_path())) {
        return CacheEntryKind::SimpleCache;
    }
    if (isCache2EntryName(name) && isCache2EntriesFolder(whole.parent_path().string())) {
        return CacheEntryKind::Cache2;
    }
    return CacheEntryKind::None;
}

std::string cachedMovieName(std::string_view url) {
    url = url.substr(0, url.find('#'));
    url = url.substr(0, url.find('?'));
    const size_t scheme = url.find("://");
    const size_t authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const size_t pathStart = url.find('/', authorityStart);
    if (pathStart != std::string_view::npos) {
        const std::string_view segment = url.substr(url.rfind('/') + 1);
        if (!isNamelessMovie(segment) && segment.size() <= MAX_NAME_BYTES) {
            return std::string(segment);
        }
    }
    return hostMovieName(url);
}

EntryCheck checkCacheEntry(int fd, CacheEntryKind kind) {
    EntryCheck check;
    FileEntryBytes bytes(fd);
    // The untouched check says NotAMovie. This test uses the head alone and must stay before
    // size(), which makes a longer file's tail be read.
    if (!bytes.readable() || startsAsUncodedOtherFormat(bodyStartInHead(bytes.head(), kind))) {
        return check;
    }
    check.fileSize = bytes.size();
    Result<CacheEntry> entry = readEntry(bytes, kind);
    if (!entry.ok()) {
        return skipped(std::move(check), std::move(entry.reason));
    }
    check.entry = std::move(entry.value);
    const auto coding = contentCodingNamed(check.entry.head.contentEncoding);
    if (!coding) {
        return check;
    }
    check.coding = *coding;
    std::string problem;
    const auto first = firstBytes(fd, bytes, check, problem);
    if (!first) {
        return skipped(std::move(check), problem);
    }
    const auto header = readSwfHeader(*first);
    if (!header) {
        return check;
    }
    // Asked only once the header has shown a movie, so that a cut-off page or script stays
    // NotAMovie and is not reported as skipped.
    if (const auto cut = incompleteness(check.entry)) {
        return skipped(std::move(check), *cut);
    }
    // Right for an uncoded body, which is not read through here; its CRC-32 is first compared when
    // it is streamed. For a coded body, decodeBody replaces this with the decoded length.
    check.movieSize = check.entry.bodyLength;
    if (check.coding != ContentCoding::Identity) {
        if (const auto failure = decodeBody(
                fd, check, [](std::string_view) { return true; }, check.movieSize)) {
            return skipped(std::move(check), *failure);
        }
    }
    if (!isSaneSwfHeader(*header, check.movieSize)) {
        return skipped(std::move(check), "the movie's header is not sane: version " +
                                             std::to_string(header->version) + ", " +
                                             std::to_string(header->declaredLength) + " bytes declared, " +
                                             std::to_string(check.movieSize) + " stored");
    }
    // The file's time is taken only now, for the copy to compare with: few entries get this far.
    struct stat status {};
    // A fresh EntryCheck drops everything gathered and says NotAMovie.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return EntryCheck{};
    }
    if (static_cast<uint64_t>(status.st_size) != check.fileSize) {
        return skipped(std::move(check), "the entry changed while it was read");
    }
    check.modified = status.st_mtim;
    check.verdict = EntryCheck::Verdict::Movie;
    check.name = cachedMovieName(check.entry.url);
    return check;
}

Result<> streamCachedMovie(int fd, const EntryCheck& check,
                           const std::function<void(std::string_view)>& sink) {
    // Only a Movie verdict comes with a filled-in size and time to compare with below.
    if (check.verdict != EntryCheck::Verdict::Movie) {
        return Result<>::failed(check.problem.empty() ? std::string("the entry holds no movie")
                                                      : check.problem);
    }
    uint64_t produced = 0;
    auto problem = decodeBody(
        fd, check,
        [&sink](std::string_view piece) {
            // Pieces reach sink before the checksum, length and time are judged, so the caller
            // must treat them as provisional until this function returns done.
            sink(piece);
            return true;
        },
        produced);
    struct stat status {};
    // An earlier problem is kept as the more exact reason. fstat comes after the reading, so that
    // a change during the copy shows too.
    if (!problem && (produced != check.movieSize || ::fstat(fd, &status) != 0 || !sameFile(status, check))) {
        problem = "the entry changed while it was read";
    }
    return problem ? Result<>::failed(std::move(*problem)) : Result<>::done();
}

}  // namespace corvelle
