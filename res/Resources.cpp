/*
 * Maps resource numbers to paths in the built-in Qt resources and assembles the program's icon
 * from them. The lookups all go through existingResource, which registers the resources before its
 * first check, so callers need no set-up call.
 */
#include "res/Resources.h"

#include <QFile>

// The resources live in a static library; naming their initialiser keeps the linker from dropping them.
static void initialiseResources() {
    // Q_INIT_RESOURCE does not work inside a namespace, so this function must stay outside
    // corvelle.
    Q_INIT_RESOURCE(corvelle);
}

namespace corvelle {
namespace {

QString existingResource(const QString& path) {
    // A static local is initialised once, even when several threads arrive together.
    static const bool initialised = (initialiseResources(), true);
    (void)initialised;
    return QFile::exists(path) ? path : QString();
}

}  // namespace

QString bitmapResourcePath(unsigned id) {
    return existingResource(QStringLiteral(":/corvelle/bitmap/%1.bmp").arg(id));
}

QString htmlResourcePath(unsigned id) {
    return existingResource(QStringLiteral(":/corvelle/html/%1.htm").arg(id));
}

QString playerPageResourcePath() {
    return existingResource(QStringLiteral(":/corvelle/player/player.html"));
}

QIcon programIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path = existingResource(QStringLiteral(":/corvelle/icons/corvelle-%1.png").arg(size));
        // A missing size is skipped; with none present the icon is null.
        if (!path.isEmpty()) {
            icon.addFile(path, QSize(size, size));
        }
    }
    return icon;
}

}  // namespace corvelle
