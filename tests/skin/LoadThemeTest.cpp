/*
 * Tests how a theme file and the images beside it become a CSkinFrame (window borders and caption
 * buttons) and a ButtonSkin (push button face), and what ThemeReport then says about the theme.
 * The ThemeFolder fixture fills a fresh folder with images of known sizes; a test usually writes
 * its own lines followed by BASE_THEME, loads the result and compares the fields. The expected
 * numbers follow from those image sizes, so changing a size in the fixture changes them too. The
 * table-driven suites derive from the same fixture, which gives each case a folder of its own.
 */
#include <climits>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QGuiApplication>
#include <QPalette>

#include "skin/ButtonSkin.h"
#include "skin/SkinFrame.h"
#include "skin/ThemeFile.h"
#include "skin/ThemeReport.h"
#include "tests/skin/SkinFiles.h"
#include "tests/support/CaseNames.h"
#include "tests/support/FileOpenings.h"
#include "tests/support/TempDir.h"

namespace corvelle {
namespace {

using test::PrintTo;
using test::qtPath;
using test::saveImage;
using test::solidImage;

// A theme whose every key is given. Tests put their own lines in front: the first value of a key counts,
// and a section named again adds to the first one.
const std::string BASE_THEME = R"([Personality]
DialogBmp=dialog.bmp
Top=images\top.bmp
Left=left.bmp
Right=C:\themes\x\right.bmp
Bottom=bottom.bmp
TopTopHeight=10
TopBotHeight=12
LeftTopHeight=5
LeftBotHeight=6
RightTopHeight=7
RightBotHeight=8
BottomTopHeight=3
BottomBotHeight=4
ButtonCount=4
ButtonImgCount=3
TextShift=22
TextShiftVert=6
UsesTran=1
[Button0]
ButtonImage=close.bmp
Action=0
XCoord=30
YCoord=4
[Button1]
ButtonImage=max.bmp
Action=1
XCoord=50
YCoord=4
[Button2]
ButtonImage=restore.bmp
Action=1
XCoord=50
YCoord=4
[Button3]
ButtonImage=min.bmp
Action=2
XCoord=70
YCoord=4
[Colours]
TitleText=255 255 255
InactiveTitleText=128 128 128
TransColor=0 255 0
BarColor=1 2 3
MenuColor=4 5 6
ButtonFace=7 8 9
ButtonText=10 11 12
ButtonHilight=13 14 15
ButtonFocus=16 17 18
[Buttons]
Bitmap=face.bmp
TopHeight=3
BottomHeight=4
LeftWidth=5
RightWidth=6
Trans=1
)";

// A theme folder with real images (and some broken ones that themes can name).
class ThemeFolder : public ::testing::Test {
protected:
    // The caption button images differ in width, so a width alone tells which of them ended up in
    // a field. The Top image is 31 high, an odd number, so halving it shows the rounding.
    ThemeFolder() {
        const std::map<std::string, QSize> images = {
            {"top.bmp", {40, 31}},   {"left.bmp", {8, 50}},     {"right.bmp", {12, 50}},
            {"bottom.bmp", {40, 8}}, {"dialog.bmp", {10, 10}},  {"close.bmp", {60, 18}},
            {"max.bmp", {45, 18}},   {"restore.bmp", {30, 18}}, {"restore2.bmp", {33, 18}},
            {"min.bmp", {36, 18}},   {"face.bmp", {250, 20}}};
        for (const auto& [name, size] : images) {
            saveImage(dir / name, solidImage(size.width(), size.height(), qRgb(90, 90, 90)));
        }
        // The broken files are made from a valid BMP. The truncated one keeps its headers but only
        // half of its bytes, and the corrupt one keeps the first 14 bytes with 0xFF in place of
        // everything after them.
        const std::string bmp = test::bmpBytes(solidImage(40, 31, qRgb(1, 1, 1)));
        test::writeFile(dir / "truncated.bmp", bmp.substr(0, bmp.size() / 2));
        test::writeFile(dir / "corrupt.bmp", bmp.substr(0, 14) + std::string(bmp.size() - 14, '\xFF'));
        std::string huge = bmp;
        // Offsets 18 and 22 hold the width and the height in a BMP header. The length 4 must be
        // passed along with the literal: its last byte is zero, so a string built from the pointer
        // alone would have three bytes, and each replacement would shorten the file by one.
        for (const size_t offset : {18u, 22u}) {
            huge.replace(offset, 4, std::string("\xA0\x86\x01\x00", 4));  // 100000
        }
        test::writeFile(dir / "huge.bmp", huge);
        // A folder and a pipe that carry image names. Nothing writes to the pipe, so code that
        // simply opened it for reading would hang the test instead of failing it.
        std::filesystem::create_directory(dir / "folder.bmp");
        ::mkfifo((dir / "pipe.bmp").c_str(), 0600);
    }

