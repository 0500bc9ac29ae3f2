/*
 * Serves the preview's own URL scheme and builds the addresses the web view opens. playMovie
 * checks a movie, stores it in the handler under a random token with the rules for the files it
 * loads, and returns the player page's address with that token in its query. PreviewSchemeHandler
 * then answers requests for the movie and its files by the same token, until forgetMovie removes
 * it. Movies are looked up on the handler's thread; loaded files are read or fetched on a pool and
 * answered back there. registerPreviewScheme has to come first: without it previewProfile gives
 * null and playMovie an empty address.
 */
#include "app/PreviewScheme.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThreadPool>
#include <QUrlQuery>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "app/MovieFetch.h"
#include "movie/ServedFiles.h"
#include "platform/Internet.h"
#include "platform/InternetError.h"
#include "platform/ProgramFolders.h"
#include "platform/Text.h"
#include "platform/WebAddress.h"
#include "res/Resources.h"

namespace corvelle {
namespace {

// The host picks the kind of content and the path the item: host res with /12 is HTML page 12,
// host player with / is the player page, and the three prefixes below lie under the player host.
const QString RESOURCE_HOST = QStringLiteral("res");
const QString PLAYER_HOST = QStringLiteral("player");
const QString PLAYER_FILES_PATH = QStringLiteral("/ruffle/");
const QString MOVIE_PATH = QStringLiteral("/movie/");
const QString LOADED_PATH = QStringLiteral("/load/");
const QByteArray MOVIE_TYPE = QByteArrayLiteral("application/x-shockwave-flash");

// Four random 32-bit words, each padded to eight hex digits (0x2a gives 0000002a), make a token of
// 32 characters.
QString newToken() {
    QString token;
    for (int word = 0; word < 4; ++word) {
        token += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    }
    return token;
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void replyWith(QWebEngineUrlRequestJob* job, const QByteArray& type, const QByteArray& bytes) {
    // The engine reads the buffer after this function has returned, so the job owns it and frees
    // it.
    auto* buffer = new QBuffer(job);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    job->reply(type, buffer);
}

// Browsers compile WebAssembly while it streams in only under its own type, and refuse module
// scripts that do not have a JavaScript type.
QByteArray typeOfPlayerFile(const QString& name) {
    if (name.endsWith(QLatin1String(".wasm"))) {
        return QByteArrayLiteral("application/wasm");
    }
    if (name.endsWith(QLatin1String(".js"))) {
        return QByteArrayLiteral("text/javascript");
    }
    return QByteArrayLiteral("text/plain");
}

// Opens a regular file for reading and returns its descriptor; -1 for anything else (a folder, a device or
// a pipe would stall the engine's reading thread), with the reason in problem.
int openRegularFileDescriptor(const QByteArray& path, QString* problem) {
    // Without O_NONBLOCK, opening a pipe would wait here for a writer, before its kind could be
    // tested. O_NOCTTY keeps a terminal from becoming the program's controlling one.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *problem = qt_error_string(errno);
        return -1;
    }
    struct stat status {};
    // Asking the descriptor and not the path makes the answer hold for the very file that was
    // opened.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        *problem = QStringLiteral("not a regular file");
        ::close(fd);
        return -1;
    }
    return fd;
}

// The result belongs to parent, here the job that reads it. The reason for a failure is dropped;
// callers see only null.
QFile* openRegularFile(const QByteArray& path, QObject* parent) {
    QString problem;
    const int fd = openRegularFileDescriptor(path, &problem);
    if (fd < 0) {
        return nullptr;
    }
    auto* file = new QFile(parent);
    // On success the QFile takes over the descriptor and closes it; until then closing it is this
    // function's task.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        delete file;
        return nullptr;
    }
    return file;
}

// What the player gets for a file its movie loads: the bytes and their type, or nothing (not found).
struct LoadedFile {
    // Kept apart from bytes because an empty file is found too. The readers set it last, so a
    // partial result does not count as found.
    bool found = false;
    QByteArray type;
    QByteArray bytes;
};

// Decided by the extension alone, in all lower or all upper case: a.swf and a.SWF are movies,
// a.Swf is application/octet-stream.
QByteArray typeOfLoadedFile(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    if (extension == ".swf" || extension == ".SWF") {
        return MOVIE_TYPE;
    }
    if (extension == ".xml" || extension == ".XML") {
        return QByteArrayLiteral("text/xml");
    }
    if (extension == ".txt" || extension == ".TXT") {
        return QByteArrayLiteral("text/plain");
    }
    return QByteArrayLiteral("application/octet-stream");
}

