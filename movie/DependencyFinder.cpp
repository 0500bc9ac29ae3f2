/*
 * Walks outward from the start movies through a queue of addresses: an entry is fetched, read if
 * it was found, and listed, and the names read from it join the back of the queue. A set of
 * addresses already queued keeps movies that load each other from looping. Results go straight
 * into the caller's report, so a search that is cancelled keeps what it had settled. Cancelling
 * travels as an InternetError from any depth up to findMovieFiles, which turns it into an outcome.
 */
#include "movie/DependencyFinder.h"

#include <deque>
#include <optional>
#include <unordered_set>

#include "movie/ArchiveCapture.h"
#include "movie/MovieReader.h"
#include "movie/NameResolution.h"
#include "platform/FileError.h"
#include "platform/WebAddress.h"

namespace corvelle {
namespace {

// One file waiting to be fetched.
struct Pending {
    FileAddress address;
    std::optional<FileAddress> fallback;  // where to look when address is missing: beside the naming movie
    std::string namedBy;
    std::string how;
    std::string base;  // what names in it resolve against, when it is a movie
    std::string skipReason;
    bool start = false;
};

// The address a file is had from. An archive capture is fetched raw, and so is any web address that a
// movie from an archive names: from the same archive at the same capture time.
FileAddress addressFor(const std::string& url, const std::optional<ArchiveCapture>& archive) {
    // The capture's original address becomes the url, so a capture and the live address of the
    // same file count as one in m_seen.
    if (const std::optional<ArchiveCapture> capture = parseArchiveCapture(url)) {
        return {capture->original, rawCaptureAddress(*capture), capture->timestamp};
    }
    if (archive && isWebAddress(url)) {
        return {url, rawCaptureAddress(archive->archive, archive->timestamp, url), archive->timestamp};
    }
    return {url, url, {}};
}

// A page taken from an archive must serve as a base under its original address, so that names in
// the movie resolve to the original site and addressFor can then point them at the archive.
std::string originalOf(const std::string& url) {
    const std::optional<ArchiveCapture> capture = parseArchiveCapture(url);
    return capture ? capture->original : url;
}

// Holds references to the fetcher, the options and the result, which must outlive it. Call start
// for the start movies first, then run once.
class Finder {
public:
    Finder(FileFetcher& fetcher, const FindOptions& options, Result<FindReport>& result)
        : m_fetcher(fetcher), m_options(options), m_result(result) {}

    void start(const StartMovie& movie) {
        Pending pending;
        pending.address = addressFor(movie.url, std::nullopt);
        pending.namedBy = movie.namedBy;
        pending.how = movie.how;
        pending.base = movie.base.empty() ? pending.address.url : originalOf(movie.base);
        pending.start = true;
        // A start given twice is queued once, with the base and naming page of the first.
        if (m_seen.insert(pending.address.url).second) {
            m_queue.push_back(std::move(pending));
        }
    }

    void run() {
        while (!m_queue.empty()) {
            if (m_options.cancel != nullptr && m_options.cancel->load()) {
                throw InternetError(InternetError::Kind::Cancelled, "cancelled");
            }
            // Taken off the queue before it is settled: from here known() counts it through
            // m_current instead.
            Pending pending = std::move(m_queue.front());
            m_queue.pop_front();
            settle(pending);
        }
    }

private:
    void settle(Pending& pending) {
        // Stays 0 for a start that will not be listed, so that such a start uses up none of
        // maxFiles.
        m_current = pending.start && !m_options.listStarts ? 0 : 1;
        NamedFile file;
        file.address = pending.address;
        file.namedBy = pending.namedBy;
        file.how = pending.how;
        if (!pending.skipReason.empty()) {
            file.status = FileStatus::Skipped;
            file.reason = pending.skipReason;
            publish(std::move(file), pending.start);
            return;
        }
        Fetched fetched = m_fetcher.fetch(pending.address);
        // Only a missing file is looked for a second time; a skipped one keeps its first reason.
        if (fetched.status == FileStatus::Missing && pending.fallback) {
            Fetched beside = m_fetcher.fetch(*pending.fallback);
            if (beside.status == FileStatus::Found) {
                fetched = std::move(beside);
                // The file is listed where it was found, and read takes the movie's own address
                // and archive from here. The base for its names stays the page's.
                file.address = *pending.fallback;
            } else {
                fetched.reason += "; beside the movie, " + pending.fallback->url + ": " + beside.reason;
            }
        }
        file.status = fetched.status;
        file.reason = fetched.reason;
        file.saved = fetched.saved;
        file.file = fetched.file;
        if (fetched.status == FileStatus::Found && fetched.body) {
            // Reading comes before publish, because it fills in isMovie and readProblem, which the
            // listing and onFile hand on.
            read(file, *fetched.body, pending.base);
        }
        // A damaged start fails the search too, but by now the names from its readable part are
        // queued and run goes on to settle them.
        const bool unusableStart =
            pending.start && !m_options.listStarts &&
            (file.status != FileStatus::Found || !file.isMovie || !file.readProblem.empty());
        // The first unusable start gives the reason; later ones do not replace it.
        if (unusableStart && m_result.ok()) {
            m_result.outcome = Outcome::Failed;
            m_result.reason = file.status != FileStatus::Found ? file.reason
                              : !file.readProblem.empty()      ? file.readProblem
                                                               : "not a Flash movie";
        }
        publish(std::move(file), pending.start);
    }

