#include "app/PreviewCtrl.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "app/MovieFetch.h"
#include "app/PreviewScheme.h"
#include "controls/Dialog.h"
#include "platform/WebAddress.h"
#include "res/Resources.h"

namespace corvelle {
namespace {

Q_LOGGING_CATEGORY(previewLog, "corvelle.preview", QtWarningMsg)

// The preview goes where the program sends it and to web pages; a movie or a page cannot take it to a
// local file or any other scheme, nor open windows.
class PreviewPage : public QWebEnginePage {
public:
    PreviewPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        const QString scheme = url.scheme();
        return scheme == QLatin1String(PREVIEW_SCHEME) || isWebScheme(scheme.toStdString());
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

    // What the player and the pages write to their console is for whoever debugs them, not for the
    // terminal the program was started from.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                  const QString& source) override {
        qCDebug(previewLog, "%s:%d: %s", qUtf8Printable(source), line, qUtf8Printable(message));
    }
};

// The view keeps the token of the movie it plays, and gives it up, with the movie's bytes, when it shows
// anything else or goes away. A web movie is fetched whole before the player gets it, so that what cannot
// be played is told in plain words.
class PreviewView : public QWebEngineView {
public:
    PreviewView(QWebEngineProfile* profile, QWidget* parent) : QWebEngineView(parent) {
        setPage(new PreviewPage(profile, this));
    }

    ~PreviewView() override { forgetMovie(m_token); }

    void play(const MovieSource& movie) {
        if (!movie.webAddress.isEmpty() && movie.bytes.isEmpty()) {
            fetch(movie.webAddress);
            return;
        }
        QString token;
        const QUrl player = playMovie(movie, &token);
        if (!player.isEmpty()) {
            show(player, token);
        }
    }

    void showPage(const QUrl& page) { show(page, QString()); }

private:
    void fetch(const QUrl& address) {
        const QString where = address.toDisplayString();
        showPage(messagePageUrl(QStringLiteral("Loading %1 ...").arg(where)));
        m_fetch = new MovieFetch(address, this);
        connect(m_fetch, &MovieFetch::fetched, this, [this, address](const QByteArray& movie) {
            dropFetch();
            play(MovieSource{address, movie, QByteArray()});
        });
        connect(m_fetch, &MovieFetch::failed, this, [this, where](const MovieProblem& problem) {
            dropFetch();
            showPage(messagePageUrl(movieProblemText(where, problem)));
        });
    }

    // What the view showed before goes: its movie's token and bytes, and a movie still arriving.
    void show(const QUrl& page, const QString& token) {
        dropFetch();
        forgetMovie(m_token);
        m_token = token;
        load(page);
    }

    void dropFetch() {
        if (m_fetch != nullptr) {
            m_fetch->disconnect(this);
            m_fetch->deleteLater();
            m_fetch = nullptr;
        }
    }

    QString m_token;
    QPointer<MovieFetch> m_fetch;
};

}  // namespace

CPreviewCtrl::CPreviewCtrl() = default;

CPreviewCtrl::~CPreviewCtrl() {
    delete m_view;
}

bool CPreviewCtrl::CreateOverPlaceholder(int placeholderId, CDialog* page) {
    QWidget* placeholder = page != nullptr ? page->GetDlgItem(placeholderId) : nullptr;
    if (placeholder == nullptr) {
        return false;
    }
    const QRect place = placeholder->geometry();
    QWidget* client = placeholder->parentWidget();
    delete placeholder;
    QWebEngineProfile* profile = previewProfile();
    if (profile == nullptr) {
        qWarning("The preview needs prepareWebEngine() before the application starts");
        return false;
    }
    delete m_view;
    m_view = new PreviewView(profile, client);
    SetDlgCtrlID(m_view, placeholderId);
    m_view->setGeometry(place);
    m_view->show();
    return true;
}

bool CPreviewCtrl::LoadFromResource(unsigned resourceId) {
    if (m_view == nullptr || htmlResourcePath(resourceId).isEmpty()) {
        return false;
    }
    static_cast<PreviewView*>(m_view.data())->showPage(resourcePageUrl(resourceId));
    return true;
}

void CPreviewCtrl::Navigate(const QString& address) {
    if (address.startsWith(QLatin1Char('/'))) {
        navigateToFile(std::filesystem::path(QFile::encodeName(address).toStdString()));
        return;
    }
    const QUrl url(address);
    if (url.isValid() && !url.host().isEmpty() && isWebScheme(url.scheme().toStdString())) {
        play(MovieSource{url, QByteArray(), QByteArray()});
    }
}

void CPreviewCtrl::navigateToFile(const std::filesystem::path& file) {
    if (file.is_absolute()) {
        play(MovieSource{QUrl(), QByteArray(), QByteArray::fromStdString(file.native())});
    }
}

void CPreviewCtrl::playMovie(const QByteArray& movie, const QUrl& address) {
    play(MovieSource{address, movie, QByteArray()});
}

void CPreviewCtrl::showMessage(const QString& text) {
    if (m_view != nullptr) {
        static_cast<PreviewView*>(m_view.data())->showPage(messagePageUrl(text));
    }
}

void CPreviewCtrl::play(const MovieSource& movie) {
    if (m_view != nullptr) {
        static_cast<PreviewView*>(m_view.data())->play(movie);
    }
}

QWebEngineView* CPreviewCtrl::GetWindow() const {
    return m_view;
}

}  // namespace corvelle
