#pragma once

#include "app/PreviewEngine.h"

class QWebEngineView;
class QWidget;

namespace corvelle {

// The preview engine of this library: web views in the preview's profile, playing movies through the
// preview's scheme (app/PreviewScheme.h). The preview module hands it to the program; test programs and
// benchmarks that link it get it from prepareWebEngine().
PreviewEngine* linkedPreviewEngine();

// The web view in a preview control of this engine (the page's child with the preview's id, see
// CPreviewCtrl); null for any other widget.
QWebEngineView* webViewIn(const QWidget* control);

}  // namespace corvelle