    // Puts the lines before BASE_THEME, where they win over its values: "[Personality]\nTop="
    // leaves Top empty although BASE_THEME names an image. The lines have to open with a section
    // header of their own. Calls with the same name write to the same path, so a test that needs
    // two themes at once passes a second name.
    QString writeTheme(const std::string& lines, const std::string& name = "theme.ini") {
        test::writeFile(dir / name, lines + "\n" + BASE_THEME);
        return themePath(name);
    }
    // Only builds the path. The file need not exist, which the tests of missing themes use.
    QString themePath(const std::string& name = "theme.ini") const { return qtPath(dir / name); }

    // Themes and images share this folder because a theme's images are looked up beside the theme
    // file.
    test::TempDir dir;
};

// Top is written as images\top.bmp, yet the folder has no "images" inside it: the last part of the
// name is what finds the file.
TEST_F(ThemeFolder, CompleteThemeFillsEveryField) {
    CSkinFrame frame;
    ASSERT_TRUE(frame.LoadTheme(writeTheme("")));
    EXPECT_TRUE(frame.loaded);
    EXPECT_EQ(frame.dialogImage.Width(), 10);
    EXPECT_EQ(frame.topImage.Width(), 40);
    EXPECT_EQ(frame.rightImage.Width(), 12);  // C:\themes\x\right.bmp is right.bmp beside the theme
    EXPECT_EQ(frame.topBarHeight, 15);        // a Top image 31 high
    // A border is half as thick as its image, rounded down: 8 / 2 = 4 on the left, 12 / 2 = 6 on
    // the right, 8 / 2 = 4 at the bottom, as 31 / 2 = 15 at the top.
    EXPECT_EQ(frame.leftBorderWidth, 4);
    EXPECT_EQ(frame.rightBorderWidth, 6);
    EXPECT_EQ(frame.bottomBarHeight, 4);
    // A middle slice starts at the first of its two heights and ends at the image's length less
    // the second: 40 - 12 = 28 for Top, 50 - 6 = 44 for Left, 50 - 8 = 42 for Right, 40 - 4 = 36
    // for Bottom. For Top and Bottom the length is the width, although the keys say Height.
    EXPECT_EQ(
        (std::vector<int>{frame.topMidStart, frame.topMidEnd, frame.leftMidStart, frame.leftMidEnd,
                          frame.rightMidStart, frame.rightMidEnd, frame.bottomMidStart, frame.bottomMidEnd}),
        (std::vector<int>{10, 28, 5, 44, 7, 42, 3, 36}));
    EXPECT_EQ(frame.closeRect, (SkinRect{10, 4, 30, 22}));  // 60 wide in 3 frames, XCoord 30, 18 high
    // XCoord is the right edge, so the left edge is XCoord less one frame: 50 - 45 / 3 = 35 here,
    // 50 - 30 / 3 = 40 for restore and 70 - 36 / 3 = 58 for minimize.
    EXPECT_EQ(frame.maximizeRect, (SkinRect{35, 4, 50, 22}));
    EXPECT_EQ(frame.restoreRect, (SkinRect{40, 4, 50, 22}));
    EXPECT_EQ(frame.minimizeRect, (SkinRect{58, 4, 70, 22}));
    // Button1 and Button2 both have Action 1. The first such section fills the maximize image and
    // the next one the restore image.
    EXPECT_EQ(frame.maximizeImage.Width(), 45);
    EXPECT_EQ(frame.restoreImage.Width(), 30);
    EXPECT_EQ(frame.textShift, 22);
    EXPECT_EQ(frame.textShiftVert, 6);
    EXPECT_EQ(frame.usesTran, 1);
    EXPECT_EQ(frame.transColour, makeColourRef(0, 255, 0));
    EXPECT_EQ((std::vector<ColourRef>{frame.titleTextColour, frame.inactiveTitleTextColour, frame.barColour,
                                      frame.menuColour, frame.buttonFaceColour, frame.buttonTextColour,
                                      frame.buttonHilightColour, frame.buttonFocusColour}),
              (std::vector<ColourRef>{makeColourRef(255, 255, 255), makeColourRef(128, 128, 128),
                                      makeColourRef(1, 2, 3), makeColourRef(4, 5, 6), makeColourRef(7, 8, 9),
                                      makeColourRef(10, 11, 12), makeColourRef(13, 14, 15),
                                      makeColourRef(16, 17, 18)}));
}

// Title and button colours that a theme leaves out fall back on the system colours, which come
// from the Qt palette. The bar and menu colours fall back on a fixed grey, and the key colour on
// MAGENTA.
TEST_F(ThemeFolder, ConstructorAndMissingColoursGiveTheDefaults) {
    const QPalette palette = QGuiApplication::palette();
    const auto colourOf = [&](QPalette::ColorRole role) {
        const QColor colour = palette.color(QPalette::Active, role);
        return makeColourRef(colour.red(), colour.green(), colour.blue());
    };
    // Ties GetSysColor to the palette first, because the checks after loading use it as their
    // expected value.
    EXPECT_EQ(GetSysColor(COLOR_CAPTIONTEXT), colourOf(QPalette::WindowText));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), colourOf(QPalette::Button));
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), colourOf(QPalette::ButtonText));

    CSkinFrame frame;
    EXPECT_FALSE(frame.loaded);
    EXPECT_TRUE(frame.topImage.IsEmpty());
    EXPECT_EQ(frame.barColour, makeColourRef(207, 207, 207));
    EXPECT_EQ(frame.menuColour, makeColourRef(207, 207, 207));
    EXPECT_EQ(frame.transColour, MAGENTA);
    // Written without BASE_THEME, which would supply the very keys that have to be absent. The
    // four border images are enough for a load to succeed.
    test::writeFile(dir / "plain.ini",
                    "[Personality]\nTop=top.bmp\nLeft=left.bmp\nRight=right.bmp\n"
                    "Bottom=bottom.bmp\n");
    ASSERT_TRUE(frame.LoadTheme(themePath("plain.ini")));
    EXPECT_EQ(frame.titleTextColour, GetSysColor(COLOR_CAPTIONTEXT));
    EXPECT_EQ(frame.inactiveTitleTextColour, GetSysColor(COLOR_CAPTIONTEXT));
    EXPECT_EQ(frame.buttonFaceColour, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(frame.buttonTextColour, GetSysColor(COLOR_BTNTEXT));
    // The highlight and focus colours have no system colour of their own here; both take the one
    // of the button face.
    EXPECT_EQ(frame.buttonHilightColour, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(frame.buttonFocusColour, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(frame.barColour, makeColourRef(207, 207, 207));
    EXPECT_EQ(frame.usesTran, 0);
    EXPECT_EQ(frame.transColour, MAGENTA);
    EXPECT_TRUE(frame.closeImage.IsEmpty());  // no ButtonCount: no caption buttons
    // Slice heights that are not given read as 0, so the middle is the whole width: from 0 to 40 -
    // 0.
    EXPECT_EQ(frame.topMidStart, 0);
    EXPECT_EQ(frame.topMidEnd, 40);
}

// Where loading stops, and what it leaves: images loaded before the stop stay, later keys are not read.
struct StopCase {
    // Becomes part of the gtest name, so it may hold only letters, digits and underscores and must
    // be unique in its suite.
    const char* name;
    std::string lines;
    // Expected both as the return value of LoadTheme and as the "loaded" flag afterwards.
    bool result;
    // Compared as a string, so the letters must stand in the order of the field table in the test
    // below.
    const char*
        loadedImages;  // d(ialog) t(op) l(eft) r(ight) b(ottom) c(lose) m(aximize) R(estore) n (minimize)
    bool restRead;     // text shift and colours read
};

// The parameter comes through WithParamInterface because ThemeFolder already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class LoadThemeStops : public ThemeFolder, public ::testing::WithParamInterface<StopCase> {};

// Loading goes through the dialog image, Top, Left, Right and Bottom, then the buttons by number,
// then the text shift and the colours. A failure ends it on the spot: with Left missing, "dt" is
// what remains.
TEST_P(LoadThemeStops, KeepsWhatWasLoadedBeforeTheStop) {
    const StopCase& c = GetParam();
    CSkinFrame frame;
    EXPECT_EQ(frame.LoadTheme(writeTheme(c.lines)), c.result);
    EXPECT_EQ(frame.loaded, c.result);
    std::string images;
    // The order here is the order of the letters in the cases. It differs from the loading order
    // only for the buttons, which load in the order of their sections.
    const std::pair<char, const CSkinBitmap*> fields[] = {
        {'d', &frame.dialogImage},   {'t', &frame.topImage},     {'l', &frame.leftImage},
        {'r', &frame.rightImage},    {'b', &frame.bottomImage},  {'c', &frame.closeImage},
        {'m', &frame.maximizeImage}, {'R', &frame.restoreImage}, {'n', &frame.minimizeImage}};
    for (const auto& [letter, image] : fields) {
        if (!image->IsEmpty()) {
            images += letter;
        }
    }
    EXPECT_EQ(images, c.loadedImages);
    // 22 and 1 2 3 are the values in BASE_THEME. 0 and 207 are those of a new frame, so they show
    // that the keys were never reached.
    EXPECT_EQ(frame.textShift, c.restRead ? 22 : 0);
    EXPECT_EQ(frame.barColour, c.restRead ? makeColourRef(1, 2, 3) : makeColourRef(207, 207, 207));
}

// A missing dialog image is tolerated, a missing border image is not. A ButtonImgCount of 0 stops
// the load only when there is a button to divide into frames, so the same value passes with
// ButtonCount=0. A button with an unknown Action is skipped before its image is loaded, which is
// why naming missing.bmp there does no harm. The binary line needs its length of 22 (14 for the
// header line, 8 after it) because it contains zero bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadThemeStops,
    ::testing::Values(
        StopCase{"complete", "", true, "dtlrbcmRn", true},
        StopCase{"dialog_image_missing_is_no_matter", "[Personality]\nDialogBmp=missing.bmp", true,
                 "tlrbcmRn", true},
        StopCase{"top_empty", "[Personality]\nTop=", false, "d", false},
        StopCase{"top_missing", "[Personality]\nTop=missing.bmp", false, "d", false},
        StopCase{"left_missing", "[Personality]\nLeft=missing.bmp", false, "dt", false},
        StopCase{"right_missing", "[Personality]\nRight=missing.bmp", false, "dtl", false},
        StopCase{"bottom_missing", "[Personality]\nBottom=missing.bmp", false, "dtlr", false},
        StopCase{"top_truncated", "[Personality]\nTop=truncated.bmp", false, "d", false},
        StopCase{"top_corrupt", "[Personality]\nTop=corrupt.bmp", false, "d", false},
        StopCase{"top_claims_100000_square", "[Personality]\nTop=huge.bmp", false, "d", false},
        StopCase{"top_is_a_folder", "[Personality]\nTop=folder.bmp", false, "d", false},
        StopCase{"top_is_a_pipe", "[Personality]\nTop=pipe.bmp", false, "d", false},
        StopCase{"third_button_missing", "[Button2]\nButtonImage=missing.bmp", false, "dtlrbcm", false},
        StopCase{"button_image_empty", "[Button3]\nButtonImage=", false, "dtlrbcmR", false},
        StopCase{"no_frames", "[Personality]\nButtonImgCount=0", false, "dtlrb", false},
        StopCase{"fewer_than_no_frames", "[Personality]\nButtonImgCount=-3", false, "dtlrb", false},
        StopCase{"no_frames_without_buttons", "[Personality]\nButtonImgCount=0\nButtonCount=0", true, "dtlrb",
                 true},
        StopCase{"no_buttons", "[Personality]\nButtonCount=0", true, "dtlrb", true},
        StopCase{"negative_button_count", "[Personality]\nButtonCount=-5", true, "dtlrb", true},
        // A section the file lacks reads as Action 0 without an image: the close image goes, and so
        // does the load, however large the count.
        StopCase{"more_buttons_than_sections", "[Personality]\nButtonCount=5", false, "dtlrbmRn", false},
        StopCase{"two_billion_buttons", "[Personality]\nButtonCount=2000000000", false, "dtlrbmRn", false},
        StopCase{"other_action_is_skipped", "[Button0]\nAction=5\nButtonImage=missing.bmp", true, "dtlrbmRn",
                 true},
        StopCase{"repeated_key_keeps_the_first", "[Personality]\nTop=top.bmp\nTop=missing.bmp", true,
                 "dtlrbcmRn", true},
        StopCase{"very_long_line", "[Personality]\nJunk=" + std::string(200000, 'x'), true, "dtlrbcmRn",
                 true},
        StopCase{"binary_line", std::string("[Personality]\n\x01\xFF\0\x80=\x7F\0\0", 22), true, "dtlrbcmRn",
                 true}),
    [](const auto& testInfo) { return testInfo.param.name; });

// Lines to put under [Personality] and the middle slice of the Top image they must give; "end" is
// one past its last pixel.
struct SliceCase {
    const char* name;
    const char* lines;
    int start;
    int end;
};

class LoadThemeSlices : public ThemeFolder, public ::testing::WithParamInterface<SliceCase> {};

// The Top image is 40 wide: the middle slice starts inside it and ends after its start, at most at 40.
TEST_P(LoadThemeSlices, MiddleSliceStaysInTheImage) {
    CSkinFrame frame;
    // A key that the case leaves out keeps its value from BASE_THEME, 10 for TopTopHeight and 12
    // for TopBotHeight.
    ASSERT_TRUE(frame.LoadTheme(writeTheme(std::string("[Personality]\n") + GetParam().lines)));
    EXPECT_EQ(frame.topMidStart, GetParam().start);
    EXPECT_EQ(frame.topMidEnd, GetParam().end);
}

// The start is held to 0 to 39 and the second height to 0 to 40; an end not past the start then
// becomes start + 1. With TopBotHeight=100 the height is read as 40, the end would be 40 - 40 = 0,
// and with the start at 10 it becomes 11. The last case shows why the limits must be applied
// before subtracting: 40 less the smallest int does not fit in an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadThemeSlices,
    ::testing::Values(SliceCase{"end_past_the_image_is_raised", "TopBotHeight=100", 10, 11},
                      SliceCase{"end_before_start_is_raised", "TopTopHeight=30\nTopBotHeight=20", 30, 31},
                      SliceCase{"whole_image_fixed", "TopTopHeight=0\nTopBotHeight=40", 0, 1},
                      SliceCase{"negative", "TopTopHeight=-5\nTopBotHeight=-5", 0, 40},
                      SliceCase{"start_past_the_image", "TopTopHeight=1000000\nTopBotHeight=0", 39, 40},
                      SliceCase{"start_at_the_image_width", "TopTopHeight=40\nTopBotHeight=0", 39, 40},
                      SliceCase{"int_range_ends", "TopTopHeight=2147483647\nTopBotHeight=-2147483648", 39,
                                40}),
    [](const auto& testInfo) { return testInfo.param.name; });

