/*
 * Checks the caption banner by its pixels: the gradient, the embossed fixed text at the right, the
 * caption at the left, and what a repaint keeps or replaces. Each test builds banners with
 * makeBanner, turns them into images with render, and compares those either with computed colours
 * or with the image of a second banner. The text tests use changedColumns to find where a banner
 * with text differs from a plain one, so they need no knowledge of the glyphs.
 */
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include <QImage>

#include "app/CaptionBanner.h"

namespace corvelle {
namespace {

constexpr int BANNER_HEIGHT = 24;
// Three colours that cannot be mistaken for each other in an image. The gradient only darkens
// FACE, so neither HIGHLIGHT nor SHADOW can come from the background.
const QColor FACE(212, 100, 40);
const QColor HIGHLIGHT(255, 255, 255);
const QColor SHADOW(0, 0, 160);

std::unique_ptr<CCaptionBanner> makeBanner(int width, const QString& fixedText = QString()) {
    auto banner = std::make_unique<CCaptionBanner>();
    QPalette palette = banner->palette();
    palette.setColor(QPalette::Button, FACE);
    palette.setColor(QPalette::Light, HIGHLIGHT);
    palette.setColor(QPalette::Dark, SHADOW);
    banner->setPalette(palette);
    banner->textColour = FACE;
    banner->fontName = QStringLiteral("Verdana");
    banner->fontHeight = 14;
    banner->fontWeight = 700;
    banner->SetFixedText(fixedText);
    banner->resize(width, BANNER_HEIGHT);
    return banner;
}

// In RGB32 every pixel reads as opaque, so it can be compared directly with qRgb and QColor::rgb
// values.
QImage render(CCaptionBanner& banner) {
    return banner.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct GradientPixel {
    int width;
    int column;
    QRgb colour;
};

// GoogleTest finds this overload by the argument's type and uses it to name the case in its
// messages.
void PrintTo(const GradientPixel& c, std::ostream* os) {
    *os << "column " << c.column << " of a banner " << c.width << " pixels wide";
}

class BannerGradient : public ::testing::TestWithParam<GradientPixel> {};

// Strips of width / 128 pixels (at least 1) from the right edge, each component c becoming
// c - (d * d * c) / (width * width) for the strip's distance d from the right edge; the rest is black.
TEST_P(BannerGradient, FollowsTheIntegerFormula) {
    const GradientPixel& expected = GetParam();
    auto banner = makeBanner(expected.width);
    const QImage image = render(*banner);
    // The top, middle and bottom rows must agree, as a strip has one colour over the full height.
    for (int y : {0, BANNER_HEIGHT / 2, BANNER_HEIGHT - 1}) {
        EXPECT_EQ(QColor(image.pixel(expected.column, y)), QColor(expected.colour))
            << "column " << expected.column << " of " << expected.width << ", row " << y;
        EXPECT_EQ(image.pixel(0, y), qRgb(0, 0, 0)) << "the leftmost column is black";
    }
}

// The distance d is measured to a strip's left edge. At width 1000 the strip over column 500
// starts at column 496, so d is 504 and 212 loses 254016 * 212 / 1000000 = 53, giving 159. The
// last whole strip has d = 994 and starts at column 6; there 212 loses 209 and becomes 3.
INSTANTIATE_TEST_SUITE_P(
    Strips, BannerGradient,
    ::testing::Values(
        // 256 pixels, strips of 2: the strip at column 128 is 128 from the edge, and 212 becomes 159.
        GradientPixel{256, 128, qRgb(159, 75, 30)}, GradientPixel{256, 129, qRgb(159, 75, 30)},
        GradientPixel{256, 255, qRgb(212, 100, 40)}, GradientPixel{256, 2, qRgb(4, 2, 1)},
        GradientPixel{256, 1, qRgb(0, 0, 0)},
        // Narrower than 256: one strip per column.
        GradientPixel{100, 50, qRgb(159, 75, 30)}, GradientPixel{100, 99, qRgb(212, 100, 40)},
        GradientPixel{100, 1, qRgb(5, 2, 1)}, GradientPixel{1, 0, qRgb(0, 0, 0)},
        // 1000 pixels, strips of 7 ending at column 6; columns 0 to 5 are black.
        GradientPixel{1000, 500, qRgb(159, 75, 30)}, GradientPixel{1000, 6, qRgb(3, 2, 1)},
        GradientPixel{1000, 5, qRgb(0, 0, 0)}));

// Columns of the image that differ from the reference.
std::vector<int> changedColumns(const QImage& image, const QImage& reference) {
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        // One differing pixel is enough, so a column is listed once. The list runs from left to
        // right, which lets callers take front() and back() as the edges of the text. Both images
        // must have the same size.
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != reference.pixel(x, y)) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

TEST(CaptionBanner, EmbossesTheFixedTextFivePixelsFromTheRight) {
    auto plain = makeBanner(256);
    auto withText = makeBanner(256, QStringLiteral("Corvelle"));
    const QImage image = render(*withText);
    const std::vector<int> columns = changedColumns(image, render(*plain));
    ASSERT_FALSE(columns.empty());
    EXPECT_GT(columns.front(), 128) << "the fixed text sits at the light end";
    EXPECT_LE(columns.back(), 256 - 5)
        << "its shadow ends 5 pixels from the right, its highlight one further";
    EXPECT_GE(columns.back(), 256 - 12) << "it is right-aligned";
    // The exact shadow and highlight colours must each turn up at least once; pixels blended at
    // the edges of the letters do not count.
    bool shadow = false;
    bool highlight = false;
    for (int x : columns) {
        for (int y = 0; y < BANNER_HEIGHT; ++y) {
            shadow = shadow || image.pixel(x, y) == SHADOW.rgb();
            highlight = highlight || image.pixel(x, y) == HIGHLIGHT.rgb();
        }
    }
    EXPECT_TRUE(shadow);
    EXPECT_TRUE(highlight);
}

TEST(CaptionBanner, DrawsTheCaptionFromFivePixelsInInTheTextColour) {
    auto plain = makeBanner(256);
    auto captioned = makeBanner(256);
    captioned->SetWindowText(QStringLiteral("Web flash"));
    const QImage image = render(*captioned);
    const std::vector<int> columns = changedColumns(image, render(*plain));
    ASSERT_FALSE(columns.empty());
    EXPECT_GE(columns.front(), 5);
    // The caption stays in the dark half. There the gradient is darker than FACE, so a pixel of
    // exactly that colour in these columns must belong to the text.
    EXPECT_LT(columns.back(), 128);
    int textPixels = 0;
    for (int x : columns) {
        for (int y = 0; y < BANNER_HEIGHT; ++y) {
            textPixels += image.pixel(x, y) == FACE.rgb() ? 1 : 0;
        }
    }
    EXPECT_GT(textPixels, 10);
}

struct CaptionChange {
    const char* before;
    const char* after;
};

void PrintTo(const CaptionChange& c, std::ostream* os) {
    *os << '"' << c.before << "\" to \"" << c.after << '"';
}

class CaptionChanges : public ::testing::TestWithParam<CaptionChange> {};

// After a change the banner looks exactly like a banner that only ever had the new caption: nothing of
// the old one is left.
TEST_P(CaptionChanges, RepaintTheWholeBanner) {
    auto changed = makeBanner(256, QStringLiteral("Corvelle"));
    changed->SetWindowText(QString::fromUtf8(GetParam().before));
    // The old caption has to be painted once, or there would be nothing that the second paint
    // could leave behind.
    render(*changed);
    changed->SetWindowText(QString::fromUtf8(GetParam().after));
    auto fresh = makeBanner(256, QStringLiteral("Corvelle"));
    fresh->SetWindowText(QString::fromUtf8(GetParam().after));
    EXPECT_EQ(render(*changed), render(*fresh));
    EXPECT_EQ(changed->GetWindowText(), QString::fromUtf8(GetParam().after));
}

// The cases shorten a caption, clear one, and set one where there was none.
INSTANTIATE_TEST_SUITE_P(Captions, CaptionChanges,
                         ::testing::Values(CaptionChange{"A much longer caption than the next",
                                                         "Local flash"},
                                           CaptionChange{"Web flash", ""}, CaptionChange{"", "Web flash"}));

// The palette, the fixed text and the width all change after the first paint, yet the first 256
// columns must come out as before. The wider banner is cropped to the old width for the
// comparison.
TEST(CaptionBanner, KeepsTheBackgroundOfItsFirstPaint) {
    auto banner = makeBanner(256, QStringLiteral("Corvelle"));
    const QImage first = render(*banner);

    QPalette palette = banner->palette();
    palette.setColor(QPalette::Button, QColor(10, 200, 10));
    palette.setColor(QPalette::Dark, QColor(200, 0, 0));
    banner->setPalette(palette);
    banner->SetFixedText(QStringLiteral("Something else"));
    banner->resize(300, BANNER_HEIGHT);
    const QImage later = render(*banner);

    EXPECT_EQ(later.copy(0, 0, 256, BANNER_HEIGHT), first);
}

}  // namespace
}  // namespace corvelle
