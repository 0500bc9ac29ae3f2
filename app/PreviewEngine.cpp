#include "app/PreviewEngine.h"

#include <filesystem>

#include <QLibrary>
#include <QOpenGLContext>

#include "platform/ProgramFolders.h"

// Qt's setter of the context that every OpenGL context of the application shares its textures with. Qt
// makes that context while the application starts, but only when asked before it starts
// (Qt::AA_ShareOpenGLContexts); that would load the graphics driver in front of the first frame.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace corvelle {
namespace {

PreviewEngine* chosenEngine = nullptr;

// The web engine composes its pages in OpenGL contexts that share textures with the windows' own; it needs
// the shared context to exist before its library loads.
void makeSharedGraphicsContext() {
    if (QOpenGLContext::globalShareContext() != nullptr) {
        return;
    }
    auto* context = new QOpenGLContext;
    if (!context->create()) {
        qWarning("The preview has no OpenGL context to share: it may show nothing");
    }
    qt_gl_set_global_share_context(context);
}

PreviewEngine* loadModule() {
    const std::filesystem::path module =
        (programFolder() / CORVELLE_PREVIEW_MODULE_FROM_PROGRAM).lexically_normal();
    makeSharedGraphicsContext();
    // Never unloaded: the engine's threads and objects live until the program ends.
    QLibrary library(QString::fromStdString(module.string()));
    library.setLoadHints(QLibrary::PreventUnloadHint);
    using Entry = PreviewEngine* (*)();
    const auto entry = reinterpret_cast<Entry>(library.resolve(PREVIEW_ENGINE_ENTRY));
    if (entry == nullptr) {
        qWarning("The preview cannot start: %s", qUtf8Printable(library.errorString()));
        return nullptr;
    }
    return entry();
}

}  // namespace

PreviewEngine* previewEngine() {
    static bool tried = false;
    if (chosenEngine == nullptr && !tried) {
        tried = true;
        chosenEngine = loadModule();
    }
    return chosenEngine;
}

void usePreviewEngine(PreviewEngine* engine) {
    chosenEngine = engine;
}

}  // namespace corvelle
