// The preview module: the web engine's side of the preview, in a library the program loads once its window
// has painted its first frame (app/PreviewEngine.h).
#include "app/PreviewEngine.h"
#include "app/WebPreview.h"

extern "C" __attribute__((visibility("default"))) corvelle::PreviewEngine* corvelle_preview_engine() {
    return corvelle::linkedPreviewEngine();
}
