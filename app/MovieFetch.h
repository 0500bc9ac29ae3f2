#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include "platform/Internet.h"

namespace corvelle {

// The largest movie the preview plays, by its size and by the length its header declares. The movies of
// the Flash years stay far below it (the biggest games weigh some tens of megabytes); anything larger is
// not handed to the player at all, which would hold it several times over.
inline constexpr qint64 PREVIEW_MOVIE_LIMIT = qint64{128} << 20;

// Why the preview does not play a movie.
struct MovieProblem {
    enum class Kind {
        None,
        Unreachable,  // reason says what failed
        NotAMovie,    // it does not begin as a Flash movie does
        TooLarge,     // size is what it has or declares
    };
    Kind kind = Kind::None;
    QString reason;
    qint64 size = 0;

    bool isProblem() const { return kind != Kind::None; }
};

// Looks at a movie's first bytes (all of them when it has fewer than 8) and its size (-1 when not known):
// a Flash movie begins with a sane header (see readSwfHeader), an uncompressed one holds all it declares,
// and the preview takes none longer than PREVIEW_MOVIE_LIMIT.
MovieProblem checkMovie(const QByteArray& head, qint64 size);

// The sentence the preview shows instead of a movie at where (an address or a path).
QString movieProblemText(const QString& where, const MovieProblem& problem);

// Fetches a movie from the web whole, for the preview, through the program's transfers
// (platform/Internet.h), on a thread of its own: http and https only, redirects included, at most
// MAX_REDIRECTS of them; certificates are verified; a transfer that stalls for InternetLimits' stall time is
// given up. An error status, a failed or cut transfer, bytes that are no Flash movie and a movie beyond
// PREVIEW_MOVIE_LIMIT end it with failed(), the last two as soon as they show. Destroying it abandons the
// transfer.
class MovieFetch : public QObject {
    Q_OBJECT

public:
    MovieFetch(const QUrl& address, QObject* parent = nullptr, InternetLimits limits = {});
    ~MovieFetch() override;

signals:
    void fetched(const QByteArray& movie);
    void failed(const MovieProblem& problem);

private:
    struct Outcome;
    void run(std::string address, InternetLimits limits);
    void deliver(const std::shared_ptr<Outcome>& outcome);

    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};

}  // namespace corvelle
