#include "app/MovieFetch.h"

#include <chrono>
#include <optional>
#include <string_view>
#include <utility>

#include <QCoreApplication>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "flash/SwfHeader.h"
#include "platform/Internet.h"
#include "platform/WebAddress.h"

namespace corvelle {
namespace {

constexpr auto MOVIE_HEAD_SIZE = static_cast<qsizetype>(SWF_HEADER_SIZE);

// A transfer's stall time, as every transfer of the program has it.
std::chrono::milliseconds stallTimeout() {
    return InternetLimits{}.stallTimeout;
}

bool isWebAddress(const QUrl& url) {
    return url.isValid() && isWebScheme(url.scheme().toStdString());
}

int statusOf(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isRedirect(const QNetworkReply& reply) {
    switch (statusOf(reply)) {
        case 301:
        case 302:
        case 303:
        case 307:
        case 308:
            return reply.hasRawHeader("Location");
        default:
            return false;
    }
}

QNetworkAccessManager& network() {
    static QPointer<QNetworkAccessManager> manager;
    if (manager == nullptr) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    }
    return *manager;
}

MovieProblem unreachable(QString reason) {
    return MovieProblem{MovieProblem::Kind::Unreachable, std::move(reason), 0};
}

QString transferFailure(const QNetworkReply& reply) {
    switch (reply.error()) {
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("the connection ended before the whole movie arrived");
        case QNetworkReply::OperationCanceledError:
        case QNetworkReply::TimeoutError:
            return QStringLiteral("the server sent nothing for %1 s").arg(stallTimeout().count() / 1000);
        default:
            return reply.errorString();
    }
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

MovieFetch::MovieFetch(const QUrl& address, QObject* parent) : QObject(parent) {
    request(address);
}

MovieFetch::~MovieFetch() {
    drop();
}

void MovieFetch::request(const QUrl& address) {
    QNetworkRequest get(address);
    get.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    get.setTransferTimeout(static_cast<int>(stallTimeout().count()));
    m_reply = network().get(get);
    m_reply->setParent(this);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { failedStatus(); });
    connect(m_reply, &QNetworkReply::readyRead, this, [this] { take(); });
    connect(m_reply, &QNetworkReply::finished, this, [this] { end(); });
}

void MovieFetch::drop() {
    if (m_reply != nullptr) {
        m_reply->disconnect(this);
        // Aborted once the reply is done with the signal that may have brought us here: aborted inside one
        // of its own signals, it goes on and reports a second error.
        QNetworkReply* reply = std::exchange(m_reply, nullptr);
        QMetaObject::invokeMethod(
            reply,
            [reply] {
                reply->abort();
                reply->deleteLater();
            },
            Qt::QueuedConnection);
    }
}

// An answer that is no movie, or one that announces a movie too large, is given up at its headers.
bool MovieFetch::failedStatus() {
    if (m_reply == nullptr || isRedirect(*m_reply)) {
        return false;
    }
    const int status = statusOf(*m_reply);
    if (status != 0 && (status < 200 || status > 299)) {
        const QString phrase = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        fail(unreachable(QStringLiteral("HTTP %1 %2").arg(status).arg(phrase).trimmed()));
        return true;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && m_reply->rawHeader("Content-Encoding").isEmpty()) {
        if (length.toLongLong() > PREVIEW_MOVIE_LIMIT) {
            fail(MovieProblem{MovieProblem::Kind::TooLarge, {}, length.toLongLong()});
            return true;
        }
        if (m_movie.isEmpty()) {
            m_movie.reserve(length.toLongLong());
        }
    }
    return false;
}

void MovieFetch::take() {
    if (m_reply == nullptr) {
        return;
    }
    if (isRedirect(*m_reply)) {
        m_reply->readAll();  // the body of a redirect is not the movie
        return;
    }
    if (failedStatus()) {
        return;
    }
    m_movie += m_reply->readAll();
    if (!m_headChecked && m_movie.size() >= MOVIE_HEAD_SIZE) {
        m_headChecked = true;
        if (const MovieProblem problem = checkMovie(m_movie.left(MOVIE_HEAD_SIZE), -1); problem.isProblem()) {
            fail(problem);
            return;
        }
    }
    if (m_movie.size() > PREVIEW_MOVIE_LIMIT) {
        fail(MovieProblem{MovieProblem::Kind::TooLarge, {}, m_movie.size()});
    }
}

void MovieFetch::end() {
    if (m_reply == nullptr) {
        return;
    }
    if (m_reply->error() == QNetworkReply::NoError && isRedirect(*m_reply)) {
        follow(m_reply->url().resolved(QUrl::fromEncoded(m_reply->rawHeader("Location"))));
        return;
    }
    if (failedStatus()) {
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(unreachable(transferFailure(*m_reply)));
        return;
    }
    m_movie += m_reply->readAll();
    drop();
    if (const MovieProblem problem = checkMovie(m_movie.left(MOVIE_HEAD_SIZE), m_movie.size());
        problem.isProblem()) {
        fail(problem);
        return;
    }
    emit fetched(std::exchange(m_movie, QByteArray()));
}

void MovieFetch::follow(const QUrl& target) {
    drop();
    if (!isWebAddress(target)) {
        fail(unreachable(
            QStringLiteral("it leads to %1, which is not a web address").arg(target.toDisplayString())));
        return;
    }
    if (++m_redirects > MAX_REDIRECTS) {
        fail(unreachable(QStringLiteral("more than %1 redirects").arg(MAX_REDIRECTS)));
        return;
    }
    request(target);
}

void MovieFetch::fail(MovieProblem problem) {
    drop();
    m_movie = QByteArray();
    emit failed(problem);
}

}  // namespace corvelle
