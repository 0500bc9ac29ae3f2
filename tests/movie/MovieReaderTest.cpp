// The movie reader on real movies that load files, and on movies written here for what real ones do not
// show: every compression, every place a name hides, and damaged, cut and hostile movies.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "movie/ByteSource.h"
#include "movie/LoadedFileName.h"
#include "movie/MovieReader.h"
#include "tests/movie/MovieBuilder.h"
#include "tests/support/TestData.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::MovieKind;

using Names = std::vector<std::pair<std::string, std::string>>;

// The pairs keep the movie's order and any duplicates, so comparing them with an expected list
// checks which names were found, how each was found, their order and that nothing extra came
// along.
Names namesOf(const MovieNames& movie) {
    Names out;
    for (const MovieName& name : movie.names) {
        out.emplace_back(name.text, name.how);
    }
    return out;
}

// The peak resident memory of this process so far, in KiB.
long peakMemoryKiB() {
    // Linux keeps this figure as a high-water mark that never falls, so the difference of two
    // readings shows only growth past the earlier peak. Without the file or the line the result is
    // 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // The six characters of "VmHWM:" are dropped; stol then skips the blanks before the
            // number and stops at the unit after it.
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// Tests that loop over these run the same tags through each compression and expect the same names,
// so a difference points at the unpacking and not at the tag reading.
constexpr MovieKind ALL_KINDS[] = {MovieKind::Stored, MovieKind::Zlib, MovieKind::Lzma};

const char* kindName(MovieKind kind) {
    return kind == MovieKind::Stored ? "FWS" : kind == MovieKind::Zlib ? "CWS" : "ZWS";
}

TEST(MovieReader, RealMoviesNameTheFilesTheyLoad) {
    CORVELLE_REQUIRE_SHARED_TESTDATA();
    const struct {
        const char* folder;
        Names names;
    } cases[] = {
        {"avm1_load_vars", {{"testvars.txt", "ConstantPool"}, {"bogus.txt", "ConstantPool"}}},
        {"avm1_loadmovie", {{"target.swf", "GetURL2 loadMovie"}}},
        {"avm1_mcl_loadclip", {{"target.swf", "ConstantPool"}, {"invalid.txt", "ConstantPool"}}},
        {"avm1_sound_load_start", {{"noise.mp3", "ConstantPool"}}},
        {"avm1_xml_load", {{"whataload.xml", "ConstantPool"}}},
        {"avm2_loader_events", {{"./loadable.swf?paramOne=ValOne&paramTwo=ValTwo", "DoABC"}}},
        {"avm2_url_loader", {{"data.txt", "DoABC"}, {"data.bin", "DoABC"}, {"missingFile.bin", "DoABC"}}},
        {"import_assets_avm1_imports_avm1", {{"right_eye.swf", "ImportAssets2"}}},
    };
    for (const auto& c : cases) {
        // Each case has its own folder under multifile, and the movie in it is called test.swf.
        FileSource source(test::sharedTestData() / "multifile" / c.folder / "test.swf");
        const Result<MovieNames> read = readMovieNames(source);
        // This check does not end the test, so one movie that fails still lets the remaining
        // folders be tried; the folder in the message tells which it was.
        EXPECT_TRUE(read.ok()) << c.folder << ": " << read.reason;
        EXPECT_EQ(namesOf(read.value), c.names) << c.folder;
    }
}

// The real movies without names read to their end in each compression; the broken ones say why.
TEST(MovieReader, RealMoviesReadCleanlyOrSayWhyNot) {
    CORVELLE_REQUIRE_SHARED_TESTDATA();
    for (const auto& entry : fs::directory_iterator(test::sharedTestData() / "movies")) {
        if (entry.path().extension() != ".swf") {
            continue;
        }
        const std::string name = entry.path().filename().string();
        FileSource source(entry.path());
        const Result<MovieNames> read = readMovieNames(source);
        if (name == "ruffle-shumway-empty.swf" || name == "ruffle-shumway-invalid.swf") {
            EXPECT_FALSE(read.ok()) << name;
            EXPECT_FALSE(read.value.isMovie) << name;
            EXPECT_EQ(read.reason, "not a Flash movie") << name;
        } else if (name == "ruffle-lzma-malformed-length.swf") {
            // Only the reason is checked for this movie: a declared length of 1 byte cannot even
            // cover the header that states it.
            EXPECT_EQ(read.reason, "the movie's header is damaged: it declares 1 bytes");
        } else {
            EXPECT_TRUE(read.ok()) << name << ": " << read.reason;
            // The message after the check is built only when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(read.value.problems.empty()) << name << ": " << read.value.problems.front();
        }
    }
}

// Every place a movie names a file, in each of the three compressions.
TEST(MovieReader, FindsNamesInActionsSpritesButtonsImportsAndAbc) {
    using namespace test;
    // Constant 0 is "levels/one.swf", and the GetURL2 that takes it makes it a loadMovie name, not
    // a ConstantPool one. The 0x40 and 0xC0 flags differ in the 0x80 bit, which turns loadMovie
    // into loadVariables. The sentence with two.swf in it and the page address opened in _blank
    // must not be reported.
    const std::string actions = constantPool({"levels/one.swf", "trace me", "Loading two.swf now"}) +
                                pushConstant(0) + pushStrings({"_root.holder"}) + getUrl2(0x40) +
                                getUrl("http://example.com/", "_blank") + getUrl("menu.swf", "_level1") +
                                pushStrings({"data/vars.txt?x=1", "_root"}) + getUrl2(0xC0);
    const std::string sprite = defineSprite(1, doAction(pushStrings({"sprite/music.mp3"})));
    // DefineButton2: id, flags, an offset of 2 to the one condition, then the condition's actions.
    const std::string buttonActions = getUrl("button.xml", "");
    // Read with the low byte first: id 2, flags 0, offset 2, then a size of 0, which marks the
    // last condition, and its empty event flags. The length 9 is given because the literal holds
    // zero bytes that would otherwise end it.
    std::string button("\x02\x00\x00\x02\x00\x00\x00\x00\x00", 9);
    // The zero byte is the end action that closes the condition's action list.
    button += buttonActions + '\0';
    const std::string tags =
        doAction(actions) + sprite + swfTag(34, button) + importAssets("lib.swf", false) +
        importAssets("lib2.swf", true) +
        doAbc2(abcBlock({"com.example.swf", "assets/bg.png", "Main", "com.example.swf/x.swf"}, {1}));
    // The order is that of the tags: three names from the main actions, then the sprite, the
    // button, both imports and the ABC block. "com.example.swf" is left out although it ends like
    // a file, while "com.example.swf/x.swf" is kept.
    const Names expected = {
        {"levels/one.swf", "GetURL2 loadMovie"},
        {"menu.swf", "GetURL _level1"},
        {"data/vars.txt?x=1", "GetURL2 loadVariables"},
        {"sprite/music.mp3", "Push"},
        {"button.xml", "GetURL"},
        {"lib.swf", "ImportAssets"},
        {"lib2.swf", "ImportAssets2"},
        {"assets/bg.png", "DoABC"},
        {"com.example.swf/x.swf", "DoABC"},
    };
    for (const MovieKind kind : ALL_KINDS) {
        // No length is declared here, and both an empty problem list and the full list of names
        // are required, so a name lost with a note would fail too.
        const Result<MovieNames> read = readMovieNames(swfMovie(tags, kind));
        EXPECT_TRUE(read.ok()) << kindName(kind) << ": " << read.reason;
        EXPECT_EQ(namesOf(read.value), expected) << kindName(kind);
        EXPECT_TRUE(read.value.problems.empty()) << kindName(kind);
    }
}

TEST(MovieReader, FindsNamesInClipEventActions) {
    using namespace test;
    // PlaceObject2 with a character, a name and clip actions: one key-press event (with its key code) and
    // one load event, in a version 6 movie whose event flags are four bytes wide.
    const std::string keyActions = std::string(1, '\x20') + getUrl("key.swf", "_level2") + '\0';
    // A load event has no key code, so its actions start at once; in the key-press record above,
    // the 0x20 byte comes first and counts towards the record's size.
    const std::string loadActions = pushStrings({"clip/load.xml"}) + '\0';
    // 0xA2 is 0x80 for clip actions, 0x20 for the name and 0x02 for the character. Depth and
    // character follow as 16-bit numbers, low byte first.
    std::string place("\xA2\x01\x00\x05\x00", 5);  // clip actions, name, character; depth 1; character 5
    place += std::string("clip\0", 5);
    place += std::string("\x00\x00\x00\x00\x02\x00", 6);  // reserved, all events
    // Each record is its event flags, a 32-bit size and its actions. The size is written as one
    // byte and three zeros, which holds only while the actions stay under 256 bytes.
    place += std::string("\x00\x00\x02\x00", 4) + std::string(1, static_cast<char>(keyActions.size())) +
             std::string(3, '\0') + keyActions;
    place += std::string("\x01\x00\x00\x00", 4) + std::string(1, static_cast<char>(loadActions.size())) +
             std::string(3, '\0') + loadActions;
    // Four zero bytes where the next event flags would stand end the list; they are as wide as the
    // flags, so they too depend on version 6.
    place += std::string(4, '\0');
    const Result<MovieNames> read = readMovieNames(swfMovie(swfTag(26, place), MovieKind::Zlib, 6));
    EXPECT_TRUE(read.ok()) << read.reason;
    EXPECT_EQ(namesOf(read.value), (Names{{"key.swf", "GetURL _level2"}, {"clip/load.xml", "Push"}}));
}

TEST(LoadedFileName, TellsFileNamesFromOtherStrings) {
    // The cases judge the look of a string, not where it leads: "../../etc/passwd.swf" counts as a
    // file. A query or fragment after the ending does not matter, nor does upper case. An ending
    // alone, such as ".swf", is not a name, and neither is a name inside a sentence, a list or a
    // piece of script.
    const struct {
        const char* text;
        bool file;
    } cases[] = {
        {"intro.swf", true},
        {"levels/level1.swf", true},
        {"../data/config.xml", true},
        {"/media/theme.mp3", true},
        {"http://cdn.example.com/game/assets.swf", true},
        {"https://example.com/video.flv?start=10", true},
        {"./loadable.swf?paramOne=ValOne&paramTwo=ValTwo", true},
        {"//example.com/a.swf", true},
        {"IMAGES/LOGO.PNG", true},
        {"file:///etc/passwd.swf", true},
        {"C:\\games\\level.swf", true},
        {"../../etc/passwd.swf", true},
        {"data.json#part", true},
        {"styles.css", true},
        {"missingFile.bin", true},
        {"Loading level1.swf now", false},
        {"level1.swf:", false},
        {"file=intro.swf", false},
        {"a.swf,b.swf", false},
        {"C:\\dev\\src;com\\example;Main.as", false},
        {"com.example.Main", false},
        {"http://www.adobe.com/2006/mxml", false},
        {"javascript:play('a.swf')", false},
        {"mailto:someone@example.com.txt", false},
        {"onLoad:data.xml", false},
        {".swf", false},
        {"swf", false},
        {"folder/", false},
        {"", false},
        {"readme.pdf", false},
        {"trace(\"a.swf\")", false},
        {"<img src=\"a.png\">", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(looksLikeLoadedFile(c.text), c.file) << c.text;
    }
}

TEST(MovieReader, MoviesOlderThanUnicodeAreReadInTheirCodePage) {
    using namespace test;
    // Version 5 is the last before strings became UTF-8. The single byte 0xFA is u with an acute
    // accent in the Western code page and must come out as the two UTF-8 bytes C3 BA.
    const Result<MovieNames> read =
        readMovieNames(swfMovie(doAction(pushStrings({"m\xfasica.mp3"})), MovieKind::Stored, 5));
    // This check ends the test when it fails, because the next line indexes the first name.
    ASSERT_EQ(read.value.names.size(), 1u) << read.reason;
    EXPECT_EQ(read.value.names[0].text, "m\xc3\xbasica.mp3");
}

// A damaged or hostile movie ends with a clear reason, quickly and in little memory; what came before the
// damage stays.
TEST(MovieReader, DamagedAndHostileMoviesSayWhatIsWrong) {
    using namespace test;
    // Most cases put this tag first, so its one name shows whether the reader kept what it had
    // found before the damage.
    const std::string named = doAction(pushStrings({"first.swf"}));
    // The loop wraps this tag in 20 sprites, one inside the other, with ids 1 to 20. That is past
    // the limit of 16, so "deep.swf" must not be reported.
    std::string nested = doAction(pushStrings({"deep.swf"}));
    for (int depth = 0; depth < 20; ++depth) {
        nested = defineSprite(static_cast<uint16_t>(depth + 1), nested);
    }
    // A sprite whose inner tag claims more bytes than the sprite holds.
    const std::string overrun = defineSprite(1, swfTag(12, std::string(10, '\0')).substr(0, 2) + "\xff\xff");
    // The flag named says whether "first.swf" survives. Cut at 40 bytes, the stored movie still
    // holds the first tag whole; the cut compressed ones are expected to yield no name. Bytes 0x55
    // 0x55 fail zlib's header check because 0x5555 is 21845, which leaves 21 when divided by 31.
    // The LZMA dictionary size FF FF FF FF is just under 4 GiB. Lengths are given wherever a
    // literal holds zero bytes.
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
        bool named;
    } cases[] = {
        {"version 0", "FWS" + std::string(1, '\0') + std::string("\x20\x00\x00\x00", 4) + named,
         "not a Flash movie", false},
        {"header too short", "CWS\x0a", "not a Flash movie", false},
        {"declares less than its header", std::string("FWS\x0a\x04\x00\x00\x00", 8),
         "the movie's header is damaged: it declares 4 bytes", false},
        {"stored movie cut short", swfMovie(named + swfTag(2, std::string(100, 'x'))).substr(0, 40),
         "the movie is cut short", true},
        {"zlib movie cut short",
         swfMovie(named + swfTag(2, std::string(1000, 'x')), MovieKind::Zlib).substr(0, 30),
         "the movie is cut short", false},
        {"lzma movie cut short",
         swfMovie(named + swfTag(2, std::string(1000, 'x')), MovieKind::Lzma).substr(0, 40),
         "the movie is cut short", false},
        {"zlib data damaged", swfMovie(named, MovieKind::Zlib).substr(0, 8) + std::string(40, '\x55'),
         "the movie's zlib data is damaged: incorrect header check", false},
        {"lzma properties missing", std::string("ZWS\x0d\x40\x00\x00\x00\x10\x00", 10),
         "the movie is cut short in its LZMA properties", false},
        {"lzma dictionary too large",
         std::string("ZWS\x0d\xff\xff\xff\xff\x10\x00\x00\x00\x5d\xff\xff\xff\xff", 17) +
             std::string(64, '\0'),
         "the movie's LZMA dictionary needs more than 256 MiB", false},
        {"sprites nested 20 deep", swfMovie(named + nested), "sprites are nested more than 16 deep", true},
        {"a tag runs past its sprite", swfMovie(named + overrun), "a tag runs past the end of its sprite",
         true},
    };
    for (const auto& c : cases) {
        // A steady clock is used so that a change of the system time cannot upset the five-second
        // limit.
        const auto start = std::chrono::steady_clock::now();
        const Result<MovieNames> read = readMovieNames(c.bytes);
        // Comparing the outcome itself, not just ok(), keeps a failure apart from a cancelled
        // read.
        EXPECT_EQ(read.outcome, Outcome::Failed) << c.name;
        EXPECT_EQ(read.reason, c.reason) << c.name;
        // The value is looked at even though the read failed, since a failed result still carries
        // the names found so far.
        EXPECT_EQ(read.value.names.size(), c.named ? 1u : 0u) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
    }
}

TEST(MovieReader, DamagedScriptsAreNotedAndTheRestIsRead) {
    using namespace test;
    // A push record whose length runs past its DoAction, then a good tag.
    const std::string broken = swfTag(12, pushStrings({"before.swf"}) + std::string("\x96\xff\x00", 3));
    // The bytes 96 FF 00 are a push action that claims 255 bytes of data where none follow.
    const Result<MovieNames> read = readMovieNames(swfMovie(broken + doAction(pushStrings({"after.swf"}))));
    // Damage inside a script is only noted as a problem, so the read succeeds; "before.swf", from
    // the same tag, stays as well.
    EXPECT_TRUE(read.ok()) << read.reason;
    EXPECT_EQ(namesOf(read.value), (Names{{"before.swf", "Push"}, {"after.swf", "Push"}}));
    ASSERT_EQ(read.value.problems.size(), 1u);
    EXPECT_EQ(read.value.problems[0], "tag 12 is damaged: a record runs past the end of its tag");
}

// Declared lengths bound the work: a movie that declares 4 GiB but holds a few bytes is cut short at once;
// a compressed stream that runs on past the declared length is read only up to it.
TEST(MovieReader, DeclaredLengthBoundsTheWork) {
    using namespace test;
    // One MiB of filler separates the two names, so a limit that falls inside it yields the first
    // name and not the last.
    const std::string tags = doAction(pushStrings({"early.swf"})) + swfTag(2, std::string(1 << 20, 'x')) +
                             doAction(pushStrings({"late.swf"}));
    // Taken after the tags are built, so that their own memory is not counted as growth.
    const long before = peakMemoryKiB();
    for (const MovieKind kind : ALL_KINDS) {
        const std::string whole = swfMovie(tags, kind);
        // The header declares 0xFFFFFFFF bytes, one short of 4 GiB, while only the first 100 bytes
        // of the movie are handed over.
        const Result<MovieNames> huge = readMovieNames(swfMovie(tags, kind, 10, 0xFFFFFFFFu).substr(0, 100));
        EXPECT_EQ(huge.reason, "the movie is cut short") << kindName(kind);
        // Declared to end in the middle of the large tag: the stream beyond is never read.
        const Result<MovieNames> capped = readMovieNames(swfMovie(tags, kind, 10, 4096));
        EXPECT_EQ(capped.reason, "the movie is cut short") << kindName(kind);
        EXPECT_EQ(namesOf(capped.value), (Names{{"early.swf", "Push"}})) << kindName(kind);
        // The same tags with their true length read well, so the two failures above come from the
        // declared length alone.
        EXPECT_TRUE(readMovieNames(whole).ok()) << kindName(kind);
    }
    // The readings are in KiB, so 64 * 1024 is 64 MiB.
    EXPECT_LT(peakMemoryKiB() - before, 64 * 1024) << "reading took more than 64 MiB";
}

// A constant pool (and an ABC pool) of 65,535 file names: the first thousand are kept, the rest counted.
TEST(MovieReader, HugePoolsAreCutAtTheLimitAndCounted) {
    using namespace test;
    std::vector<std::string> abcStrings;
    for (int i = 0; i < 65535; ++i) {
        abcStrings.push_back("f" + std::to_string(i) + ".txt");
    }
    const long before = peakMemoryKiB();
    for (const MovieKind kind : ALL_KINDS) {
        const Result<MovieNames> abc = readMovieNames(swfMovie(doAbc2(abcBlock(abcStrings)), kind));
        EXPECT_TRUE(abc.ok()) << abc.reason;
        // This is the limit in force when no options are passed, and names past it are counted
        // instead of stored: 65,535 - 1,000 = 64,535.
        EXPECT_EQ(abc.value.names.size(), 1000u);
        EXPECT_EQ(abc.value.names.front().text, "f0.txt");
        EXPECT_EQ(abc.value.namesLeftOut, 64535u);
    }
    // An action's length has 16 bits: 5,000 names fill one constant pool.
    std::string small;
    // Each name ends in a zero byte. Together they take 48,890 bytes, which with the two-byte
    // count makes 48,892 and still fits the 16-bit length; many more names would overflow it.
    for (int i = 0; i < 5000; ++i) {
        small += "g" + std::to_string(i) + ".xml" + '\0';
    }
    std::string record("\x88", 1);
    const std::string count("\x88\x13", 2);  // 5000
    const size_t length = count.size() + small.size();
    // The length goes low byte first: 48,892 is 0xBEFC, written as FC BE.
    record += static_cast<char>(length & 0xFF);
    record += static_cast<char>(length >> 8);
    const Result<MovieNames> actions = readMovieNames(swfMovie(swfTag(12, record + count + small + '\0')));
    EXPECT_TRUE(actions.ok()) << actions.reason;
    EXPECT_EQ(actions.value.names.size(), 1000u);
    // Of the 5,000 names 1,000 are kept, so 4,000 remain to be counted.
    EXPECT_EQ(actions.value.namesLeftOut, 4000u);
    EXPECT_LT(peakMemoryKiB() - before, 64 * 1024);
}

TEST(MovieReader, StopsWhenCancelled) {
    using namespace test;
    // The flag is set before the read starts, so the outcome does not depend on timing. The
    // options hold only its address, so it must outlive the call.
    std::atomic<bool> cancel{true};
    MovieReadOptions options;
    options.cancel = &cancel;
    const Result<MovieNames> read =
        readMovieNames(swfMovie(doAction(pushStrings({"a.swf"})), MovieKind::Zlib), options);
    EXPECT_EQ(read.outcome, Outcome::Cancelled);
}

TEST(MovieReader, OversizedScriptTagsArePassedOverAndSaid) {
    using namespace test;
    MovieReadOptions options;
    options.maxScriptTagSize = 100;
    // The push takes 12 bytes, the filler 200 and the end action 1, which makes the 213 bytes
    // named in the message below.
    const std::string big = doAction(pushStrings({"big.swf"}) + std::string(200, '\x01'));
    const Result<MovieNames> read =
        readMovieNames(swfMovie(big + doAction(pushStrings({"small.swf"}))), options);
    // Passing over a tag is no failure: the next script, well under the limit, is still read, and
    // the skipped one shows only among the problems.
    EXPECT_TRUE(read.ok());
    EXPECT_EQ(namesOf(read.value), (Names{{"small.swf", "Push"}}));
    ASSERT_EQ(read.value.problems.size(), 1u);
    EXPECT_EQ(read.value.problems[0], "a script tag of 213 bytes was passed over (more than 100)");
}

}  // namespace
}  // namespace corvelle