// Lines that change the first button or the frame count, and the close rectangle they must give.
struct CoordinateCase {
    const char* name;
    const char* lines;
    SkinRect closeRect;
};

class LoadThemeCoordinates : public ThemeFolder, public ::testing::WithParamInterface<CoordinateCase> {};

// The load must succeed in each case: coordinates out of range are held to the limit and do not
// refuse the theme.
TEST_P(LoadThemeCoordinates, CaptionButtonRectangles) {
    CSkinFrame frame;
    ASSERT_TRUE(frame.LoadTheme(writeTheme(GetParam().lines)));
    EXPECT_EQ(frame.closeRect, GetParam().closeRect);
}

// The close image is 60 wide. One frame gives 30 - 60 = -30 as the left edge; 1000 frames give 60
// / 1000 = 0, an empty rectangle. The limit of 32767 applies to XCoord and YCoord themselves,
// before the size comes in, so the left edge may lie 20 beyond it and the bottom is the held top
// plus 18.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadThemeCoordinates,
    ::testing::Values(
        CoordinateCase{"as_given", "", {10, 4, 30, 22}},
        CoordinateCase{"one_frame", "[Personality]\nButtonImgCount=1", {-30, 4, 30, 22}},
        CoordinateCase{"frames_narrower_than_a_pixel", "[Personality]\nButtonImgCount=1000", {30, 4, 30, 22}},
        CoordinateCase{"x_huge", "[Button0]\nXCoord=2000000000", {32767 - 20, 4, 32767, 22}},
        CoordinateCase{"x_negative", "[Button0]\nXCoord=-2000000000", {-32767 - 20, 4, -32767, 22}},
        CoordinateCase{"y_extremes", "[Button0]\nYCoord=-2147483648", {10, -32767, 30, -32767 + 18}}),
    [](const auto& testInfo) { return testInfo.param.name; });

