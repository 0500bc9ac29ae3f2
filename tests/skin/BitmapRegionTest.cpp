/*
 * Feeds small images to CreateRegionFromBitmap and checks the two forms of its result against each
 * other: the list of rectangles, one for each run of pixels that are not the key colour, and the
 * region built for hit tests. Tables give images as rows of letters with the rectangles expected,
 * while loops build larger images whose count can be worked out. Further tests cover how the key
 * is packed, other pixel formats, calls made one after another and runs placed around the 16-pixel
 * step.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>

#include "skin/BitmapRegion.h"
#include "tests/skin/SkinFiles.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::PrintTo;

using test::imageFromRows;

// The region holds exactly the pixels that are not the key.
void expectRegionCoversOpaquePixels(const QImage& image, const BitmapRegion& made) {
    // Both forms must hold the same number of rectangles; the loop below then checks the area they
    // cover.
    EXPECT_EQ(made.region.rectCount(), made.rects().count());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The top byte is masked off since only the colour counts. Magenta is fixed here, so
            // this helper fits only regions made with that key.
            const bool opaque = (image.pixel(x, y) & 0xFFFFFFu) != 0xFF00FFu;
            EXPECT_EQ(made.region.contains(QPoint(x, y)), opaque) << "pixel " << x << ", " << y;
        }
    }
}

// In the rows K is a key pixel and the other characters are not. A rectangle is left, top, right,
// bottom, with right and bottom just past the last pixel.
struct RegionCase {
    const char* name;
    std::vector<std::string> rows;
    std::vector<SkinRect> rects;
};

class RegionRectangles : public ::testing::TestWithParam<RegionCase> {};

TEST_P(RegionRectangles, OnePerRunPerRow) {
    const RegionCase& c = GetParam();
    const QImage image = imageFromRows(c.rows);
    const BitmapRegion made = CreateRegionFromBitmap(image, MAGENTA);
    // The order matters too: rows from top to bottom, and runs from left to right within a row.
    // "K..K." gives 1 to 3 and then 4 to 5.
    EXPECT_EQ(made.rects().toVector(), c.rects);
    expectRegionCoversOpaquePixels(image, made);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegionRectangles,
    ::testing::Values(RegionCase{"no_key_pixel", {"...", "..."}, {{0, 0, 3, 1}, {0, 1, 3, 2}}},
                      RegionCase{"all_key", {"KKK", "KKK"}, {}},
                      RegionCase{"row_ends_opaque", {"KK.."}, {{2, 0, 4, 1}}},
                      RegionCase{"key_opaque_opaque_key_opaque",
                                 {"K..K.", "K..K."},
                                 {{1, 0, 3, 1}, {4, 0, 5, 1}, {1, 1, 3, 2}, {4, 1, 5, 2}}},
                      RegionCase{"never_merged_across_rows",
                                 {"R.K", "GBK", "KKK", "..."},
                                 {{0, 0, 2, 1}, {0, 1, 2, 2}, {0, 3, 3, 4}}},
                      RegionCase{"colour_next_to_key_is_opaque", {"KRK"}, {{1, 0, 2, 1}}},
                      RegionCase{"one_pixel", {"."}, {{0, 0, 1, 1}}}, RegionCase{"empty_image", {}, {}}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST(RegionKey, MagentaPacksToItsScreenPixel) {
    // Red goes to the third byte and blue to the lowest, the order of a screen pixel: 0x12, 0x34,
    // 0x56 packs to 0x00123456.
    EXPECT_EQ(PackRegionKey(MAGENTA), 0x00FF00FFu);
    EXPECT_EQ(PackRegionKey(makeColourRef(0x12, 0x34, 0x56)), 0x00123456u);
    // In memory a screen pixel of magenta is blue 255, green 0, red 255 and the fourth byte.
    QImage image(1, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, pixelOf(MAGENTA));
    const uchar* bytes = image.constScanLine(0);
    // Three bytes are compared and the fourth is left out, as it carries no colour.
    EXPECT_EQ(std::vector<int>(bytes, bytes + 3), (std::vector<int>{255, 0, 255}));
    EXPECT_EQ(CreateRegionFromBitmap(image, MAGENTA).rects().count(), 0);
}

TEST(RegionKey, OtherFormatsAreComparedByColour) {
    QImage image = imageFromRows({"K.K"});
    for (const QImage::Format format :
         {QImage::Format_ARGB32, QImage::Format_RGB16, QImage::Format_RGB888, QImage::Format_Indexed8}) {
        // Magenta's channels are all at 0 or full, so the key survives even the fewer bits of
        // RGB16.
        const BitmapRegion made = CreateRegionFromBitmap(image.convertToFormat(format), MAGENTA);
        EXPECT_EQ(made.rects().toVector(), (std::vector<SkinRect>{{1, 0, 2, 1}})) << format;
    }
    // An ARGB32 key pixel that is fully transparent is still the key: only the colour counts.
    QImage argb(2, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(255, 0, 255, 0));
    argb.setPixel(1, 0, qRgba(255, 0, 255, 255));
    EXPECT_EQ(CreateRegionFromBitmap(argb, MAGENTA).rects().count(), 0);
}

TEST(RegionKey, AnyColourCanBeTheKey) {
    const QImage image = imageFromRows({"RGBR"});
    // Green and blue lie side by side and form one run from 1 to 3: runs are split by the key, not
    // by a change of colour.
    EXPECT_EQ(CreateRegionFromBitmap(image, makeColourRef(255, 0, 0)).rects().toVector(),
              (std::vector<SkinRect>{{1, 0, 3, 1}}));
}

// Rows of 30 with the given runs per row: one rectangle per run, however many the rows hold.
struct CountCase {
    // The expected count is three times the first number plus twice the second plus the third: 9
    // and 21 rows give 27 + 42 = 69. Together the row numbers may not exceed the 30 rows of the
    // image.
    const char* name;
    int rowsWithThreeRuns;
    int rowsWithTwoRuns;
    int rowsWithOneRun;
    int count;
};

class RegionCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(RegionCount, OneRectanglePerRun) {
    const CountCase& c = GetParam();
    // Seven columns hold three single pixels at 1, 3 and 5 with key pixels on both sides of each,
    // so no run touches another or the edge.
    QImage image(7, 30, QImage::Format_RGB32);
    image.fill(pixelOf(MAGENTA));
    for (int y = 0; y < 30; ++y) {
        // The rows are dealt out from the top: those with three runs, then two, then one. What is
        // left stays all key, like the last row when only 29 have a run.
        const int runs = y < c.rowsWithThreeRuns                                          ? 3
                         : y < c.rowsWithThreeRuns + c.rowsWithTwoRuns                    ? 2
                         : y < c.rowsWithThreeRuns + c.rowsWithTwoRuns + c.rowsWithOneRun ? 1
                                                                                          : 0;
        for (int run = 0; run < runs; ++run) {
            image.setPixel(1 + 2 * run, y, qRgb(1, 2, 3));
        }
    }
    const BitmapRegion made = CreateRegionFromBitmap(image, MAGENTA);
    EXPECT_EQ(made.rects().count(), c.count);
    EXPECT_EQ(made.region.rectCount(), c.count);
    expectRegionCoversOpaquePixels(image, made);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegionCount,
                         ::testing::Values(CountCase{"three_runs_every_row", 30, 0, 0, 90},
                                           CountCase{"one_run_every_row", 0, 0, 30, 30},
                                           CountCase{"one_short_of_the_rows", 0, 0, 29, 29},
                                           CountCase{"one_short_of_seventy", 9, 21, 0, 69},
                                           CountCase{"seventy", 10, 20, 0, 70}),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST(RegionCount, TallColumnGivesOneRectanglePerRow) {
    const QImage column = test::solidImage(1, 4096, qRgb(1, 2, 3));
    const BitmapRegion made = CreateRegionFromBitmap(column, MAGENTA);
    EXPECT_EQ(made.rects().count(), 4096);
    // The last entry is checked by place, so a list of the right length with wrong rows would
    // still fail.
    EXPECT_EQ(made.rects().at(4095), (SkinRect{0, 4095, 1, 4096}));
}

// The runs are gathered in a list kept from call to call: nothing of one region may reach the next, and a
// region stays as it was made when more are made after it.
TEST(RegionOfBitmap, RegionsMadeOneAfterAnotherStayApart) {
    QImage board(64, 16, QImage::Format_RGB32);
    for (int y = 0; y < board.height(); ++y) {
        for (int x = 0; x < board.width(); ++x) {
            // On the chequered board each second pixel is a run of its own, 32 a row, which gives
            // 512 rectangles for 16 rows.
            board.setPixel(x, y, (x + y) % 2 == 0 ? pixelOf(MAGENTA) : qRgb(1, 2, 3));
        }
    }
    // The large region comes first so that anything left in the list would show in the smaller
    // ones. It is checked last, after the other calls had their chance to disturb it.
    const BitmapRegion large = CreateRegionFromBitmap(board, MAGENTA);
    const QImage small = imageFromRows({"K.K"});
    const BitmapRegion little = CreateRegionFromBitmap(small, MAGENTA);
    const BitmapRegion none = CreateRegionFromBitmap(imageFromRows({"KK"}), MAGENTA);
    EXPECT_EQ(little.rects().toVector(), (std::vector<SkinRect>{{1, 0, 2, 1}}));
    EXPECT_EQ(none.rects().count(), 0);
    EXPECT_EQ(large.rects().count(), 64 * 16 / 2);
    expectRegionCoversOpaquePixels(board, large);
}

// Runs that begin, end or turn at every place of the 16 pixels compared in one step, and in the pixels
// left over at a row's end.
TEST(RegionOfBitmap, RunsEndAtEveryPlaceOfAStep) {
    // The widths lie around multiples of 16: 15 has leftover pixels only, 16 is exactly one step,
    // 17 leaves one pixel over, and 47 is two steps and 15 more.
    for (int width : {15, 16, 17, 31, 32, 33, 47}) {
        for (int start = 0; start < width; ++start) {
            // Lengths go up by 3 to keep the number of images down. Length 1 is tried at every
            // start, so each place still sees a run begin and end.
            for (int length = 1; start + length <= width; length += 3) {
                QImage row(width, 1, QImage::Format_RGB32);
                row.fill(pixelOf(MAGENTA));
                for (int x = start; x < start + length; ++x) {
                    row.setPixel(x, 0, qRgb(9, 8, 7));
                }
                const BitmapRegion made = CreateRegionFromBitmap(row, MAGENTA);
                ASSERT_EQ(made.rects().toVector(), (std::vector<SkinRect>{{start, 0, start + length, 1}}))
                    << "width " << width << ", run from " << start << ", " << length << " long";
            }
        }
    }
}

TEST(RegionOfBitmap, EmptyBitmapGivesNothing) {
    // A null image has no pixels to read, so the result must be an empty list and an empty region.
    const BitmapRegion made = CreateRegionFromBitmap(QImage(), MAGENTA);
    EXPECT_EQ(made.rects().count(), 0);
    EXPECT_TRUE(made.region.isEmpty());
}

}  // namespace
}  // namespace corvelle
