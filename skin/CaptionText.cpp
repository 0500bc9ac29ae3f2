/*
 * Shortens a caption by trying cuts at its spaces, from the last one back, and leaves it to Qt to
 * elide between characters when no such cut fits.
 */
#include "skin/CaptionText.h"

#include <QFontMetrics>

namespace corvelle {

QString elideAtWordEnd(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    const QString ellipsis(QChar(0x2026));
    for (qsizetype space = text.lastIndexOf(QLatin1Char(' ')); space > 0;
         space = text.lastIndexOf(QLatin1Char(' '), space - 1)) {
        const QString cut = text.left(space).trimmed() + ellipsis;
        // A cut of blanks alone would show just the ellipsis.
        if (!cut.startsWith(ellipsis) && metrics.horizontalAdvance(cut) <= width) {
            return cut;
        }
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

}  // namespace corvelle
