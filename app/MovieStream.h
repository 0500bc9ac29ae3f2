#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QMutex>

class QNetworkAccessManager;
class QUrl;
class QWebEngineUrlRequestJob;

namespace corvelle {

// Bytes that arrive over time, handed to the web engine as they come. The engine reads on a thread of its
// own while the program appends on the UI thread, so everything here is guarded. The device is at its end
// once the last byte is read after finish(); a read then returns -1, which is how the engine learns that a
// stream ended, and a read after fail() returns -1 while the device is not at its end.
class MovieStreamDevice : public QIODevice {
    Q_OBJECT

public:
    explicit MovieStreamDevice(QObject* parent = nullptr);

    void append(const QByteArray& bytes);
    void finish();
    void fail();

    bool isSequential() const override { return true; }
    bool atEnd() const override;
    qint64 bytesAvailable() const override;
    // Unknown until the end.
    qint64 size() const override { return 0; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    mutable QMutex m_mutex;
    QByteArray m_buffer;
    qint64 m_readOffset = 0;
    bool m_finished = false;
    bool m_failed = false;
};

// Fetches a movie over http or https and streams it into the job's reply. Redirects are followed only to
// http and https, at most MAX_MOVIE_REDIRECTS of them; certificates are verified; a transfer that stalls
// for MOVIE_STALL_TIMEOUT_MS is abandoned. An HTTP error status or a failed transfer fails the job.
inline constexpr int MAX_MOVIE_REDIRECTS = 20;
inline constexpr int MOVIE_STALL_TIMEOUT_MS = 30000;
void streamWebMovie(QWebEngineUrlRequestJob* job, const QUrl& address, QNetworkAccessManager& network);

}  // namespace corvelle