// Neither number fits in 32 bits, and each must still end at the limit on its own side of zero.
TEST_F(ThemeFolder, TextShiftIsHeldToWindowCoordinates) {
    CSkinFrame frame;
    ASSERT_TRUE(
        frame.LoadTheme(writeTheme("[Personality]\nTextShift=99999999999\nTextShiftVert=-99999999999")));
    EXPECT_EQ(frame.textShift, THEME_COORD_LIMIT);
    EXPECT_EQ(frame.textShiftVert, -THEME_COORD_LIMIT);
}

TEST_F(ThemeFolder, LaterSectionsReplaceEarlierOnesOfTheSameAction) {
    CSkinFrame frame;
    // Raises the count to 6 so that the two added sections are read after the four of BASE_THEME.
    // Without the new count they would be ignored.
    ASSERT_TRUE(frame.LoadTheme(
        writeTheme("[Personality]\nButtonCount=6\n[Button4]\nButtonImage=restore2.bmp\nAction=1\nXCoord=90\n"
                   "[Button5]\nButtonImage=min.bmp\nAction=0\nXCoord=100\nYCoord=1")));
    EXPECT_EQ(frame.maximizeImage.Width(), 45);  // the first Action 1
    EXPECT_EQ(frame.restoreImage.Width(), 33);   // the third replaced the second
    // 33 / 3 = 11 gives the left edge 90 - 11 = 79. Button4 has no YCoord, which reads as 0.
    EXPECT_EQ(frame.restoreRect, (SkinRect{79, 0, 90, 18}));
    EXPECT_EQ(frame.closeImage.Width(), 36);  // the second Action 0
    // 36 / 3 = 12 gives 100 - 12 = 88. The rectangle is replaced together with the image.
    EXPECT_EQ(frame.closeRect, (SkinRect{88, 1, 100, 19}));
}

