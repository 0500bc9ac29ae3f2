#pragma once

#include "app/PreviewEngine.h"

namespace corvelle {

// The preview engine of this library: web views in the preview's profile, playing movies through the
// preview's scheme (app/PreviewScheme.h). The preview module hands it to the program; test programs and
// benchmarks that link it get it from prepareWebEngine().
PreviewEngine* linkedPreviewEngine();

}  // namespace corvelle
