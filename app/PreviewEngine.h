#pragma once

#include <QString>

#include "app/MovieSource.h"

class QFont;
class QRect;
class QWebEngineView;
class QWidget;

namespace corvelle {

// One preview as the web engine makes it: a widget that holds a web view, a child of the page it lies in
// and destroyed with it (the view goes with it).
class PreviewView {
public:
    virtual ~PreviewView() = default;

    virtual QWidget* widget() = 0;
    virtual QWebEngineView* webView() = 0;

    // One of the program's HTML pages, by its resource id (res/ResourceIds.h).
    virtual void showResourcePage(unsigned id) = 0;
    // One plain sentence in place of a movie.
    virtual void showMessage(const QString& text) = 0;
    virtual void play(const MovieSource& movie) = 0;
};

// The web engine's side of the preview. The engine is a large library that starts a graphics context of its
// own; the program's window paints its first frame without it, and the engine is loaded from a library of
// its own (the preview module) when the first preview is made.
class PreviewEngine {
public:
    virtual ~PreviewEngine() = default;

    // A new preview at place in parent; the program's own pages show in font.
    virtual PreviewView* createView(QWidget* parent, const QRect& place, const QFont& font) = 0;
};

// The engine: the one a program that links it chose (usePreviewEngine), or else the preview module's,
// loaded on the first call. Null, said once on standard error, when the module cannot be loaded.
PreviewEngine* previewEngine();

// Makes engine the one previewEngine() returns: for programs that link the engine themselves.
void usePreviewEngine(PreviewEngine* engine);

// The name of the preview module's one entry point: PreviewEngine* (*)().
inline constexpr char PREVIEW_ENGINE_ENTRY[] = "corvelle_preview_engine";

}  // namespace corvelle