// The same frame loads a full theme and then one with only the four borders, so whatever the
// second does not name has to be cleared by the load itself.
TEST_F(ThemeFolder, ReadingAgainStartsFromNothing) {
    CSkinFrame frame;
    ASSERT_TRUE(frame.LoadTheme(writeTheme("")));
    test::writeFile(dir / "small.ini",
                    "[Personality]\nTop=top.bmp\nLeft=left.bmp\nRight=right.bmp\nBottom=bottom.bmp\n");
    ASSERT_TRUE(frame.LoadTheme(themePath("small.ini")));
    EXPECT_TRUE(frame.dialogImage.IsEmpty());
    EXPECT_TRUE(frame.closeImage.IsEmpty());
    EXPECT_TRUE(frame.maximizeImage.IsEmpty());
    EXPECT_EQ(frame.barColour, makeColourRef(207, 207, 207));
    // "UsesTran" 0: the key colour stays what the first theme made it.
    EXPECT_EQ(frame.transColour, makeColourRef(0, 255, 0));
}

// The first read stops at Button2, after Button1 has filled the maximize image. If that image
// survived into the next read, the new theme's first Action 1 section could pass for a second one
// and land in the restore image.
TEST_F(ThemeFolder, ReadingAgainAfterAFailureStartsFromNothingToo) {
    CSkinFrame frame;
    ASSERT_FALSE(frame.LoadTheme(writeTheme("[Button2]\nButtonImage=missing.bmp", "broken.ini")));
    ASSERT_FALSE(frame.maximizeImage.IsEmpty());  // left from the failed read
    ASSERT_TRUE(frame.LoadTheme(writeTheme("")));
    EXPECT_EQ(frame.maximizeImage.Width(), 45);  // not taken for the restore image
    EXPECT_EQ(frame.restoreImage.Width(), 30);
}