// Reads a regular file whole, up to the preview's cap; nothing for a file beyond it.
LoadedFile readLoadedFile(const std::filesystem::path& path) {
    LoadedFile loaded;
    QString problem;
    const int fd = openRegularFileDescriptor(QByteArray::fromStdString(path.native()), &problem);
    if (fd < 0) {
        return loaded;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return loaded;
    }
    // A descriptor opened without blocking reads a regular file as any other.
    if (file.size() > PREVIEW_MOVIE_LIMIT) {
        return loaded;
    }
    loaded.bytes = file.read(file.size());
    // An error part way returns a fresh result, so the bytes read so far are not served as the
    // whole file.
    if (file.error() != QFileDevice::NoError) {
        return LoadedFile{};
    }
    loaded.found = true;
    loaded.type = typeOfLoadedFile(path);
    return loaded;
}

// Fetches a file from the web by the transfer rules, up to the preview's cap; nothing for an error status,
// a failed transfer or a file beyond the cap.
LoadedFile fetchLoadedFile(const std::string& url, const std::atomic<bool>* cancel) {
    // cancel is read while the transfer runs, so the flag must outlive this call; the pool task
    // holds a share of it for that.
    LoadedFile loaded;
    try {
        InternetSession session(InternetLimits{}, cancel);
        const std::unique_ptr<RemoteFile> file = session.OpenURL(ansiToWide(url));
        if (!file || file->statusCode() >= 400) {
            return loaded;
        }
        // An announced length beyond the cap ends the fetch before any of the body is read. The
        // length may be missing, so the loop below counts as well.
        if (const std::optional<uint64_t> length = file->contentLength();
            length && *length > static_cast<uint64_t>(PREVIEW_MOVIE_LIMIT)) {
            return loaded;
        }
        char buffer[64 * 1024];
        for (size_t count; (count = file->Read(buffer, sizeof buffer)) > 0;) {
            loaded.bytes.append(buffer, static_cast<qsizetype>(count));
            // Checked after each append, so at most one buffer of 64 KB is held beyond the cap.
            if (loaded.bytes.size() > PREVIEW_MOVIE_LIMIT) {
                return LoadedFile{};
            }
        }
        loaded.found = true;
        loaded.type = QByteArray::fromStdString(file->contentType());
        if (loaded.type.isEmpty()) {
            loaded.type = QByteArrayLiteral("application/octet-stream");
        }
    } catch (const InternetError&) {
        return LoadedFile{};
    }
    return loaded;
}

// A movie the scheme plays, and the rules for the files it loads.
struct PlayedMovie {
    MovieSource source;
    std::shared_ptr<const ServedFiles> files;
};

// One font shared by setResourcePageFont and the handler, created on first use.
QFont& pageFont() {
    static QFont font{QString()};
    return font;
}

// Sends each request to the method for its host and path. m_movies is used only on the handler's
// own thread; a pool task gets copies of what it needs and passes its result back through a queued
// call.
class PreviewSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    explicit PreviewSchemeHandler(QObject* parent)
        : QWebEngineUrlSchemeHandler(parent),
          m_playerFolder(QString::fromStdString((dataFolder() / "player").string())) {
        // Listed once: a file added to the folder later is not served by this handler.
        m_playerFiles = m_playerFolder.entryList(QDir::Files);
        // Loaded files arrive off the window thread, a few at a time; a stalled one holds its thread only
        // until the transfer's stall time.
        m_loads.setMaxThreadCount(LOADS_AT_ONCE);
    }

    ~PreviewSchemeHandler() override {
        // Transfers under way end within a second.
        *m_closing = true;
        // The flags stop transfers that are running. One whose job and task are both gone has
        // expired, and lock gives null for it.
        for (const std::weak_ptr<std::atomic<bool>>& running : m_cancels) {
            if (const auto cancel = running.lock()) {
                *cancel = true;
            }
        }
        // Loads still queued are discarded, then the running ones are waited for, since their
        // tasks use this object. Without the wait they could outlive it.
        m_loads.clear();
        m_loads.waitForDone();
    }

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        if (job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
        } else if (url.host() == RESOURCE_HOST) {
            serveResource(job, url.path());
        } else if (url.host() == PLAYER_HOST) {
            servePlayer(job, url.path());
        } else {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        }
    }

    // The entry, with all the bytes of a web movie, stays until remove is called with the returned
    // token.
    QString add(const MovieSource& movie, std::shared_ptr<const ServedFiles> files) {
        const QString token = newToken();
        m_movies.insert(token, PlayedMovie{movie, std::move(files)});
        return token;
    }

    // Later requests for the token are not found; loads already started go on, as they hold their
    // own copy of the location.
    void remove(const QString& token) { m_movies.remove(token); }

