/*
 * Tests CSkinBitmap, which loads an image file into one screen format, and the drawing functions
 * that copy such a bitmap through a QPainter. The loading tests write good, broken or unreadable
 * files to a temporary folder and check what the bitmap holds afterwards. The drawing tests paint
 * a small lettered image onto a white target, end the painter and compare the target with rows of
 * letters, so an error of a single pixel shows up in the text.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>

#include "skin/SkinBitmap.h"
#include "skin/SkinDraw.h"
#include "tests/skin/SkinFiles.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

using test::PrintTo;

using test::imageFromRows;
using test::qtPath;
using test::saveImage;

// Returns a copy with four bytes replaced, lowest byte first: 100000 is 0x000186A0 and becomes A0
// 86 01 00. The offset must lie within the string, or replace throws.
std::string withLittleEndian32(std::string bytes, size_t offset, uint32_t value) {
    std::string field;
    for (int i = 0; i < 4; ++i) {
        field += static_cast<char>(value >> (8 * i) & 0xFF);
    }
    return bytes.replace(offset, field.size(), field);
}

class SkinBitmapLoad : public ::testing::Test {
protected:
    test::TempDir dir;
};

// The picture "RGB.", "WKRG" as a GIF, which Qt reads but does not write.
const std::string GIF_PICTURE(
    "\x47\x49\x46\x38\x39\x61\x04\x00\x02\x00\xF2\x05\x00\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF"
    "\x00\xFF\x80\x80\x80\xFF\xFF\xFF\x00\x00\x00\x00\x00\x00\x21\xF9\x04\x00\x00\x00\x00\x00\x2C"
    "\x00\x00\x00\x00\x04\x00\x02\x00\x00\x03\x05\x08\x21\x54\xA3\x09\x00\x3B",
    64);

TEST_F(SkinBitmapLoad, ReadsEveryCommonFormatIntoTheScreenFormat) {
    const QImage picture = imageFromRows({"RGB.", "WKRG"});
    test::writeFile(dir / "a.gif", GIF_PICTURE);
    for (const char* name : {"a.bmp", "a.png", "a.gif", "a.ico", "a.jpg"}) {
        if (std::string(name) != "a.gif") {
            saveImage(dir / name, picture);
        }
        CSkinBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadFromFile(qtPath(dir / name))) << name;
        EXPECT_EQ(bitmap.Width(), 4) << name;
        EXPECT_EQ(bitmap.Height(), 2) << name;
        EXPECT_EQ(bitmap.Image().format(), QImage::Format_RGB32) << name;
        // JPEG is lossy, so its pixels need not come back exactly; only its size and format are
        // checked.
        if (std::string(name) != "a.jpg") {
            EXPECT_EQ(bitmap.Image().pixel(1, 0), qRgb(0, 255, 0)) << name;
        }
    }
}

// Pixels are blended onto black by their alpha. The first is white but fully transparent, so it
// turns black; the last gives 200 * 128 / 255, about 100, with 1 allowed for rounding.
TEST_F(SkinBitmapLoad, TransparentPartsComeOutBlack) {
    QImage picture(3, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 255, 255, 0));
    picture.setPixel(1, 0, qRgba(200, 100, 50, 255));
    picture.setPixel(2, 0, qRgba(200, 100, 50, 128));
    saveImage(dir / "alpha.png", picture);
    CSkinBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFromFile(qtPath(dir / "alpha.png")));
    EXPECT_EQ(bitmap.Image().pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(bitmap.Image().pixel(1, 0), qRgb(200, 100, 50));
    EXPECT_NEAR(qRed(bitmap.Image().pixel(2, 0)), 100, 1);
}

TEST_F(SkinBitmapLoad, FailsAndKeepsTheImageItHolds) {
    saveImage(dir / "first.bmp", test::solidImage(5, 4, qRgb(1, 2, 3)));
    saveImage(dir / "second.bmp", test::solidImage(9, 9, qRgb(4, 5, 6)));
    CSkinBitmap bitmap;
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    ASSERT_TRUE(bitmap.LoadFromFile(qtPath(dir / "first.bmp")));
    // The file is good; the load is refused because the bitmap already holds an image. A caller
    // that reuses a bitmap has to call DeleteObject first, and calling it on an empty bitmap does
    // no harm.
    EXPECT_FALSE(bitmap.LoadFromFile(qtPath(dir / "second.bmp")));
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_EQ(bitmap.Image().pixel(0, 0), qRgb(1, 2, 3));
    bitmap.DeleteObject();
    bitmap.DeleteObject();
    EXPECT_TRUE(bitmap.LoadFromFile(qtPath(dir / "second.bmp")));
    EXPECT_EQ(bitmap.Width(), 9);
}

// The path also has a backslash right before a slash, so a doubled separator must not matter.
TEST_F(SkinBitmapLoad, BackslashesSeparateFolders) {
    saveImage(dir / "skin" / "normalstyle" / "top.bmp", test::solidImage(2, 2, qRgb(9, 9, 9)));
    CSkinBitmap bitmap;
    EXPECT_TRUE(bitmap.LoadFromFile(qtPath(dir.path()) + QStringLiteral("\\skin\\normalstyle\\/top.bmp")));
}

TEST_F(SkinBitmapLoad, ContentDecidesNotTheName) {
    saveImage(dir / "really.png", test::solidImage(3, 3, qRgb(7, 8, 9)));
    std::filesystem::rename(dir / "really.png", dir / "named.bmp");
    CSkinBitmap bitmap;
    EXPECT_TRUE(bitmap.LoadFromFile(qtPath(dir / "named.bmp")));
}

// Makes the broken file from the bytes of a good BMP. A plain function pointer is enough because
// the lambdas in the table capture nothing.
struct BrokenFile {
    const char* name;
    std::string (*bytes)(const std::string& goodBmp);
};

class SkinBitmapBroken : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(SkinBitmapBroken, FailsWithoutAnImage) {
    test::TempDir dir;
    const std::string good = test::bmpBytes(test::solidImage(40, 30, qRgb(10, 20, 30)));
    test::writeFile(dir / "broken.bmp", GetParam().bytes(good));
    CSkinBitmap bitmap;
    EXPECT_FALSE(bitmap.LoadFromFile(qtPath(dir / "broken.bmp")));
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_EQ(bitmap.Width(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinBitmapBroken,
    ::testing::Values(
        BrokenFile{"empty", [](const std::string&) { return std::string(); }},
        BrokenFile{"header_only", [](const std::string& bmp) { return bmp.substr(0, 14); }},
        BrokenFile{"truncated_in_the_pixels",
                   [](const std::string& bmp) { return bmp.substr(0, bmp.size() / 2); }},
        BrokenFile{"one_byte_short", [](const std::string& bmp) { return bmp.substr(0, bmp.size() - 1); }},
        BrokenFile{
            "rows_top_down_truncated",
            [](const std::string& bmp) {
                // A negative height means that the rows are stored from the top down. The missing
                // 200 bytes then belong to the bottom of the picture, while in an ordinary BMP the
                // end of the file holds the top.
                return withLittleEndian32(bmp, 22, static_cast<uint32_t>(-30)).substr(0, bmp.size() - 200);
            }},
        BrokenFile{"bad_magic", [](const std::string& bmp) { return "XY" + bmp.substr(2); }},
        BrokenFile{"bits_per_pixel_7",
                   [](const std::string& bmp) {
                       std::string broken = bmp;
                       // Offset 28 holds the bits per pixel, and 7 is not a depth that BMP knows.
                       broken[28] = 7;
                       return broken;
                   }},
        BrokenFile{"claims_100000_by_100000",
                   [](const std::string& bmp) {
                       // Width and height claim ten thousand million pixels while the file stays
                       // small, so the load has to fail without needing memory for them.
                       return withLittleEndian32(withLittleEndian32(bmp, 18, 100000), 22, 100000);
                   }},
        BrokenFile{"text", [](const std::string&) { return std::string("not a picture at all\n"); }}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST(SkinBitmapUnreadable, MissingFoldersPipesAndLockedFilesFail) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "folder.bmp");
    // The pipe has no writer, so the load must fail without waiting for one.
    ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
    for (const char* name : {"missing.bmp", "folder.bmp", "pipe.bmp", ""}) {
        CSkinBitmap bitmap;
        EXPECT_FALSE(bitmap.LoadFromFile(qtPath(dir / name))) << name;
    }
    if (::geteuid() != 0) {  // the superuser reads whatever the permissions say
        saveImage(dir / "locked.bmp", test::solidImage(2, 2, qRgb(1, 1, 1)));
        std::filesystem::permissions(dir / "locked.bmp", std::filesystem::perms::none);
        CSkinBitmap bitmap;
        EXPECT_FALSE(bitmap.LoadFromFile(qtPath(dir / "locked.bmp")));
    }
}

// Drawing onto a white 8 x 6 target; each case says which target pixels changed to what.
class SkinDraw : public ::testing::Test {
protected:
    // Each row of the image is the one above moved right by one, so a copy that is off by a pixel
    // gives other letters. The check on Attach is an EXPECT because ASSERT macros cannot be used
    // in a constructor.
    SkinDraw() : target(8, 6, QImage::Format_RGB32) {
        target.fill(qRgb(255, 255, 255));
        EXPECT_TRUE(bitmap.Attach(imageFromRows({"RGBK", "KRGB", "BKRG"})));
    }

    // The target's rows as letters, '?' for a colour without one.
    std::vector<std::string> targetRows() const {
        // A blended colour comes out as '?', so the comparison also catches smoothing.
        std::vector<std::string> rows;
        for (int y = 0; y < target.height(); ++y) {
            std::string row;
            for (int x = 0; x < target.width(); ++x) {
                char letter = '?';
                for (const char candidate : std::string("KRGBW")) {
                    if (target.pixel(x, y) == test::pixelOfLetter(candidate)) {
                        letter = candidate;
                    }
                }
                row += letter;
            }
            rows.push_back(row);
        }
        return rows;
    }

    CSkinBitmap bitmap;
    QImage target;
};

// Without a source rectangle the whole image is copied. Right and bottom edges are exclusive: {1,
// 1, 3, 3} is the two columns and two rows from 1 on, "RG" over "KR".
TEST_F(SkinDraw, BlitCopiesTheSourceUnscaled) {
    QPainter painter(&target);
    EXPECT_TRUE(BlitBitmap(painter, bitmap, nullptr, 1, 1));
    const SkinRect part{1, 1, 3, 3};
    EXPECT_TRUE(BlitBitmap(painter, bitmap, &part, 5, 4));
    painter.end();
    EXPECT_EQ(targetRows(), (std::vector<std::string>{"WWWWWWWW", "WRGBKWWW", "WKRGBWWW", "WBKRGWWW",
                                                      "WWWWWRGW", "WWWWWKRW"}));
}

// Cutting the source moves the destination along. Row -1 does not exist, so target row 0 stays
// white and image row 0 lands in target row 1. A source wholly outside or inverted paints nothing
// and still returns true.
TEST_F(SkinDraw, SourceOutsideTheImageIsNotRead) {
    QPainter painter(&target);
    const SkinRect beyond{2, -1, 6, 9};  // columns 2-3 exist, rows 0-2
    EXPECT_TRUE(BlitBitmap(painter, bitmap, &beyond, 0, 0));
    const SkinRect outside{10, 10, 20, 20};
    EXPECT_TRUE(BlitBitmap(painter, bitmap, &outside, 0, 0));
    const SkinRect inverted{3, 3, 1, 1};
    EXPECT_TRUE(BlitBitmap(painter, bitmap, &inverted, 0, 0));
    painter.end();
    EXPECT_EQ(targetRows(), (std::vector<std::string>{"WWWWWWWW", "BKWWWWWW", "GBWWWWWW", "RGWWWWWW",
                                                      "WWWWWWWW", "WWWWWWWW"}));
}

TEST_F(SkinDraw, StretchIsNearestNeighbourAndNeedsADestination) {
    QPainter painter(&target);
    EXPECT_FALSE(StretchBitmap(painter, bitmap, nullptr, nullptr));
    const SkinRect source{0, 0, 2, 2};
    const SkinRect destination{0, 0, 4, 4};
    EXPECT_TRUE(StretchBitmap(painter, bitmap, &source, &destination));
    // Right is less than left and bottom less than top. This paints nothing, mirrored or not, and
    // still counts as success, unlike the missing destination above.
    const SkinRect mirrored{8, 6, 6, 4};
    EXPECT_TRUE(StretchBitmap(painter, bitmap, &source, &mirrored));
    painter.end();
    EXPECT_EQ(targetRows(), (std::vector<std::string>{"RRGGWWWW", "RRGGWWWW", "KKRRWWWW", "KKRRWWWW",
                                                      "WWWWWWWW", "WWWWWWWW"}));
}

// Four columns onto eight pixels is a scale of 2. The two that exist fill four pixels, "BBKK", and
// are not spread over all eight.
TEST_F(SkinDraw, StretchOfASourcePartlyOutsideScalesOnlyItsInside) {
    QPainter painter(&target);
    const SkinRect source{2, 0, 6, 1};  // four columns asked for, two exist
    const SkinRect destination{0, 0, 8, 1};
    EXPECT_TRUE(StretchBitmap(painter, bitmap, &source, &destination));
    painter.end();
    EXPECT_EQ(targetRows()[0], "BBKKWWWW");
}

// With the last argument 1 the K pixels, which have the key colour, leave the target white; with 0
// they are copied too. In the third call red is the key: columns -2 and -1 do not exist, so the
// copy starts at x = 2, and the R is left out.
TEST_F(SkinDraw, KeyedCopyLeavesKeyPixelsOut) {
    QPainter painter(&target);
    const SkinRect whole{0, 0, 4, 3};
    EXPECT_TRUE(BlitKeyed(painter, bitmap, whole, 0, 0, MAGENTA, 1));
    EXPECT_TRUE(BlitKeyed(painter, bitmap, whole, 4, 0, MAGENTA, 0));
    const SkinRect beyond{-2, 1, 2, 9};
    BlitTransparent(painter, bitmap, beyond, 0, 3, makeColourRef(255, 0, 0));
    painter.end();
    EXPECT_EQ(targetRows(), (std::vector<std::string>{"RGBWRGBK", "WRGBKRGB", "BWRGBKRG", "WWKWWWWW",
                                                      "WWBKWWWW", "WWWWWWWW"}));
}

// The rectangle sets position and size and nothing is scaled: {1, 2, 3, 3} is 2 by 1 and takes
// "RG". The second one is larger than the image, which is neither repeated nor stretched, and the
// target's edge cuts off its last column.
TEST_F(SkinDraw, WholeCopiesFromTheCornerAsLargeAsTheRectangle) {
    QPainter painter(&target);
    EXPECT_TRUE(BlitWhole(painter, SkinRect{1, 2, 3, 3}, bitmap));
    EXPECT_TRUE(BlitWhole(painter, SkinRect{5, 0, 20, 20}, bitmap));
    painter.end();
    EXPECT_EQ(targetRows(), (std::vector<std::string>{"WWWWWRGB", "WWWWWKRG", "WRGWWBKR", "WWWWWWWW",
                                                      "WWWWWWWW", "WWWWWWWW"}));
}

}  // namespace
}  // namespace corvelle
