#pragma once

namespace corvelle {

// Readies the web engine before it starts (before the first web profile or view is made), once: it
// registers the preview's own URL scheme, keeps the engine from contacting anything on its own (background
// networking, component updates), and turns the engine's sandbox off when the process runs as root, where
// the sandbox cannot start. The preview engine calls it when it makes its first view.
void startWebEngine();

// For programs that link the preview engine (tests, benchmarks): readies the engine as startWebEngine does
// and asks for the application's shared OpenGL context, before the QApplication exists, and makes the
// linked engine the one the previews use.
void prepareWebEngine();

}  // namespace corvelle
