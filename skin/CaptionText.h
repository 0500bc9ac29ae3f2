#pragma once

#include <QString>

class QFontMetrics;

namespace corvelle {

// The text as it fits in width pixels on one line: whole, or cut after its last word that still fits
// with an ellipsis; a first word too long for the width is cut inside it.
QString elideAtWordEnd(const QString& text, const QFontMetrics& metrics, int width);

}  // namespace corvelle