    // Reads the names out of a fetched body and queues them. A body that turns out not to be a
    // movie is left as a plain found file.
    void read(NamedFile& file, ByteSource& body, const std::string& base) {
        MovieReadOptions options;
        options.maxNames = m_options.maxFilesPerMovie;
        options.cancel = m_options.cancel;
        Result<MovieNames> movie;
        try {
            movie = readMovieNames(body, options);
        } catch (const InternetError& error) {
            // The body may still be arriving while it is parsed, so transfer errors can surface
            // here. Cancelling must pass through; other errors are noted on the file, which stays
            // found.
            if (error.kind() == InternetError::Kind::Cancelled) {
                throw;
            }
            file.readProblem = error.what();
            return;
        } catch (const FileError& error) {
            file.readProblem = error.what();
            return;
        }
        if (movie.outcome == Outcome::Cancelled) {
            throw InternetError(InternetError::Kind::Cancelled, "cancelled");
        }
        file.isMovie = movie.value.isMovie;
        if (!file.isMovie) {
            return;
        }
        // No return here: a damaged movie still has the names read so far followed.
        if (!movie.ok()) {
            file.readProblem = movie.reason;
        }
        const std::string& url = file.address.url;
        if (movie.value.namesLeftOut > 0) {
            m_result.value.leftOut.push_back(url + ": " + std::to_string(movie.value.namesLeftOut) +
                                             " more names left out (at most " +
                                             std::to_string(m_options.maxFilesPerMovie) + " from one movie)");
        }
        // Taken from fetchFrom, since url holds the original address and no longer shows that the
        // movie came from an archive.
        const std::optional<ArchiveCapture> archive = parseArchiveCapture(file.address.fetchFrom);
        uint64_t overLimit = 0;
        for (const MovieName& name : movie.value.names) {
            // Checked anew for each name, because follow lengthens the queue. With maxFiles 10000
            // and 9999 known, the first new name is queued and the names after it are counted as
            // left out.
            if (known() >= m_options.maxFiles) {
                ++overLimit;
                continue;
            }
            follow(name, file.address, base, archive);
        }
        if (overLimit > 0) {
            m_result.value.leftOut.push_back(url + ": " + std::to_string(overLimit) +
                                             " names left out (at most " +
                                             std::to_string(m_options.maxFiles) + " files in all)");
        }
    }

    // Turns one name into a queue entry. A name that cannot be fetched is queued as well, with a
    // skipReason, so that it takes its turn in the listing.
    void follow(const MovieName& name, const FileAddress& movie, const std::string& base,
                const std::optional<ArchiveCapture>& archive) {
        Pending pending;
        pending.namedBy = movie.url;
        pending.how = name.how;
        pending.base = base;
        if (const std::optional<std::string> reason = notWebReason(name.text)) {
            pending.address = {name.text, name.text, {}};
            pending.skipReason = *reason;
        } else if (const std::optional<std::string> url = resolveName(base, name.text)) {
            pending.address = addressFor(*url, archive);
            // The second place to look. For a page in /page/ and a movie in /games/ that names
            // data.xml, address is /page/data.xml and fallback is /games/data.xml. When both
            // resolve to the same address there is no fallback.
            const std::optional<std::string> beside = resolveName(movie.url, name.text);
            if (beside && *beside != *url) {
                pending.fallback = addressFor(*beside, archive);
            }
        } else {
            pending.address = {name.text, name.text, {}};
            pending.skipReason = "no address can be made of it";
        }
        if (!m_seen.insert(pending.address.url).second ||
            (pending.fallback && m_seen.count(pending.fallback->url) > 0)) {
            return;
        }
        // The fallback is claimed too, so that a later name for that address does not list the
        // file a second time.
        if (pending.fallback) {
            m_seen.insert(pending.fallback->url);
        }
        m_queue.push_back(std::move(pending));
        if (m_options.progress != nullptr) {
            m_options.progress->filesKnown = static_cast<uint32_t>(known());
        }
    }

    // Ends the settling of one file. m_current drops to 0 before the file joins the list, so
    // known() does not count it twice.
    void publish(NamedFile file, bool start) {
        m_current = 0;
        if (start && !m_options.listStarts) {
            return;
        }
        // Must come before the file is moved into the result below.
        if (m_options.onFile) {
            m_options.onFile(file);
        }
        if (m_options.progress != nullptr) {
            m_options.progress->filesDone += 1;
            m_options.progress->bytesDone += file.file.size;
        }
        m_result.value.files.push_back(std::move(file));
    }

    // Files listed, being settled and waiting.
    size_t known() const { return m_result.value.files.size() + m_current + m_queue.size(); }

    FileFetcher& m_fetcher;
    const FindOptions& m_options;
    Result<FindReport>& m_result;
    // First in, first out: files named by one movie are settled before the files that those name
    // in turn.
    std::deque<Pending> m_queue;
    std::unordered_set<std::string> m_seen;
    size_t m_current = 0;  // 1 while a file that will be listed is being settled
};

}  // namespace

Result<FindReport> findMovieFiles(const std::vector<StartMovie>& starts, FileFetcher& fetcher,
                                  const FindOptions& options) {
    Result<FindReport> result;
    Finder finder(fetcher, options, result);
    // All starts are queued before anything is fetched, so a start that another movie also names
    // keeps its own base.
    for (const StartMovie& movie : starts) {
        finder.start(movie);
    }
    if (options.progress != nullptr) {
        options.progress->filesKnown = static_cast<uint32_t>(options.listStarts ? starts.size() : 0);
    }
    try {
        finder.run();
    } catch (const InternetError& error) {
        if (error.kind() != InternetError::Kind::Cancelled) {
            throw;
        }
        // Replaces a failure that an unusable start may have set earlier; the files settled so far
        // stay in value.
        result.outcome = Outcome::Cancelled;
        result.reason = "cancelled";
    }
    return result;
}

}  // namespace corvelle
