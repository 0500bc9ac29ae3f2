#include "skin/Colour.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>

namespace corvelle {
namespace {

QPalette::ColorRole roleOf(int index) {
    switch (index) {
        case COLOR_CAPTIONTEXT:
            return QPalette::WindowText;
        case COLOR_BTNFACE:
            return QPalette::Button;
        default:
            return QPalette::ButtonText;
    }
}

}  // namespace

ColourRef GetSysColor(int index) {
    if (index != COLOR_CAPTIONTEXT && index != COLOR_BTNFACE && index != COLOR_BTNTEXT) {
        return makeColourRef(0, 0, 0);
    }
    // The palette belongs to a QGuiApplication; a bare QCoreApplication (or none, as in a fuzzer) has none.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return index == COLOR_BTNFACE ? makeColourRef(240, 240, 240) : makeColourRef(0, 0, 0);
    }
    const QColor colour = QGuiApplication::palette().color(QPalette::Active, roleOf(index));
    return makeColourRef(colour.red(), colour.green(), colour.blue());
}

}  // namespace corvelle
