#include "app/CaptionBanner.h"

#include <algorithm>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

namespace corvelle {
namespace {

constexpr int TEXT_MARGIN = 5;
constexpr int FIXED_FONT_HEIGHT = 18;
constexpr int FIXED_FONT_WEIGHT = 700;

// A font whose cell (ascent plus descent) is cellHeight pixels high, from the named face or, when that is
// not installed, from the application's font.
QFont bannerFont(const QString& name, int cellHeight, int weight) {
    QFont font = QApplication::font();
    if (!name.isEmpty() && QFontDatabase::hasFamily(name)) {
        font.setFamily(name);
    }
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    font.setPixelSize(std::max(1, cellHeight));
    const qreal cell = QFontMetricsF(font).height();
    if (cell > cellHeight) {
        font.setPixelSize(std::max(1, qRound(cellHeight * cellHeight / cell)));
    }
    return font;
}

}  // namespace

CCaptionBanner::CCaptionBanner(QWidget* parent)
    : QWidget(parent), textColour(palette().color(QPalette::Button)) {}

void CCaptionBanner::SetFixedText(const QString& text) {
    m_fixedText = text;
}

void CCaptionBanner::SetWindowText(const QString& caption) {
    m_caption = caption;
    update();
}

void CCaptionBanner::paintEvent(QPaintEvent*) {
    if (m_background.isNull()) {
        buildBackground();
    }
    QPainter painter(this);
    if (!m_background.isNull()) {
        painter.drawPixmap(0, 0, m_background, 0, 0, width(), height());
    }
    if (fontName.isEmpty()) {
        painter.setFont(parentWidget() != nullptr ? parentWidget()->font() : font());
    } else {
        if (!m_captionFont) {
            m_captionFont = bannerFont(fontName, fontHeight, fontWeight);
        }
        painter.setFont(*m_captionFont);
    }
    painter.setPen(textColour);
    painter.drawText(rect().adjusted(TEXT_MARGIN, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_caption);
}

void CCaptionBanner::buildBackground() {
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0) {
        return;
    }
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);

    // From the right edge leftwards in strips of w / 128 pixels (at least 1), each darker than the face
    // colour by the square of its distance from the right edge; what is left at the left edge is black.
    const QColor face = palette().color(QPalette::Button);
    const long long area = static_cast<long long>(w) * w;
    const auto darken = [area](int component, long long d) {
        return static_cast<int>(component - (d * d * component) / area);
    };
    const int step = std::max(1, w / 128);
    int x = w;
    long long d = 0;
    while (x > step) {
        d += step;
        x -= step;
        painter.fillRect(x, 0, step, h,
                         QColor(darken(face.red(), d), darken(face.green(), d), darken(face.blue(), d)));
    }
    painter.fillRect(0, 0, x, h, Qt::black);

    if (!m_fixedFont) {
        m_fixedFont = bannerFont(fontName, FIXED_FONT_HEIGHT, FIXED_FONT_WEIGHT);
    }
    painter.setFont(*m_fixedFont);
    const QRect textRect(0, 0, w - TEXT_MARGIN, h);
    const int flags = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setPen(palette().color(QPalette::Light));
    painter.drawText(textRect.translated(1, 1), flags, m_fixedText);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(textRect, flags, m_fixedText);
    painter.end();
    m_background = QPixmap::fromImage(image);
}

}  // namespace corvelle
