#include "app/WebEngineStart.h"

#include <utility>

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>

#include "app/PreviewEngine.h"
#include "app/PreviewScheme.h"
#include "app/WebPreview.h"

namespace corvelle {
namespace {

// The engine fetches nothing by itself: no update checks, no pings, no reports. Nor does it fill the
// terminal with its own notes (a missing GPU, say), which tell a user nothing they can act on.
constexpr const char* QUIET_ENGINE_FLAGS[] = {
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-domain-reliability",
    "--no-pings",
    "--log-level=3",
};

}  // namespace

void startWebEngine() {
    static bool started = false;
    if (std::exchange(started, true)) {
        return;
    }
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const char* flag : QUIET_ENGINE_FLAGS) {
        if (!flags.split(' ').contains(flag)) {
            flags += (flags.isEmpty() ? "" : " ") + QByteArray(flag);
        }
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    // The engine's report of its graphics set-up, printed at every start; QT_LOGGING_RULES can bring it back.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    registerPreviewScheme();
}

void prepareWebEngine() {
    startWebEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    usePreviewEngine(linkedPreviewEngine());
}

}  // namespace corvelle