TEST_F(ThemeFolder, ThemeWrittenWithBackslashesOpens) {
    // This has to come first: copy_file does not create folders, so the copies below rely on the
    // one that saving this image makes.
    saveImage(dir / "skin" / "normalstyle" / "top.bmp", solidImage(40, 31, qRgb(5, 5, 5)));
    for (const char* name : {"left.bmp", "right.bmp", "bottom.bmp"}) {
        std::filesystem::copy_file(dir / name, dir / "skin" / "normalstyle" / name);
    }
    test::writeFile(dir / "skin" / "normalstyle" / "theme.ini",
                    "[Personality]\nTop=top.bmp\nLeft=left.bmp\nRight=right.bmp\nBottom=bottom.bmp\n");
    // The current folder belongs to the whole process. It is put back before the result is
    // checked, so that a failing check cannot leave later tests in a temporary folder.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(qtPath(dir.path())));
    CSkinFrame relative;
    const bool loaded = relative.LoadTheme(QStringLiteral("skin\\normalstyle\\theme.ini"));
    QDir::setCurrent(previous);
    EXPECT_TRUE(loaded);
    CSkinFrame absolute;
    EXPECT_TRUE(absolute.LoadTheme(qtPath(dir.path()) + QStringLiteral("\\skin\\normalstyle\\theme.ini")));
}

TEST_F(ThemeFolder, UnusableThemeFilesLoadNothing) {
    // Fixed pseudo-random bytes, the same on every run. As 7919 is odd, each stretch of 256 bytes
    // contains every byte value once, zero and line ends included.
    std::string binary(4096, '\0');
    for (size_t i = 0; i < binary.size(); ++i) {
        binary[i] = static_cast<char>((i * 7919 + 13) % 256);
    }
    test::writeFile(dir / "binary.ini", binary);
    std::filesystem::create_directory(dir / "folder.ini");
    // A complete theme padded with empty lines to one byte over the limit, so its size is the only
    // reason to refuse it.
    std::string oversized = BASE_THEME;
    oversized.resize(THEME_FILE_MAX_BYTES + 1, '\n');
    test::writeFile(dir / "oversized.ini", oversized);
    for (const char* name : {"missing.ini", "binary.ini", "folder.ini", "oversized.ini"}) {
        CSkinFrame frame;
        EXPECT_FALSE(frame.LoadTheme(themePath(name))) << name;
        // The dialog image is the first one loaded, so an empty one shows that the load ended
        // before any image.
        EXPECT_TRUE(frame.dialogImage.IsEmpty()) << name;
        ButtonSkin buttons;
        EXPECT_FALSE(buttons.LoadButtonSkin(themePath(name))) << name;
        EXPECT_FALSE(buttons.loaded) << name;
    }
}

