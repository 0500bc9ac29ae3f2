#include "app/WebPreview.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QRect>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "app/MovieFetch.h"
#include "app/PreviewScheme.h"
#include "app/WebEngineStart.h"
#include "platform/ProgramFolders.h"
#include "platform/WebAddress.h"
#include "res/ResourceIds.h"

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

// The view keeps the token of the movie it plays, and gives it up, with the movie's bytes, when it shows
// anything else or goes away. A web movie is fetched whole before the player gets it, so that what cannot
// be played is told in plain words.
class View : public QWebEngineView {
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

// A web view composes its window with OpenGL. The page's window is made without (so that it paints its
// first frame before the engine is loaded), and a window is made anew when a view joins it, vanishing from
// the screen meanwhile. So the view lies in a window of its own, which a window container embeds in the
// page's window: the page's window stays as it is.
class PreviewBox : public QWidget, public PreviewView {
public:
    PreviewBox(QWebEngineProfile* profile, QWidget* parent, const QRect& place) : QWidget(parent) {
        setGeometry(place);
        m_host = new QWidget(nullptr, Qt::FramelessWindowHint);
        // It is part of the page's window, not a window the program could end with.
        m_host->setAttribute(Qt::WA_QuitOnClose, false);
        // Nor does it inherit from the page: it takes the page's looks itself.
        m_host->setPalette(parent->palette());
        m_host->setFont(parent->font());
        m_host->resize(place.size());
        auto* hostLayout = new QVBoxLayout(m_host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        m_view = new View(profile, m_host);
        hostLayout->addWidget(m_view);
        // The view draws with OpenGL, into a widget it makes when its first page comes; a window made
        // before without OpenGL would then be made anew (and, being embedded, come back as a window of its
        // own). A hidden widget of that kind makes the window an OpenGL one from the start.
        {
            QQuickWidget standIn(m_host);
            standIn.hide();
            m_host->winId();
        }
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(QWidget::createWindowContainer(m_host->windowHandle(), this));
        new FirstPageCover(m_view, m_host, QRect(QPoint(), place.size()));
        show();
    }

    // The view's window goes before the container that embeds it, which would otherwise delete it under
    // its widget.
    ~PreviewBox() override { delete m_host; }

    QWidget* widget() override { return this; }
    QWebEngineView* webView() override { return m_view; }
    QWebEngineView* webView() const { return m_view; }
    void showResourcePage(unsigned id) override { m_view->showPage(resourcePageUrl(id)); }
    void showMessage(const QString& text) override { m_view->showPage(messagePageUrl(text)); }
    void play(const MovieSource& movie) override { m_view->play(movie); }

protected:
    // The container has embedded the view's window by now (it does when it is shown itself, and it is
    // shown before its parent is told); a view's window shown before would be a window of its own.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        m_host->show();
    }

private:
    QWidget* m_host;
    View* m_view;
};

class WebPreviewEngine : public PreviewEngine {
public:
    PreviewView* createView(QWidget* parent, const QRect& place, const QFont& font) override {
        startWebEngine();
        QWebEngineProfile* profile = previewProfile();
        if (profile == nullptr) {
            return nullptr;
        }
        setResourcePageFont(font);
        return new PreviewBox(profile, parent, place);
    }
};

}  // namespace

PreviewEngine* linkedPreviewEngine() {
    static WebPreviewEngine engine;
    return &engine;
}

QWebEngineView* webViewIn(const QWidget* control) {
    const auto* box = dynamic_cast<const PreviewBox*>(control);
    return box != nullptr ? box->webView() : nullptr;
}

}  // namespace corvelle
