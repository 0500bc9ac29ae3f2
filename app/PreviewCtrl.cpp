#include "app/PreviewCtrl.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>

#include "app/MovieFetch.h"
#include "app/PreviewScheme.h"
#include "controls/Dialog.h"
#include "platform/ProgramFolders.h"
#include "platform/WebAddress.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

namespace corvelle {
namespace {

Q_LOGGING_CATEGORY(previewLog, "corvelle.preview", QtWarningMsg)

// The preview goes where the program sends it and to web pages; a movie or a page cannot take it to a
// local file or any other scheme, nor open windows.
// The start page's link to the README, which an installation keeps beside the program's other documents.
const QUrl README_LINK(QStringLiteral("corvelle://res/readme"));

QUrl readmeUrl() {
    const std::filesystem::path readme = programFolder() / CORVELLE_README_FROM_PROGRAM;
    return QUrl::fromLocalFile(QString::fromStdString(readme.lexically_normal().string()));
}

class PreviewPage : public QWebEnginePage {
public:
    PreviewPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        const QString scheme = url.scheme();
        // A link of the start page leaves the preview to movies: it opens in the user's browser.
        if (type == NavigationTypeLinkClicked && isMainFrame &&
            this->url() == resourcePageUrl(IDR_HTML_START)) {
            if (url == README_LINK) {
                QDesktopServices::openUrl(readmeUrl());
            } else if (isWebScheme(scheme.toStdString())) {
                QDesktopServices::openUrl(url);
            }
            return false;
        }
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

// Until a new view has drawn its first page, a plain widget over it shows the window's background rather
// than the view's blank white. The view draws into a widget of its own (its focus proxy); two frames after
// the page is in, or a little later should the view draw no more, the cover goes.
class FirstPageCover : public QWidget {
public:
    FirstPageCover(QWebEngineView* view, QWidget* parent, const QRect& place) : QWidget(parent) {
        setAutoFillBackground(true);
        setGeometry(place);
        show();
        connect(view, &QObject::destroyed, this, &QObject::deleteLater);
        connect(view, &QWebEngineView::loadFinished, this, [this, view] {
            disconnect(view, &QWebEngineView::loadFinished, this, nullptr);
            QTimer::singleShot(LAST_WAIT_MS, this, &QObject::deleteLater);
            if (auto* drawing = qobject_cast<QQuickWidget*>(view->focusProxy())) {
                connect(drawing->quickWindow(), &QQuickWindow::afterRendering, this, [this] {
                    if (++m_frames == 2) {
                        deleteLater();
                    }
                });
            }
        });
    }

private:
    static constexpr int LAST_WAIT_MS = 300;
    int m_frames = 0;
};

bool shownOnScreen(const QWidget* widget) {
    const QWindow* window = widget->window()->windowHandle();
    return window != nullptr && window->isExposed();
}

}  // namespace

// The view keeps the token of the movie it plays, and gives it up, with the movie's bytes, when it shows
// anything else or goes away. A web movie is fetched whole before the player gets it, so that what cannot
// be played is told in plain words.
class CPreviewCtrl::View : public QWebEngineView {
public:
    View(QWebEngineProfile* profile, QWidget* parent) : QWebEngineView(parent) {
        setPage(new PreviewPage(profile, this));
    }

    ~View() override { forgetMovie(m_token); }

    void play(const MovieSource& movie) {
        if (!movie.webAddress.isEmpty() && movie.bytes.isEmpty()) {
            fetch(movie.webAddress, movie.page);
            return;
        }
        QString token;
        const QUrl player = corvelle::playMovie(movie, &token);
        if (!player.isEmpty()) {
            showUrl(player, token);
        }
    }

    void showPage(const QUrl& page) { showUrl(page, QString()); }

private:
    void fetch(const QUrl& address, const QUrl& page) {
        const QString where = address.toDisplayString();
        showPage(messagePageUrl(QStringLiteral("Loading %1 ...").arg(where)));
        m_fetch = new MovieFetch(address, this);
        connect(m_fetch, &MovieFetch::fetched, this, [this, address, page](const QByteArray& movie) {
            dropFetch();
            play(MovieSource{address, movie, QByteArray(), page});
        });
        connect(m_fetch, &MovieFetch::failed, this, [this, where](const MovieProblem& problem) {
            dropFetch();
            showPage(messagePageUrl(movieProblemText(where, problem)));
        });
    }

