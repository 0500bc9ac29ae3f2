#pragma once

#include <optional>

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

namespace corvelle {

// The strip above the page area: on a horizontal gradient from black (left) to the button face colour
// (right), the caption of the page on show at the left and a fixed text embossed at the right.
//
// The gradient and the fixed text are drawn once, at the first paint, into a cached background; every
// paint copies it and draws the caption over it. Whatever changes later (the fixed text, the palette, the
// banner's size) leaves the background as it was. Colours come from the banner's palette: Button is the
// face colour, Light and Dark draw the fixed text's highlight and shadow.
class CCaptionBanner : public QWidget {
    Q_OBJECT

public:
    explicit CCaptionBanner(QWidget* parent = nullptr);

    // Stored for the background, which takes it when it is built.
    void SetFixedText(const QString& text);
    QString fixedText() const { return m_fixedText; }

    // The caption. A change repaints the whole banner.
    void SetWindowText(const QString& caption);
    QString GetWindowText() const { return m_caption; }

    // Set by the owner before the first paint. The face in fontName, fontHeight (the font's cell height in
    // pixels) and fontWeight are taken when the fonts are made, once; an empty fontName (the caption then
    // uses the parent's font) and textColour count at every paint.
    QString fontName;
    int fontHeight = 12;
    int fontWeight = 400;
    QColor textColour;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildBackground();

    std::optional<QFont> m_captionFont;
    std::optional<QFont> m_fixedFont;
    QPixmap m_background;
    QString m_fixedText;
    QString m_caption;
};

}  // namespace corvelle
