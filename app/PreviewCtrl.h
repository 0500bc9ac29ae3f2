#pragma once

#include <filesystem>
#include <functional>

#include <QByteArray>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QUrl>

class QWebEngineView;
class QWidget;

namespace corvelle {

class CDialog;
class PreviewView;
struct MovieSource;

// The preview of a page: a web view that takes the place of a placeholder control of the page, starts on
// one of the program's HTML pages and plays the movies it is pointed at (http and https addresses, local
// files) in the Flash player. A movie that cannot be played (unreachable, no Flash movie, too large) is
// replaced by a sentence that says why; a web movie is fetched whole, and checked, before it is played.
//
// The object is a member of its page; its window (the web view) is a child of the page and is destroyed
// with the page's window, while the object stays. Calls on an object without a window do nothing.
//
// The web view starts the web engine, which takes longer than all the rest of a window: it is loaded with
// the first web view (app/PreviewEngine.h). So a preview whose page lies in a window that has not shown its
// first frame yet makes its web view right after that frame: its area shows the page's background first,
// then what it was told to show meanwhile.
class CPreviewCtrl {
public:
    CPreviewCtrl();
    ~CPreviewCtrl();
    CPreviewCtrl(const CPreviewCtrl&) = delete;
    CPreviewCtrl& operator=(const CPreviewCtrl&) = delete;

    // Takes the place, size and id of the page's child with that id, which it destroys. False when the
    // page has no such child (nothing changes then) or the web view cannot be made (the placeholder is
    // gone all the same). The web view is made now, or right after the page's window first shows; a web
    // view that cannot be made then leaves the place empty.
    bool CreateOverPlaceholder(int placeholderId, CDialog* page);

    // Shows one of the program's HTML pages. False without a window or when there is no such page.
    bool LoadFromResource(unsigned resourceId);

    // Plays the movie at an http or https address, or in a local file given by its absolute path.
    // Anything else leaves the preview as it is. page: the address of the page a web movie was found on,
    // against whose folder the files the movie loads resolve first.
    void Navigate(const QString& address, const QString& page = {});
    // Plays the movie in a local file, the path taken byte for byte.
    void navigateToFile(const std::filesystem::path& file);

    // Plays a movie whose bytes the caller has (a browser cache kept it), as if it came from address.
    void playMovie(const QByteArray& movie, const QUrl& address);

    // Shows one plain sentence in place of a movie, such as why a movie cannot be shown.
    void showMessage(const QString& text);

    // The control in the placeholder's place, which holds the web view; null before CreateOverPlaceholder,
    // until the page's window has shown its first frame, and after the page's window is destroyed.
    QWidget* GetControl() const;
    // The web view in the control; null when the control is.
    QWebEngineView* GetWindow() const;

private:
    class FirstFrameWatch;

    bool createView(QWidget* client, const QRect& place, int id);
    // Shows content now, or once the web view is made.
    bool show(std::function<void(PreviewView&)> content);
    void play(const MovieSource& movie);

    QPointer<QWidget> m_control;
    PreviewView* m_view = nullptr;                     // the control, while there is one
    QPointer<FirstFrameWatch> m_waiting;               // until the web view is made
    std::function<void(PreviewView&)> m_firstContent;  // what it shows once it is
};

}  // namespace corvelle