    // What the view showed before goes: its movie's token and bytes, and a movie still arriving.
    void showUrl(const QUrl& page, const QString& token) {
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

// Calls back once the window a widget lies in has put its first frame on the screen: right after the
// window's first exposure, whose handling paints the window and flushes it. It watches the application,
// since the window is made only when it is shown, and goes with the widget.
class CPreviewCtrl::FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget* widget, std::function<void()> shown)
        : QObject(widget), m_widget(widget), m_shown(std::move(shown)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched == m_widget->window()->windowHandle() &&
            shownOnScreen(m_widget)) {
            qApp->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this, [this] { std::exchange(m_shown, {})(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* m_widget;
    std::function<void()> m_shown;
};

CPreviewCtrl::CPreviewCtrl() = default;

CPreviewCtrl::~CPreviewCtrl() {
    delete m_waiting;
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
    if (!previewSchemeRegistered()) {
        qWarning("The preview needs prepareWebEngine() before the application starts");
        return false;
    }
    delete m_waiting;
    delete m_view;
    m_firstContent = nullptr;
    if (shownOnScreen(client)) {
        createView(client, place, placeholderId);
        return true;
    }
    // A web view composes its window on the graphics card, so such a window is made for it from the start:
    // a window made without, and given one later, would be made anew, vanishing from the screen meanwhile.
    // A hidden widget of that kind stands in for the view until it comes.
    auto* standIn = new QQuickWidget(client);
    standIn->setGeometry(place);
    standIn->hide();
    m_waiting = new FirstFrameWatch(client, [this, client, place, placeholderId, standIn] {
        m_waiting->deleteLater();
        m_waiting = nullptr;
        createView(client, place, placeholderId);
        delete standIn;
    });
    return true;
}

void CPreviewCtrl::createView(QWidget* client, const QRect& place, int id) {
    QWebEngineProfile* profile = previewProfile();
    if (profile == nullptr) {
        return;
    }
    // The program's own pages read in the window's font.
    setResourcePageFont(client->font());
    auto* view = new View(profile, client);
    m_view = view;
    SetDlgCtrlID(view, id);
    view->setGeometry(place);
    view->show();
    new FirstPageCover(view, client, place);
    if (m_firstContent) {
        std::exchange(m_firstContent, {})(*view);
    }
}

bool CPreviewCtrl::show(std::function<void(View&)> content) {
    if (m_view != nullptr) {
        content(*static_cast<View*>(m_view.data()));
        return true;
    }
    if (m_waiting != nullptr) {
        m_firstContent = std::move(content);
        return true;
    }
    return false;
}

bool CPreviewCtrl::LoadFromResource(unsigned resourceId) {
    if (htmlResourcePath(resourceId).isEmpty()) {
        return false;
    }
    return show([page = resourcePageUrl(resourceId)](View& view) { view.showPage(page); });
}

void CPreviewCtrl::Navigate(const QString& address, const QString& page) {
    if (address.startsWith(QLatin1Char('/'))) {
        navigateToFile(std::filesystem::path(QFile::encodeName(address).toStdString()));
        return;
    }
    const QUrl url(address);
    if (url.isValid() && !url.host().isEmpty() && isWebScheme(url.scheme().toStdString())) {
        play(MovieSource{url, QByteArray(), QByteArray(), QUrl(page)});
    }
}

void CPreviewCtrl::navigateToFile(const std::filesystem::path& file) {
    if (file.is_absolute()) {
        play(MovieSource{QUrl(), QByteArray(), QByteArray::fromStdString(file.native()), QUrl()});
    }
}

void CPreviewCtrl::playMovie(const QByteArray& movie, const QUrl& address) {
    play(MovieSource{address, movie, QByteArray(), QUrl()});
}

void CPreviewCtrl::showMessage(const QString& text) {
    show([page = messagePageUrl(text)](View& view) { view.showPage(page); });
}

void CPreviewCtrl::play(const MovieSource& movie) {
    show([movie](View& view) { view.play(movie); });
}

QWebEngineView* CPreviewCtrl::GetWindow() const {
    return m_view;
}

}  // namespace corvelle