private:
    void serveResource(QWebEngineUrlRequestJob* job, const QString& path) {
        // Nine digits at most keep the number within toUInt's range: 999999999 fits in 32 bits.
        // /12 gives 12, while /12a does not match.
        static const QRegularExpression number(QStringLiteral("^/([0-9]{1,9})$"));
        const QRegularExpressionMatch match = number.match(path);
        const QString resource = match.hasMatch() ? htmlResourcePath(match.captured(1).toUInt()) : QString();
        if (resource.isEmpty()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        replyWith(job, QByteArrayLiteral("text/html"), withPageFont(readAll(resource)));
    }

    // The page (UTF-16 with its byte order mark, as the resources are) in UTF-8, in the window's font and
    // with the tight margins of a window's text, so that it fits the preview.
    QByteArray withPageFont(const QByteArray& page) const {
        // With no family to name, the page goes out byte for byte, still in UTF-16.
        if (pageFont().family().isEmpty()) {
            return page;
        }
        QStringDecoder decode(QStringDecoder::Utf16, QStringDecoder::Flag::ConvertInitialBom);
        QString html = decode(page);
        // A font sized in pixels reports a point size of -1, so its pixel size is written instead.
        const QString size = pageFont().pointSizeF() > 0 ? QStringLiteral("%1pt").arg(pageFont().pointSizeF())
                                                         : QStringLiteral("%1px").arg(pageFont().pixelSize());
        QString family = pageFont().family();
        // The family goes into a quoted CSS string inside a style element: a quote would end the
        // string, a backslash start an escape, and < could begin a closing tag.
        family.remove(QLatin1Char('"')).remove(QLatin1Char('\\')).remove(QLatin1Char('<'));
        const QString style = QStringLiteral(
                                  "<meta charset=\"utf-8\"><style>body { font-family: \"%1\", sans-serif; "
                                  "font-size: %2; margin: 6px; } p { margin: 0 0 0.6em 0; }</style>")
                                  .arg(family, size);
        // The style goes right behind the six characters of the tag: with it at position 6, at 12.
        // A page without a plain head tag gets the style at its very start.
        const qsizetype head = html.indexOf(QLatin1String("<head>"), 0, Qt::CaseInsensitive);
        html.insert(head < 0 ? 0 : head + 6, style);
        return html.toUtf8();
    }

    void servePlayer(QWebEngineUrlRequestJob* job, const QString& path) {
        // Answered before the origin test below, because an address the program opens itself comes
        // from no page and has an empty initiator.
        if (path == QLatin1String("/")) {
            replyWith(job, QByteArrayLiteral("text/html"), readAll(playerPageResourcePath()));
            return;
        }
        // The player's files and the movie go to the player page alone.
        const QUrl origin = job->initiator();
        if (origin.scheme() != QLatin1String(PREVIEW_SCHEME) || origin.host() != PLAYER_HOST) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
        } else if (path.startsWith(PLAYER_FILES_PATH)) {
            servePlayerFile(job, path.mid(PLAYER_FILES_PATH.size()));
        } else if (path.startsWith(MOVIE_PATH)) {
            serveMovie(job, path.mid(MOVIE_PATH.size()));
        } else if (path.startsWith(LOADED_PATH)) {
            serveLoadedFile(job, path.mid(LOADED_PATH.size()));
        } else {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        }
    }

    // Only the files found in the player's folder, by their plain names.
    void servePlayerFile(QWebEngineUrlRequestJob* job, const QString& name) {
        // The name must equal a listed one, so a path with a folder in it, such as ../x or sub/x,
        // is not found.
        if (!m_playerFiles.contains(name)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* file = new QFile(m_playerFolder.filePath(name), job);
        if (!file->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(typeOfPlayerFile(name), file);
    }

    void serveMovie(QWebEngineUrlRequestJob* job, const QString& token) {
        const auto played = m_movies.constFind(token);
        if (played == m_movies.cend()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        const MovieSource* movie = &played->source;
        // A web address marks a movie whose bytes are in memory. A local movie is opened anew for
        // each request, so one deleted since playMovie checked it is not found.
        if (!movie->webAddress.isEmpty()) {
            replyWith(job, MOVIE_TYPE, movie->bytes);
        } else if (QFile* file = openRegularFile(movie->filePath, job)) {
            job->reply(MOVIE_TYPE, file);
        } else {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        }
    }

    // A file the movie under token asks for, at the address in the query's "url", served by the movie's
    // rules: read or fetched on a thread of the pool, the job answered back on this thread, if it is
    // still there. A file that cannot be had is not found.
    void serveLoadedFile(QWebEngineUrlRequestJob* job, const QString& token) {
        const auto played = m_movies.constFind(token);
        // The value is decoded fully: url=a%20b.swf asks for "a b.swf".
        const QString url =
            QUrlQuery(job->requestUrl()).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
        if (played == m_movies.cend() || url.isEmpty()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The movie's rules turn the address into a web address, a path or nowhere. This happens
        // here, before the task starts, so the task does not touch m_movies.
        const ServedFile where = played->files->locate(url.toStdString());
        if (where.from == ServedFile::From::Nowhere) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // One flag for each load, set when the engine drops the job. It is shared because either
        // the job or the task can end first.
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        connect(job, &QObject::destroyed, this, [cancel] { *cancel = true; });
        // Flags of finished loads are cleared out at each new one, so the list does not grow with
        // the number of files served.
        std::erase_if(m_cancels,
                      [](const std::weak_ptr<std::atomic<bool>>& running) { return running.expired(); });
        m_cancels.push_back(cancel);
        // Turns null when the job is destroyed. The pool thread only carries it; it is tested and
        // used in the queued call, on the job's own thread.
        QPointer<QWebEngineUrlRequestJob> waiting(job);
        std::shared_ptr<std::atomic<bool>> closing = m_closing;
        m_loads.start([this, where, cancel, closing, waiting] {
            // The job may have gone while the task waited for a free thread; then nothing is read.
            if (*cancel || *closing) {
                return;
            }
            auto loaded = std::make_shared<LoadedFile>(where.from == ServedFile::From::Web
                                                           ? fetchLoadedFile(where.url, cancel.get())
                                                           : readLoadedFile(where.path));
            // A second chance for a file the first place does not have, when the rules name
            // another address. A cancelled load skips it, since nobody waits for the answer.
            if (!loaded->found && !where.fallbackUrl.empty() && !*cancel) {
                *loaded = fetchLoadedFile(where.fallbackUrl, cancel.get());
            }
            if (*closing) {
                return;
            }
            // Jobs may be answered only on the handler's thread, so the result is queued to it.
            QMetaObject::invokeMethod(
                this,
                [waiting, loaded] {
                    // The job can still vanish between the end of the load and this call.
                    if (waiting == nullptr) {
                        return;
                    }
                    if (loaded->found) {
                        replyWith(waiting, loaded->type, loaded->bytes);
                    } else {
                        waiting->fail(QWebEngineUrlRequestJob::UrlNotFound);
                    }
                },
                Qt::QueuedConnection);
        });
    }

    // Further loads wait in the pool's queue until one of the six ends.
    static constexpr int LOADS_AT_ONCE = 6;

    QDir m_playerFolder;
    QStringList m_playerFiles;
    QHash<QString, PlayedMovie> m_movies;
    QThreadPool m_loads;
    std::shared_ptr<std::atomic<bool>> m_closing = std::make_shared<std::atomic<bool>>(false);
    // Weak, so that the list does not keep a flag alive and an expired entry shows that its load
    // is over.
    std::vector<std::weak_ptr<std::atomic<bool>>> m_cancels;  // of the loads under way
};

// Turns null when the profile destroys the handler, so forgetMovie can be called after that.
QPointer<PreviewSchemeHandler> schemeHandler;

// Applies to the default profile, and so to every view that uses it.
void configure(QWebEngineProfile& profile) {
    QWebEngineSettings& settings = *profile.settings();
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings.setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings.setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings.setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings.setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings.setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    settings.setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings.setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    // Lets sound and video start without a click in the page.
    settings.setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    // Cache and cookies stay in memory and are gone when the program ends.
    profile.setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile.setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // The preview saves nothing: downloads a page or a movie asks for are refused.
    QObject::connect(&profile, &QWebEngineProfile::downloadRequested,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
}

}  // namespace

// Must run at startup, before any web engine object exists: Qt ignores schemes registered later.
void registerPreviewScheme() {
    if (previewSchemeRegistered()) {
        return;
    }
    QWebEngineUrlScheme scheme(PREVIEW_SCHEME);
    // Host syntax gives the addresses a host part, by which requestStarted and the origin test
    // tell them apart.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    QWebEngineUrlScheme::registerScheme(scheme);
}

bool previewSchemeRegistered() {
    // For an unknown scheme Qt returns an object without a name.
    return !QWebEngineUrlScheme::schemeByName(PREVIEW_SCHEME).name().isEmpty();
}

QWebEngineProfile* previewProfile() {
    if (schemeHandler == nullptr && !previewSchemeRegistered()) {
        return nullptr;
    }
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    // Done on the first call only; later calls find the handler in place. The profile does not own
    // an installed handler by itself, so it is made the handler's parent.
    if (schemeHandler == nullptr) {
        configure(*profile);
        schemeHandler = new PreviewSchemeHandler(profile);
        profile->installUrlSchemeHandler(PREVIEW_SCHEME, schemeHandler);
    }
    return profile;
}

// Takes effect for pages served from now on; one already on show keeps its font.
void setResourcePageFont(const QFont& font) {
    pageFont() = font;
}

QUrl resourcePageUrl(unsigned id) {
    // The first arg fills %1 and %2 together and leaves %3 for the number.
    return QUrl(QStringLiteral("%1://%2/%3").arg(QLatin1String(PREVIEW_SCHEME), RESOURCE_HOST).arg(id));
}

QUrl messagePageUrl(const QString& text) {
    QUrl page(QStringLiteral("%1://%2/").arg(QLatin1String(PREVIEW_SCHEME), PLAYER_HOST));
    QUrlQuery query;
    // Encoded beforehand so that the text cannot split the query: "a & b" becomes a%20%26%20b.
    query.addQueryItem(QStringLiteral("message"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
    page.setQuery(query);
    return page;
}

QUrl playMovie(const MovieSource& movie, QString* token) {
    // Cleared first, so that an empty token tells the caller no movie was stored and there is
    // nothing to forget: the address is then a message page or empty.
    token->clear();
    // Besides testing the scheme, this call creates the handler that stores the movie below.
    if (previewProfile() == nullptr) {
        return QUrl();
    }
    QString base;
    std::shared_ptr<const ServedFiles> files;
    if (!movie.webAddress.isEmpty()) {
        // The bytes must be complete by now: the check gets the first eight and the full size.
        if (const MovieProblem check = checkMovie(movie.bytes.left(8), movie.bytes.size());
            check.isProblem()) {
            return messagePageUrl(movieProblemText(movie.webAddress.toDisplayString(), check));
        }
        // A movie found on a web page resolves its files against that page's folder, any other
        // against its own. Dropping query, fragment and file name turns /games/play.html?id=3 into
        // /games/.
        const bool fromPage = movie.page.isValid() && isWebScheme(movie.page.scheme().toStdString());
        const QUrl folder = (fromPage ? movie.page : movie.webAddress)
                                .adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveFilename);
        base = folder.toString(QUrl::FullyEncoded);
        files = std::make_shared<const ServedFiles>(ServedFiles::forWebMovie(
            base.toStdString(), movie.webAddress.toString(QUrl::FullyEncoded).toStdString()));
    } else {
        // A file that is gone, unreadable, no movie or too large gets a plain sentence rather than the
        // player's guesses.
        const QString where = QFile::decodeName(movie.filePath);
        QString problem;
        const int fd = openRegularFileDescriptor(movie.filePath, &problem);
        if (fd < 0) {
            return messagePageUrl(
                movieProblemText(where, MovieProblem{MovieProblem::Kind::Unreachable, problem, 0}));
        }
        struct stat status {};
        char head[8];
        // Size and first bytes come from one descriptor and so describe the same file. A file of
        // five bytes gives a head of five; -1 means that either call failed.
        const ssize_t count = ::fstat(fd, &status) == 0 ? ::read(fd, head, sizeof head) : -1;
        ::close(fd);
        const MovieProblem check =
            count < 0 ? MovieProblem{MovieProblem::Kind::Unreachable, qt_error_string(errno), 0}
                      : checkMovie(QByteArray(head, static_cast<qsizetype>(count)), status.st_size);
        if (check.isProblem()) {
            return messagePageUrl(movieProblemText(where, check));
        }
        files = std::make_shared<const ServedFiles>(
            ServedFiles::forDiskMovie(std::filesystem::path(movie.filePath.toStdString())));
        // Has to be read here, as files is moved into the handler's table next.
        base = QString::fromStdString(files->base());
    }
    *token = schemeHandler->add(movie, std::move(files));
    QUrl player(QStringLiteral("%1://%2/").arg(QLatin1String(PREVIEW_SCHEME), PLAYER_HOST));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("movie"), *token);
    // A web base is percent-encoded already and is encoded again: its %20 goes out as %2520, and
    // decoding the query value once gives %20 back.
    query.addQueryItem(QStringLiteral("base"), QString::fromLatin1(QUrl::toPercentEncoding(base)));
    player.setQuery(query);
    return player;
}

void forgetMovie(const QString& token) {
    // An empty or unknown token removes nothing.
    if (schemeHandler != nullptr) {
        schemeHandler->remove(token);
    }
}

}  // namespace corvelle
