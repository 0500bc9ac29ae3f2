/*
 * Puts a web view where a placeholder control stood and hands it content, at once or later.
 * CreateOverPlaceholder either builds the view through createView or leaves a FirstFrameWatch in
 * m_waiting until the window has been exposed. Pages, movies and sentences all go through show,
 * which runs them on the view, keeps them in m_firstContent during the wait, or refuses them.
 * m_control and m_waiting turn null by themselves when the page's window destroys them; m_view
 * does not, so it is used only while m_control is set.
 */
#include "app/PreviewCtrl.h"

#include <QApplication>
#include <QFile>
#include <QWindow>

#include "app/PreviewEngine.h"
#include "controls/Dialog.h"
#include "platform/WebAddress.h"
#include "res/Resources.h"

namespace corvelle {
namespace {

// A window that has not been created has no handle yet, which counts as not shown.
bool shownOnScreen(const QWidget* widget) {
    const QWindow* window = widget->window()->windowHandle();
    return window != nullptr && window->isExposed();
}

}  // namespace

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
        // The handle is looked up at each event, as there may be none at construction. Expose also
        // arrives when a window becomes hidden, hence the second test.
        if (event->type() == QEvent::Expose && watched == m_widget->window()->windowHandle() &&
            shownOnScreen(m_widget)) {
            qApp->removeEventFilter(this);
            // The filter runs before the window handles the event; queueing puts the callback
            // after the painting.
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
    delete m_control;
}

bool CPreviewCtrl::CreateOverPlaceholder(int placeholderId, CDialog* page) {
    QWidget* placeholder = page != nullptr ? page->GetDlgItem(placeholderId) : nullptr;
    if (placeholder == nullptr) {
        return false;
    }
    const QRect place = placeholder->geometry();
    QWidget* client = placeholder->parentWidget();
    // Place and parent had to be read before this. A repeated call also drops the earlier view,
    // wait and held content.
    delete placeholder;
    delete m_waiting;
    delete m_control;
    m_firstContent = nullptr;
    if (shownOnScreen(client)) {
        return createView(client, place, placeholderId);
    }
    m_waiting = new FirstFrameWatch(client, [this, client, place, placeholderId] {
        // Deleted later because the watch is still running this very call.
        m_waiting->deleteLater();
        m_waiting = nullptr;
        createView(client, place, placeholderId);
    });
    return true;
}

bool CPreviewCtrl::createView(QWidget* client, const QRect& place, int id) {
    PreviewEngine* engine = previewEngine();
    PreviewView* view = engine != nullptr ? engine->createView(client, place, client->font()) : nullptr;
    if (view == nullptr) {
        m_firstContent = nullptr;
        return false;
    }
    m_view = view;
    m_control = view->widget();
    SetDlgCtrlID(m_control, id);
    // Held content is used once; when no view can be made it is dropped.
    if (m_firstContent) {
        std::exchange(m_firstContent, {})(*view);
    }
    return true;
}

bool CPreviewCtrl::show(std::function<void(PreviewView&)> content) {
    if (m_control != nullptr) {
        content(*m_view);
        return true;
    }
    if (m_waiting != nullptr) {
        // Only the latest request survives the wait: a page followed by a movie shows just the
        // movie.
        m_firstContent = std::move(content);
        return true;
    }
    return false;
}

bool CPreviewCtrl::LoadFromResource(unsigned resourceId) {
    if (htmlResourcePath(resourceId).isEmpty()) {
        return false;
    }
    return show([resourceId](PreviewView& view) { view.showResourcePage(resourceId); });
}

void CPreviewCtrl::Navigate(const QString& address, const QString& page) {
    if (address.startsWith(QLatin1Char('/'))) {
        navigateToFile(std::filesystem::path(QFile::encodeName(address).toStdString()));
        return;
    }
    // Text without a scheme, such as movie.swf, has no host and is ignored.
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
    show([text](PreviewView& view) { view.showMessage(text); });
}

void CPreviewCtrl::play(const MovieSource& movie) {
    // The movie is captured by value, since it may be shown long after the caller's copy is gone.
    show([movie](PreviewView& view) { view.play(movie); });
}

QWidget* CPreviewCtrl::GetControl() const {
    return m_control;
}

QWebEngineView* CPreviewCtrl::GetWindow() const {
    return m_control != nullptr ? m_view->webView() : nullptr;
}

}  // namespace corvelle
