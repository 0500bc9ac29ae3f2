/*
 * Decides whether bytes are a movie the preview can play, and brings such a movie from the web on
 * a worker thread. The constructor starts run(), which opens the address, turns down error
 * statuses and announced lengths over the limit, and lets readMovie() gather the body. There
 * checkMovie() judges the first bytes as soon as they are in and the whole once the body ends. The
 * result travels in a shared Outcome to the object's own thread, where deliver() emits one signal.
 * Both threads use m_cancel: the destructor sets it, then waits for the worker.
 */
#include "app/MovieFetch.h"

#include <optional>
#include <string_view>
#include <utility>

#include <QLocale>

#include "flash/SwfHeader.h"
#include "platform/InternetError.h"
#include "platform/Text.h"

namespace corvelle {
namespace {

constexpr auto MOVIE_HEAD_SIZE = static_cast<qsizetype>(SWF_HEADER_SIZE);
constexpr size_t READ_CHUNK = 64 * 1024;

MovieProblem unreachable(QString reason) {
    return MovieProblem{MovieProblem::Kind::Unreachable, std::move(reason), 0};
}

// Reads a movie's body into movie, giving up as soon as it shows to be no movie or too large.
MovieProblem readMovie(RemoteFile& file, QByteArray* movie) {
    if (const std::optional<uint64_t> length = file.contentLength(); length) {
        // run() has already turned down a length over PREVIEW_MOVIE_LIMIT, so this reserves 128
        // MiB at most.
        movie->reserve(static_cast<qsizetype>(*length));
    }
    char buffer[READ_CHUNK];
    bool headChecked = false;
    for (;;) {
        const size_t count = file.Read(buffer, sizeof buffer);
        if (count == 0) {
            break;
        }
        movie->append(buffer, static_cast<qsizetype>(count));
        // A read may bring fewer bytes than a header has, so the check waits until enough have
        // gathered and is then made once.
        if (!headChecked && movie->size() >= MOVIE_HEAD_SIZE) {
            headChecked = true;
            if (MovieProblem problem = checkMovie(movie->left(MOVIE_HEAD_SIZE), -1); problem.isProblem()) {
                return problem;
            }
        }
        // The length may be unannounced, so the limit is also tested against what has arrived. The
        // buffer passes it by one chunk at most.
        if (movie->size() > PREVIEW_MOVIE_LIMIT) {
            return MovieProblem{MovieProblem::Kind::TooLarge, {}, movie->size()};
        }
    }
    // This also catches a body that ended before a full header had come, and an uncompressed one
    // that stopped early.
    return checkMovie(movie->left(MOVIE_HEAD_SIZE), movie->size());
}

}  // namespace

MovieProblem checkMovie(const QByteArray& head, qint64 size) {
    if (size > PREVIEW_MOVIE_LIMIT) {
        return MovieProblem{MovieProblem::Kind::TooLarge, {}, size};
    }
    const std::optional<SwfHeader> header =
        readSwfHeader(std::string_view(head.constData(), static_cast<size_t>(head.size())));
    if (!header) {
        return MovieProblem{MovieProblem::Kind::NotAMovie, {}, 0};
    }
    if (header->declaredLength > PREVIEW_MOVIE_LIMIT) {
        return MovieProblem{MovieProblem::Kind::TooLarge, {}, header->declaredLength};
    }
    // While the size is not known yet, the header is judged as if the movie held what it declares.
    const uint64_t known = size >= 0 ? static_cast<uint64_t>(size) : header->declaredLength;
    // Only an uncompressed movie can be measured this way, since a compressed one declares its
    // unpacked length. One that declares 1000 bytes and has 600 is reported as cut short; with
    // size -1, known equals the declared length and the test cannot hit.
    if (header->compression == SwfHeader::Compression::None && known < header->declaredLength) {
        return MovieProblem{MovieProblem::Kind::Unreachable,
                            QStringLiteral("the movie is cut short: it holds %1 of the %2 bytes it declares")
                                .arg(known)
                                .arg(header->declaredLength),
                            0};
    }
    if (!isSaneSwfHeader(*header, known)) {
        return MovieProblem{MovieProblem::Kind::NotAMovie, {}, 0};
    }
    return {};
}

QString movieProblemText(const QString& where, const MovieProblem& problem) {
    switch (problem.kind) {
        case MovieProblem::Kind::None:
            return {};
        case MovieProblem::Kind::Unreachable:
            // Both values go into one arg() call, which fills the places in a single pass. In
            // chained calls a "%20" in the address would be taken for a place marker.
            return QStringLiteral("This movie cannot be shown. %1: %2").arg(where, problem.reason);
        case MovieProblem::Kind::NotAMovie:
            return QStringLiteral("This movie cannot be shown. %1: it is not a Flash movie").arg(where);
        case MovieProblem::Kind::TooLarge: {
            const QLocale locale;
            return QStringLiteral(
                       "%1 is too large to preview (%2; the preview plays movies of up to %3). "
                       "Save keeps it.")
                .arg(where, locale.formattedDataSize(problem.size),
                     locale.formattedDataSize(PREVIEW_MOVIE_LIMIT));
        }
    }
    return {};
}

// Handed over whole: the worker does not touch it after posting it, so it needs no lock.
struct MovieFetch::Outcome {
    QByteArray movie;
    MovieProblem problem;
};

MovieFetch::MovieFetch(const QUrl& address, QObject* parent, InternetLimits limits) : QObject(parent) {
    // Started in the body, when the QObject base and m_cancel are ready for run() to use. The
    // address goes along as a string of the thread's own.
    m_thread =
        std::thread(&MovieFetch::run, this, address.toString(QUrl::FullyEncoded).toStdString(), limits);
}

MovieFetch::~MovieFetch() {
    m_cancel = true;
    // run() uses this object and m_cancel, so the thread must end before either is destroyed.
    m_thread.join();
}

// On the fetch's thread: the outcome goes to the object's thread, where the object, should it be gone by
// then, takes it no more.
void MovieFetch::run(std::string address, InternetLimits limits) {
    auto outcome = std::make_shared<Outcome>();
    try {
        InternetSession session(limits, &m_cancel);
        const std::unique_ptr<RemoteFile> file = session.OpenURL(ansiToWide(address));
        if (!file) {
            outcome->problem = unreachable(QStringLiteral("it is not a web address"));
        } else if (file->statusCode() >= 400) {
            // Without a status text the pattern leaves a space at the end, which trimmed()
            // removes.
            outcome->problem = unreachable(QStringLiteral("HTTP %1 %2")
                                               .arg(file->statusCode())
                                               .arg(QString::fromStdString(file->statusText()))
                                               .trimmed());
        } else if (const std::optional<uint64_t> length = file->contentLength();
                   length && *length > static_cast<uint64_t>(PREVIEW_MOVIE_LIMIT)) {
            // The length as sent: a compressed movie would be larger still.
            outcome->problem = MovieProblem{MovieProblem::Kind::TooLarge, {}, static_cast<qint64>(*length)};
        } else {
            outcome->problem = readMovie(*file, &outcome->movie);
        }
    } catch (const InternetError& error) {
        // The destructor, which sets m_cancel, is waiting in join(), so nobody is left to tell.
        if (error.kind() == InternetError::Kind::Cancelled) {
            return;
        }
        outcome->problem = unreachable(QString::fromStdString(error.what()));
    }
    if (outcome->problem.isProblem()) {
        // Frees a partly read body now, not when the queued call has run.
        outcome->movie = QByteArray();
    }
    QMetaObject::invokeMethod(
        this, [this, outcome] { deliver(outcome); }, Qt::QueuedConnection);
}

void MovieFetch::deliver(const std::shared_ptr<Outcome>& outcome) {
    if (outcome->problem.isProblem()) {
        emit failed(outcome->problem);
    } else {
        emit fetched(std::exchange(outcome->movie, QByteArray()));
    }
}

}  // namespace corvelle
