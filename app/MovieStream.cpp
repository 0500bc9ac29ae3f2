#include "app/MovieStream.h"

#include <cstring>

#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QWebEngineUrlRequestJob>

namespace corvelle {
namespace {

// Bytes the engine has read are dropped from the buffer once there are this many.
constexpr qint64 COMPACT_THRESHOLD = 1 << 20;
const QByteArray MOVIE_TYPE = QByteArrayLiteral("application/x-shockwave-flash");

bool isWebAddress(const QUrl& url) {
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

bool isRedirect(const QNetworkReply& reply) {
    switch (reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) {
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

// One transfer. It belongs to the job and ends with it: when the browser no longer wants the movie, the
// transfer is abandoned. Redirects are followed here, one request per hop, so that every target is
// checked before it is asked for.
class WebMovieTransfer : public QObject {
public:
    WebMovieTransfer(QWebEngineUrlRequestJob* job, const QUrl& address, QNetworkAccessManager& network)
        : QObject(job), m_job(job), m_network(network) {
        request(address);
    }

    ~WebMovieTransfer() override { drop(); }

private:
    void request(const QUrl& address) {
        QNetworkRequest get(address);
        get.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        get.setTransferTimeout(MOVIE_STALL_TIMEOUT_MS);
        m_reply = m_network.get(get);
        m_reply->setParent(this);
        connect(m_reply, &QNetworkReply::readyRead, this, [this] { take(); });
        connect(m_reply, &QNetworkReply::finished, this, [this] { end(); });
    }

    void drop() {
        if (m_reply != nullptr) {
            m_reply->disconnect(this);
            m_reply->abort();
            m_reply->deleteLater();
            m_reply = nullptr;
        }
    }

    // Answers the job once the final response has begun: with a stream for a success, with an error
    // otherwise. False when the job has its answer and wants no bytes.
    bool answer() {
        if (m_stream != nullptr) {
            return true;
        }
        if (m_failed || m_job == nullptr) {
            return false;
        }
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299) {
            failJob();
            return false;
        }
        m_stream = new MovieStreamDevice(m_job);
        m_job->reply(MOVIE_TYPE, m_stream);
        return true;
    }

    void take() {
        if (isRedirect(*m_reply)) {
            m_reply->readAll();  // the body of a redirect is not the movie
        } else if (answer()) {
            m_stream->append(m_reply->readAll());
        }
    }

    void end() {
        if (m_reply->error() == QNetworkReply::NoError && isRedirect(*m_reply)) {
            follow(m_reply->url().resolved(QUrl::fromEncoded(m_reply->rawHeader("Location"))));
        } else if (m_reply->error() != QNetworkReply::NoError) {
            if (m_stream != nullptr) {
                m_stream->fail();
            } else {
                failJob();
            }
        } else if (answer()) {
            m_stream->append(m_reply->readAll());
            m_stream->finish();
        }
    }

    void follow(const QUrl& target) {
        drop();
        if (!isWebAddress(target) || ++m_redirects > MAX_MOVIE_REDIRECTS) {
            failJob();
            return;
        }
        request(target);
    }

    void failJob() {
        if (!m_failed && m_job != nullptr) {
            m_job->fail(QWebEngineUrlRequestJob::RequestFailed);
        }
        m_failed = true;
        drop();
    }

    QPointer<QWebEngineUrlRequestJob> m_job;
    QNetworkAccessManager& m_network;
    QNetworkReply* m_reply = nullptr;
    QPointer<MovieStreamDevice> m_stream;
    int m_redirects = 0;
    bool m_failed = false;
};

}  // namespace

MovieStreamDevice::MovieStreamDevice(QObject* parent) : QIODevice(parent) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void MovieStreamDevice::append(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_buffer += bytes;
    }
    emit readyRead();
}

void MovieStreamDevice::finish() {
    {
        QMutexLocker lock(&m_mutex);
        m_finished = true;
    }
    emit readyRead();
    emit readChannelFinished();
}

void MovieStreamDevice::fail() {
    {
        QMutexLocker lock(&m_mutex);
        m_failed = true;
    }
    emit readyRead();
}

bool MovieStreamDevice::atEnd() const {
    QMutexLocker lock(&m_mutex);
    return m_finished && m_readOffset == m_buffer.size();
}

qint64 MovieStreamDevice::bytesAvailable() const {
    QMutexLocker lock(&m_mutex);
    return m_buffer.size() - m_readOffset + QIODevice::bytesAvailable();
}

qint64 MovieStreamDevice::readData(char* data, qint64 maxSize) {
    QMutexLocker lock(&m_mutex);
    // -1 ends the stream: with the device at its end after finish(), as a failure otherwise.
    if (m_failed || (m_finished && m_readOffset == m_buffer.size())) {
        return -1;
    }
    const qint64 count = std::min<qint64>(maxSize, m_buffer.size() - m_readOffset);
    std::memcpy(data, m_buffer.constData() + m_readOffset, static_cast<size_t>(count));
    m_readOffset += count;
    // Bytes already read are dropped now and then, not at every read.
    if (m_readOffset == m_buffer.size()) {
        m_buffer.clear();
        m_readOffset = 0;
    } else if (m_readOffset > COMPACT_THRESHOLD && m_readOffset * 2 > m_buffer.size()) {
        m_buffer.remove(0, m_readOffset);
        m_readOffset = 0;
    }
    return count;
}

void streamWebMovie(QWebEngineUrlRequestJob* job, const QUrl& address, QNetworkAccessManager& network) {
    new WebMovieTransfer(job, address, network);
}

}  // namespace corvelle