// Reading the theme again for each key would be slow and could mix two states of a file that
// changes meanwhile.
TEST_F(ThemeFolder, ThemeFileIsReadOnceForAllItsKeys) {
    const QString path = writeTheme("");
    // Created after the theme is written and before it is loaded, so that only the openings made
    // by LoadTheme fall within the watch.
    const test::FileOpenings counter(dir.path());
    if (!counter.watching()) {
        GTEST_SKIP() << "inotify is not available here";
    }
    CSkinFrame frame;
    ASSERT_TRUE(frame.LoadTheme(path));
    const std::map<std::string, int> opened = counter.counts();
    // at() throws if the name was never opened, which fails the test as a wrong count would.
    EXPECT_EQ(opened.at("theme.ini"), 1);
    for (const char* image : {"top.bmp", "left.bmp", "close.bmp", "min.bmp"}) {
        EXPECT_EQ(opened.at(image), 1) << image;
    }
}

struct FaceCase {
    const char* name;
    const char* lines;
    std::vector<int> slices;  // top, bottom, left, right
};

class LoadButtonSkinSlices : public ThemeFolder, public ::testing::WithParamInterface<FaceCase> {};

// The face is 250 x 20 in five frames of 50.
TEST_P(LoadButtonSkinSlices, SlicesStayInAFrame) {
    ButtonSkin skin;
    // The lines go under [Buttons], ahead of the 3, 4, 5 and 6 of BASE_THEME, which hold for the
    // keys a case does not give.
    ASSERT_TRUE(skin.LoadButtonSkin(writeTheme(std::string("[Buttons]\n") + GetParam().lines)));
    EXPECT_TRUE(skin.loaded);
    EXPECT_EQ(skin.image.Width(), 250);
    EXPECT_EQ(skin.trans, 1);
    EXPECT_EQ((std::vector<int>{skin.topHeight, skin.bottomHeight, skin.leftWidth, skin.rightWidth}),
              GetParam().slices);
}

// Heights are held to 0 to 20 and widths to 0 to 50, which is one frame (250 / 5) and not the
// whole image: RightWidth=60 becomes 50. Text that is no number, or no text at all, reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadButtonSkinSlices,
    ::testing::Values(FaceCase{"as_given", "", {3, 4, 5, 6}},
                      FaceCase{"negative", "TopHeight=-4\nLeftWidth=-1", {0, 4, 0, 6}},
                      FaceCase{"larger_than_a_frame", "BottomHeight=100\nRightWidth=60", {3, 20, 5, 50}},
                      FaceCase{"junk", "TopHeight=x\nLeftWidth=", {0, 4, 0, 6}}),
    [](const auto& testInfo) { return testInfo.param.name; });

// The three loads share one record and their order matters: the truncated face clears it, so the
// empty "Bitmap", which must find the old face still there, has to come before.
TEST_F(ThemeFolder, ButtonSkinFailures) {
    ButtonSkin skin;
    ASSERT_TRUE(skin.LoadButtonSkin(writeTheme("")));
    // An empty "Bitmap" leaves the record as it was.
    EXPECT_FALSE(skin.LoadButtonSkin(writeTheme("[Buttons]\nBitmap=", "empty.ini")));
    EXPECT_TRUE(skin.loaded);
    EXPECT_EQ(skin.image.Width(), 250);
    // A face that does not load takes the old one with it.
    EXPECT_FALSE(skin.LoadButtonSkin(writeTheme("[Buttons]\nBitmap=truncated.bmp", "broken.ini")));
    EXPECT_FALSE(skin.loaded);
    EXPECT_TRUE(skin.image.IsEmpty());
}

// What the program says of a theme on standard error: the file used or refused and why, then the values
// it read otherwise than written. In the expected text %T stands for the theme's path and %D for its
// folder.
struct ReportCase {
    const char* label;
    std::string lines;  // put in front of the complete theme; "-" reads a file that does not exist
    std::string expected;
};

class ThemeReports : public ThemeFolder, public ::testing::WithParamInterface<ReportCase> {};

// One ThemeFile serves both loads and then the report, which takes its remarks from it. The report
// must therefore come last; made earlier, it would lack what the loads found.
TEST_P(ThemeReports, SayWhichThemeWasUsedAndWhatWasReadOtherwise) {
    const ReportCase& c = GetParam();
    const QString path = c.lines == "-" ? themePath("missing.ini") : writeTheme(c.lines);
    const ThemeFile theme = ThemeFile::Read(path);
    CSkinFrame frame;
    // Only the frame decides whether the theme counts as used. A push button face that fails adds
    // a remark but leaves the first line at "used".
    const bool used = frame.LoadTheme(theme, path);
    ButtonSkin buttons;
    buttons.LoadButtonSkin(theme, path);
    QString expected = QString::fromStdString(c.expected);
    expected.replace(QStringLiteral("%T"), path).replace(QStringLiteral("%D"), qtPath(dir.path()));
    EXPECT_EQ(ThemeReport(path, used, theme), expected.toStdString());
}

