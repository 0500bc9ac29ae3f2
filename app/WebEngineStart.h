#pragma once

namespace corvelle {

// Prepares the web engine of the preview; must run before the QApplication exists, once, in every program
// that shows a preview (tests included). It registers the preview's own URL scheme, keeps the engine from
// contacting anything on its own (background networking, component updates), and turns the engine's
// sandbox off when the process runs as root, where the sandbox cannot start.
void prepareWebEngine();

}  // namespace corvelle