// Remarks follow the order in which the keys are read, not their order in the file: button_slices
// writes LeftWidth first, but TopHeight is reported first. One slice can give two remarks:
// TopBotHeight=99999 is read as 40, which puts the end at 0, before the start at 10, so the middle
// shrinks to the pixel at 10. After a stop, only the key that caused it is reported for the frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThemeReports,
    ::testing::Values(
        ReportCase{"complete", "", "corvelle: theme %T: used\n"},
        ReportCase{
            "negative_slice", "[Personality]\nTopTopHeight=-50",
            "corvelle: theme %T: used\n"
            "corvelle: theme %T: [Personality] TopTopHeight=-50 is out of range (0 to 39); read as 0\n"},
        ReportCase{
            "slices_past_the_image", "[Personality]\nTopBotHeight=99999\nLeftTopHeight=100000",
            "corvelle: theme %T: used\n"
            "corvelle: theme %T: [Personality] TopBotHeight=99999 is out of range (0 to 40); read as 40\n"
            "corvelle: theme %T: [Personality] TopTopHeight and TopBotHeight leave no middle in an image 40 "
            "pixels long; the middle is read as the one pixel at 10\n"
            "corvelle: theme %T: [Personality] LeftTopHeight=100000 is out of range (0 to 49); read as 49\n"
            "corvelle: theme %T: [Personality] LeftTopHeight and LeftBotHeight leave no middle in an image "
            "50 "
            "pixels long; the middle is read as the one pixel at 49\n"},
        ReportCase{"button_slices", "[Buttons]\nLeftWidth=-20\nTopHeight=1000",
                   "corvelle: theme %T: used\n"
                   "corvelle: theme %T: [Buttons] TopHeight=1000 is out of range (0 to 20); read as 20\n"
                   "corvelle: theme %T: [Buttons] LeftWidth=-20 is out of range (0 to 50); read as 0\n"},
        ReportCase{"coordinate_beyond_any_window", "[Button0]\nXCoord=99999",
                   "corvelle: theme %T: used\n"
                   "corvelle: theme %T: [Button0] XCoord=99999 is out of range (-32767 to 32767); read as "
                   "32767\n"},
        ReportCase{
            "button_face_unreadable", "[Buttons]\nBitmap=corrupt.bmp",
            "corvelle: theme %T: used\n"
            "corvelle: theme %T: [Buttons] Bitmap=corrupt.bmp: the image %D/corrupt.bmp cannot be read; "
            "the push buttons keep their plain look\n"},
        ReportCase{
            "top_image_missing", "[Personality]\nTop=nothere.bmp",
            "corvelle: theme %T: not used, its frame cannot be drawn; the window keeps its plain frame\n"
            "corvelle: theme %T: [Personality] Top=nothere.bmp: the image %D/nothere.bmp cannot be read\n"},
        ReportCase{
            "no_frame_count", "[Personality]\nButtonImgCount=0",
            "corvelle: theme %T: not used, its frame cannot be drawn; the window keeps its plain frame\n"
            "corvelle: theme %T: [Personality] ButtonImgCount=0 is out of range (1 or more)\n"},
        ReportCase{
            "caption_button_unreadable", "[Button1]\nButtonImage=truncated.bmp",
            "corvelle: theme %T: not used, its frame cannot be drawn; the window keeps its plain frame\n"
            "corvelle: theme %T: [Button1] ButtonImage=truncated.bmp: the image %D/truncated.bmp cannot be "
            "read\n"},
        ReportCase{
            "no_such_file", "-",
            "corvelle: theme %T: not used, there is no such file; the window keeps its plain frame\n"}),
    test::LabelName());

// Nothing is loaded here: the reason for the refusal comes from ThemeFile::Read alone.
TEST_F(ThemeFolder, ReportsAFolderAndAFileTooLarge) {
    const QString folder = qtPath(dir / "folder.bmp");
    EXPECT_EQ(ThemeReport(folder, false, ThemeFile::Read(folder)),
              "corvelle: theme " + folder.toStdString() +
                  ": not used, it is not a regular file; the window keeps its plain frame\n");
    test::writeFile(dir / "large.ini", std::string(THEME_FILE_MAX_BYTES + 1, ';'));
    const QString large = themePath("large.ini");
    EXPECT_EQ(ThemeReport(large, false, ThemeFile::Read(large)),
              "corvelle: theme " + large.toStdString() + ": not used, it is larger than " +
                  std::to_string(THEME_FILE_MAX_BYTES) + " bytes; the window keeps its plain frame\n");
}

}  // namespace
}  // namespace corvelle
