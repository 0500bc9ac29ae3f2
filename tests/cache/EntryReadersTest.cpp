/*
 * Builds browser cache entries as byte strings and checks what the readers of two formats, and the
 * parsers of their keys and response heads, make of them. Well-formed entries must give the URL,
 * the body's place in the file and the head. Damaged ones, many of them a good entry with one
 * change, must be refused with a reason. Two small adapters let the damage fixture and the prefix
 * test call both readers in the same way. The offsets in the damaging lambdas count on the layout
 * the builders produce, so a change there must be followed here.
 */
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cache/Cache2Entry.h"
#include "cache/ResponseHead.h"
#include "cache/SimpleCacheEntry.h"
#include "tests/cache/CacheEntryBuilders.h"
#include "tests/support/CaseNames.h"

namespace corvelle {
namespace {

using test::Cache2Parts;
using test::PrintTo;
using test::SimpleCacheParts;

// Its signature matches that of readCache2, since DamagedEntry takes either one as a template
// argument and the prefix test picks between them.
Result<CacheEntry> readSimple(const std::string& file) {
    MemoryEntryBytes bytes(file);
    return readSimpleCacheEntry(bytes);
}

Result<CacheEntry> readCache2(const std::string& file) {
    MemoryEntryBytes bytes(file);
    return readCache2Entry(bytes);
}

// Overwrites four bytes in place, lowest byte first: 4 becomes 04 00 00 00. Nothing checks the
// range, so at + 3 must lie inside the file.
void putLittle32(std::string& file, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        file[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Highest byte first, the order of the numbers patched in cache2 entries: 0xFFFFFF becomes 00 FF
// FF FF. Here too at + 3 must lie inside the file.
void putBig32(std::string& file, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        file[at + i] = static_cast<char>((value >> (8 * (3 - i))) & 0xFF);
    }
}

TEST(SimpleCacheEntry, FindsTheUrlBodyAndHead) {
    SimpleCacheParts parts;
    parts.body = "FWS\x0a body";
    // The blanks around gzip must be gone from the parsed value.
    parts.head = test::simpleCacheHead({"HTTP/1.1 200 OK", "Content-Encoding:  gzip ", "Content-Length: 9"});
    const std::string file = test::simpleCacheEntry(parts);
    const auto entry = readSimple(file);
    ASSERT_TRUE(entry.ok()) << entry.reason;
    EXPECT_EQ(entry.value.url, "http://example.com/games/movie.swf");
    // Offset and length refer to the whole file, so cutting them out of it proves the place as
    // well as the size. The body is 9 bytes: 4 up to the line feed and 5 after it.
    EXPECT_EQ(file.substr(entry.value.bodyOffset, entry.value.bodyLength), parts.body);
    EXPECT_EQ(entry.value.head.status, 200);
    EXPECT_EQ(entry.value.head.contentEncoding, "gzip");
    EXPECT_EQ(entry.value.head.contentLength, 9u);
    EXPECT_FALSE(entry.value.truncated);
    EXPECT_TRUE(entry.value.bodyCrc);
}

TEST(SimpleCacheEntry, ReadsEveryFormOfTheResponseInfo) {
    struct Case {
        const char* label;
        uint32_t responseFlags;
        uint32_t extraFlags;
        // Switches the body's CRC and the key's hash together. The hash takes 32 bytes near the
        // file's end, so the row without it shows that the reader finds body and head either way.
        bool crcAndKeyHash;
        bool truncated;
    };
    // Bit 12 of responseFlags decides truncated: both rows that set it expect true, one with extra
    // flags and one without. Bit 31 is set in the two rows whose extraFlags are not zero.
    const Case cases[] = {
        {"plain", 3, 0, true, false},
        {"cut off", 3 | (1u << 12), 0, true, true},
        {"extra flags with a third time", 3 | (1u << 31), 4 | 2, true, false},
        {"extra flags without it", 3 | (1u << 31) | (1u << 12), 1, true, true},
        {"no CRC and no key hash", 3, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SimpleCacheParts parts;
        parts.body = "CWS\x0a body";
        parts.responseFlags = c.responseFlags;
        parts.extraFlags = c.extraFlags;
        parts.bodyCrc = c.crcAndKeyHash;
        parts.keySha256 = c.crcAndKeyHash;
        const std::string file = test::simpleCacheEntry(parts);
        const auto entry = readSimple(file);
        ASSERT_TRUE(entry.ok()) << entry.reason;
        EXPECT_EQ(entry.value.truncated, c.truncated);
        EXPECT_EQ(entry.value.bodyCrc.has_value(), c.crcAndKeyHash);
        EXPECT_EQ(file.substr(entry.value.bodyOffset, entry.value.bodyLength), parts.body);
        EXPECT_EQ(entry.value.head.status, 200);
    }
}

// Shared by the key tests of both formats. A url of nullopt means that the parser must find none
// in the key.
struct KeyCase {
    const char* label;
    std::string key;
    std::optional<std::string> url;
};

class SimpleCacheKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SimpleCacheKeys, GiveTheUrl) {
    EXPECT_EQ(urlFromSimpleCacheKey(GetParam().key), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SimpleCacheKeys,
    ::testing::Values(KeyCase{"a bare URL", "http://example.com/a.swf", "http://example.com/a.swf"},
                      KeyCase{"partitioned", "1/0/_dk_https://a.com https://b.com https://c.com/x.swf?v=1",
                              "https://c.com/x.swf?v=1"},
                      KeyCase{"a subframe's", "1/1/_dk_s_https://a.com https://a.com https://a.com/x.swf",
                              "https://a.com/x.swf"},
                      KeyCase{"an upload's", "12/https://a.com/upload.swf", "https://a.com/upload.swf"},
                      KeyCase{"a partitioned upload's",
                              "1/0/_dk_https://a.com https://a.com 7/https://a.com/p.swf",
                              "https://a.com/p.swf"},
                      KeyCase{"empty", "", std::nullopt},
                      KeyCase{"sites without a URL", "1/0/_dk_x y", std::nullopt},
                      KeyCase{"no scheme", "example.com/a.swf", std::nullopt},
                      KeyCase{"a control byte", "http://example.com/a\x01.swf", std::nullopt},
                      KeyCase{"a byte above ASCII", "http://example.com/caf\xc3\xa9.swf", std::nullopt},
                      KeyCase{"an empty upload ID", "/http://a.com/x.swf", std::nullopt}),
    test::LabelName());

class Cache2Keys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Cache2Keys, GiveTheUrl) {
    EXPECT_EQ(urlFromCache2Key(GetParam().key), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Cache2Keys,
    ::testing::Values(
        KeyCase{"anonymous", "a,:http://a.com/x.swf", "http://a.com/x.swf"},
        KeyCase{"no tags", ":http://a.com/x.swf", "http://a.com/x.swf"},
        KeyCase{"partitioned", "O^partitionKey=%28https%2Ca.com%29,:https://a.com/x.swf",
                "https://a.com/x.swf"},
        KeyCase{"several tags", "O^privateBrowsingId=1&userContextId=2,a,~1234,:http://a.com/x?y=1,2",
                "http://a.com/x?y=1,2"},
        KeyCase{"a doubled comma inside a tag", "a,,b:c,:http://a.com/x.swf", "http://a.com/x.swf"},
        KeyCase{"a URL without tags or colon", "http://a.com/x.swf", std::nullopt},
        KeyCase{"tags only", "a,p,", std::nullopt}, KeyCase{"empty", "", std::nullopt},
        KeyCase{"nothing after the colon", "a,:", std::nullopt}),
    test::LabelName());

TEST(Cache2Entry, FindsTheUrlBodyAndHead) {
    Cache2Parts parts;
    parts.body = "CWS\x0a compressed";
    parts.head = "HTTP/1.1 200 OK\r\ncontent-encoding: br\r\nContent-Length: 15\r\n";
    // The same parts are written under three format versions, and the reader must give the same
    // answer for each.
    for (const uint32_t version : {1u, 3u, 4u}) {
        SCOPED_TRACE(version);
        parts.version = version;
        const std::string file = test::cache2Entry(parts);
        const auto entry = readCache2(file);
        ASSERT_TRUE(entry.ok()) << entry.reason;
        EXPECT_EQ(entry.value.url, "https://example.com/games/movie.swf");
        // A cache2 file begins with the body and keeps its metadata behind it, so the body's
        // length is all that has to be worked out.
        EXPECT_EQ(entry.value.bodyOffset, 0u);
        EXPECT_EQ(file.substr(0, entry.value.bodyLength), parts.body);
        EXPECT_EQ(entry.value.head.contentEncoding, "br");
        EXPECT_EQ(entry.value.head.contentLength, 15u);
    }
    // Alternative data after the body (compiled script, for one) ends the body where it starts.
    parts.moreElements = {{"alt-data", "1;6,javascript/moz-bytecode"}};
    // The parts still carry version 4 from the last turn of the loop. The 6 after the semicolon is
    // the offset of the alternative data, so only the first 6 of the 15 body bytes count.
    const auto entry = readCache2(test::cache2Entry(parts));
    ASSERT_TRUE(entry.ok()) << entry.reason;
    EXPECT_EQ(entry.value.bodyLength, 6u);
}

struct DamageCase {
    const char* label;
    // A function and not a finished string, so the damaged bytes are built inside the test that
    // uses them.
    std::function<std::string()> file;
    const char* problem;
};

// A reader refuses the damaged file and says why.
template <Result<CacheEntry> (*READ)(const std::string&)>
class DamagedEntry : public ::testing::TestWithParam<DamageCase> {
protected:
    void expectRefused() const {
        const Result<CacheEntry> entry = READ(GetParam().file());
        EXPECT_FALSE(entry.ok());
        // The problem is looked for anywhere in the reason, so the wording around it may change
        // without breaking the rows.
        EXPECT_NE(entry.reason.find(GetParam().problem), std::string::npos) << entry.reason;
    }
};

// TEST_P pastes the fixture's name into identifiers, which a template with arguments cannot
// survive, so each reader gets a subclass with a plain name.
class DamagedSimpleCacheEntry : public DamagedEntry<readSimple> {};

TEST_P(DamagedSimpleCacheEntry, IsRefusedWithAReason) {
    expectRefused();
}

// The file is taken by value: the change works on this copy, and the copy is what comes back.
std::string withChange(std::string file, const std::function<void(std::string&)>& change) {
    change(file);
    return file;
}

std::string simpleEntry() {
    SimpleCacheParts parts;
    parts.body = test::fwsMovie(100);
    return test::simpleCacheEntry(parts);
}

std::string simpleEntryWith(const std::function<void(std::string&)>& change) {
    return withChange(simpleEntry(), change);
}

// In a simple entry the rows patch the version at 8, the key length at 12 and, 8 bytes before the
// end, the length of the response info. A patched row changes one thing only, so that the reason
// given can be tied to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedSimpleCacheEntry,
    ::testing::Values(
        DamageCase{"empty", [] { return std::string(); }, "too short"},
        DamageCase{"cut after the header", [] { return simpleEntry().substr(0, 60); }, "too short"},
        DamageCase{"another magic number", [] { return simpleEntryWith([](std::string& f) { f[0] = 'x'; }); },
                   "no simple cache entry header"},
        DamageCase{"another version",
                   [] { return simpleEntryWith([](std::string& f) { putLittle32(f, 8, 4); }); }, "version 4"},
        DamageCase{"a key length past the file",
                   [] { return simpleEntryWith([](std::string& f) { putLittle32(f, 12, 0xFFFFFFF0); }); },
                   "key length runs past"},
        DamageCase{"a key length just past the file",
                   [] {
                       // The 0xFFFFFFF0 of the row above wraps to 0 in 32-bit arithmetic once 16
                       // is added, while this length is close to what the file could hold. One
                       // catches a sum that overflows, the other a limit that is slightly too
                       // generous.
                       return simpleEntryWith(
                           [](std::string& f) { putLittle32(f, 12, static_cast<uint32_t>(f.size() - 71)); });
                   },
                   "key length runs past"},
        DamageCase{"a key without a URL",
                   [] {
                       SimpleCacheParts parts;
                       // After the last space only "b" is left, which is no URL. The entry is
                       // otherwise well formed, so the key alone causes the refusal.
                       parts.key = "1/0/_dk_a b";
                       return test::simpleCacheEntry(parts);
                   },
                   "key holds no URL"},
        DamageCase{"cut inside the last record",
                   [] { return simpleEntry().substr(0, simpleEntry().size() - 5); }, "no end record"},
        DamageCase{
            "a response info longer than the file",
            [] { return simpleEntryWith([](std::string& f) { putLittle32(f, f.size() - 8, 0x7FFFFFFF); }); },
            "does not fit the file"},
        // The body's length is what the file leaves for it, so a response info of another size moves the
        // record that must follow the body.
        DamageCase{"a response info longer than said",
                   [] { return simpleEntryWith([](std::string& f) { f.insert(f.size() - 60, "xyz"); }); },
                   "length disagrees with the file"},
        DamageCase{"a response info shorter than said",
                   [] {
                       return simpleEntryWith([](std::string& f) {
                           // The reader counts back from the file's end to find where the response
                           // info starts. With 3 less it starts 3 bytes late, the body seems 3
                           // bytes longer, and the record expected behind the body is not there.
                           // The 3 bytes inserted in the row above shift it in the same way.
                           putLittle32(f, f.size() - 8, littleEndian32(f, f.size() - 8) - 3);
                       });
                   },
                   "length disagrees with the file"},
        DamageCase{"a pickle that claims more than its stream",
                   [] {
                       return simpleEntryWith([](std::string& f) {
                           // Counts back from the end over the 24 bytes of the last record, the 32
                           // of the key's hash and the response info itself, whose length stands 8
                           // bytes before the end. What remains is the offset where the response
                           // info starts.
                           const size_t stream = f.size() - 24 - 32 - littleEndian32(f, f.size() - 8);
                           // The first four bytes are the pickle's own size. Claiming 65536 there
                           // leaves the lengths in the last record intact, so the layout still
                           // fits and the fault shows only when the head is unpacked.
                           putLittle32(f, stream, 0x10000);
                       });
                   },
                   "no response head"},
        DamageCase{"a head that is no response",
                   [] {
                       SimpleCacheParts parts;
                       // A request line where the status line belongs: the pickle is sound, but
                       // its text is no response.
                       parts.head = test::simpleCacheHead({"GET / HTTP/1.1"});
                       return test::simpleCacheEntry(parts);
                   },
                   "no response head"}),
    test::LabelName());

// The damage rows depend on this body of 100 bytes. With the 6 bytes behind it, the metadata's
// header starts at 106, its key length stands at 106 + 24 = 130, and the key begins at 106 + 32 =
// 138. Another body size moves all three.
std::string cache2Entry() {
    Cache2Parts parts;
    parts.body = test::fwsMovie(100);
    return test::cache2Entry(parts);
}

std::string cache2EntryWith(const std::function<void(std::string&)>& change) {
    return withChange(cache2Entry(), change);
}

class DamagedCache2Entry : public DamagedEntry<readCache2> {};

TEST_P(DamagedCache2Entry, IsRefusedWithAReason) {
    expectRefused();
}

// The last 8 bytes are the trailer, and the final 4 of them hold the metadata's offset, so size -
// 9 is the last byte of the elements. Some rows patch the offset to test where metadata may begin,
// others patch bytes to test what it may hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedCache2Entry,
    ::testing::Values(
        DamageCase{"three bytes", [] { return std::string("abc"); }, "too short"},
        DamageCase{
            "an offset past the end",
            [] { return cache2EntryWith([](std::string& f) { putBig32(f, f.size() - 4, 0xFFFFFF); }); },
            "lies past the end"},
        DamageCase{"an offset pointing at the trailer itself",
                   [] {
                       return cache2EntryWith([](std::string& f) {
                           putBig32(f, f.size() - 4, static_cast<uint32_t>(f.size() - 8));
                       });
                   },
                   "too little room"},
        DamageCase{"an offset inside the metadata's header",
                   [] {
                       return cache2EntryWith([](std::string& f) {
                           // From here 30 bytes are left, and 22 without the trailer, which is
                           // less than the 32 of the metadata's header.
                           putBig32(f, f.size() - 4, static_cast<uint32_t>(f.size() - 30));
                       });
                   },
                   "too little room"},
        DamageCase{"an offset three bytes too far",
                   [] {
                       return cache2EntryWith([](std::string& f) {
                           // The offset stays within the file, so a range check alone cannot
                           // refuse it. Every field behind it is now read 3 bytes late.
                           putBig32(f, f.size() - 4, bigEndian32(f, f.size() - 4) + 3);
                       });
                   },
                   ""},
        DamageCase{"an offset three bytes short",
                   [] {
                       return cache2EntryWith([](std::string& f) {
                           // The opposite shift: the last 3 body bytes are taken for the start of
                           // the metadata, and its fields are read 3 bytes early.
                           putBig32(f, f.size() - 4, bigEndian32(f, f.size() - 4) - 3);
                       });
                   },
                   ""},
        DamageCase{
            "a key length past the metadata",
            [] { return cache2EntryWith([](std::string& f) { putBig32(f, 100 + 6 + 24, 0x7FFFFFFF); }); },
            "key runs past"},
        // The key's zero byte would be the first byte after the metadata.
        DamageCase{"a key that ends where the metadata ends",
                   [] {
                       return cache2EntryWith([](std::string& f) {
                           const size_t metadataEnd = f.size() - 8;
                           // The key begins at 138, so this length makes it end exactly at
                           // metadataEnd. A check that leaves the zero byte out of its count would
                           // accept it.
                           putBig32(f, 100 + 6 + 24, static_cast<uint32_t>(metadataEnd - (100 + 6 + 32)));
                       });
                   },
                   "key runs past"},
        DamageCase{"a key length one short",
                   [] {
                       return cache2EntryWith([](std::string& f) {
                           // The byte behind the shortened key is then its last character and not
                           // the zero that must close it, so the length is refused although it
                           // stays in range.
                           putBig32(f, 100 + 6 + 24, bigEndian32(f, 100 + 6 + 24) - 1);
                       });
                   },
                   "key runs past"},
        DamageCase{"a key without a URL",
                   [] {
                       Cache2Parts parts;
                       parts.key = "a,p,";
                       return test::cache2Entry(parts);
                   },
                   "key holds no URL"},
        DamageCase{"elements without their last zero byte",
                   [] { return cache2EntryWith([](std::string& f) { f[f.size() - 9] = 'x'; }); },
                   "elements are damaged"},
        DamageCase{"a name without a value",
                   [] {
                       Cache2Parts parts;
                       parts.moreElements = {{"lonely", ""}};
                       std::string f = test::cache2Entry(parts);
                       f.erase(f.size() - 9, 1);  // the value's zero byte
                       // The erase made f one byte shorter, so size - 8 is again the trailer's
                       // start. The x fills the gap, which keeps the file's length and leaves the
                       // metadata's offset valid.
                       f.insert(f.size() - 8, 1, 'x');
                       return f;
                   },
                   "elements are damaged"},
        DamageCase{"no response head",
                   [] {
                       Cache2Parts parts;
                       parts.head = "not a response";
                       return test::cache2Entry(parts);
                   },
                   "no response head"},
        DamageCase{"alternative data past the body",
                   [] {
                       Cache2Parts parts;
                       // The 999 lies beyond the body. Taking it as the body's end would make the
                       // reader report bytes that belong to the metadata or to nothing.
                       parts.moreElements = {{"alt-data", "1;999,x"}};
                       return test::cache2Entry(parts);
                   },
                   "alternative data"},
        DamageCase{"alternative data without an offset",
                   [] {
                       Cache2Parts parts;
                       // No digits stand between the semicolon and the comma, so there is no
                       // offset at which the body could end. The entry is refused; it is not read
                       // as if it had no alternative data.
                       parts.moreElements = {{"alt-data", "1;,x"}};
                       return test::cache2Entry(parts);
                   },
                   "alternative data"},
        DamageCase{"an encrypted entry",
                   [] {
                       return cache2EntryWith([](std::string& f) {
                           // The top bit marks the entry as encrypted. Read as a plain number the
                           // offset would exceed two billion and lie past the end, so the bit has
                           // to be tested before the range for this reason to be given.
                           putBig32(f, f.size() - 4, bigEndian32(f, f.size() - 4) | 0x80000000u);
                       });
                   },
                   "encrypted"}),
    test::LabelName());

// Whatever prefix of an entry is left, the readers stay inside it: a body they report lies in the file.
TEST(EntryReaders, EveryPrefixOfAnEntryIsReadSafely) {
    SimpleCacheParts simple;
    simple.body = test::fwsMovie(300);
    Cache2Parts cache2;
    cache2.body = test::fwsMovie(300);
    const std::string files[] = {test::simpleCacheEntry(simple), test::cache2Entry(cache2)};
    for (size_t which = 0; which < 2; ++which) {
        size_t accepted = 0;
        // The bound is inclusive, so the empty prefix and the complete file are both tried. Both
        // formats are read from their end, and each cut puts other bytes where the last record or
        // the trailer is expected.
        for (size_t size = 0; size <= files[which].size(); ++size) {
            const std::string prefix = files[which].substr(0, size);
            const auto entry = which == 0 ? readSimple(prefix) : readCache2(prefix);
            if (entry.ok()) {
                EXPECT_LE(entry.value.bodyOffset + entry.value.bodyLength, size);
                ++accepted;
            }
        }
        EXPECT_EQ(accepted, 1u) << "only the whole entry is one";
    }
}

struct HeadCase {
    const char* label;
    std::string text;
    // With nullopt the text must be refused as a whole, and the two fields below are not looked
    // at.
    std::optional<int> status;
    std::string contentEncoding;
    std::optional<uint64_t> contentLength;
};

class ResponseHeads : public ::testing::TestWithParam<HeadCase> {};

TEST_P(ResponseHeads, AreRead) {
    const HeadCase& c = GetParam();
    const auto head = parseResponseHead(c.text);
    // An ASSERT, since the block below reads both optionals and needs them to agree on whether
    // there is a value.
    ASSERT_EQ(head.has_value(), c.status.has_value());
    if (head) {
        EXPECT_EQ(head->status, *c.status);
        EXPECT_EQ(head->contentEncoding, c.contentEncoding);
        EXPECT_EQ(head->contentLength, c.contentLength);
    }
}

// Lines may end in CR LF, in LF or in a zero byte, and header names match in any case. Repeated
// codings are joined in order. A bad length gives no length but does not spoil the head: two that
// disagree, one with a letter, or 20 nines, which exceed the 64-bit maximum of
// 18446744073709551615. The row with zero bytes passes its size, as the string would otherwise
// stop at the first one: 12 + 1 + 16 + 2 are 31, and the 32nd is the literal's own terminator.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseHeads,
    ::testing::Values(
        HeadCase{"CR LF", "HTTP/1.1 200 OK\r\nContent-Length: 12\r\nContent-Encoding: gzip\r\n", 200, "gzip",
                 12},
        HeadCase{"zero bytes", std::string("HTTP/1.1 206\0content-length:7\0\0", 32), 206, "", 7},
        HeadCase{"no reason phrase", "HTTP/2 404", 404, "", std::nullopt},
        HeadCase{"two codings on two lines",
                 "HTTP/1.1 200 OK\nContent-Encoding: gzip\nContent-Encoding: br\n", 200, "gzip, br",
                 std::nullopt},
        HeadCase{"lengths that disagree", "HTTP/1.1 200 OK\nContent-Length: 5\nContent-Length: 6\n", 200, "",
                 std::nullopt},
        HeadCase{"the same length twice", "HTTP/1.1 200 OK\nContent-Length: 5\nContent-Length: 5\n", 200, "",
                 5},
        HeadCase{"a length that is no number", "HTTP/1.1 200 OK\nContent-Length: 5x\n", 200, "",
                 std::nullopt},
        HeadCase{"a length of 20 digits", "HTTP/1.1 200 OK\nContent-Length: 99999999999999999999\n", 200, "",
                 std::nullopt},
        HeadCase{"a request line", "GET / HTTP/1.1\r\n", std::nullopt, "", std::nullopt},
        HeadCase{"a status of two digits", "HTTP/1.1 20 OK", std::nullopt, "", std::nullopt},
        HeadCase{"a status of four digits", "HTTP/1.1 2000 OK", std::nullopt, "", std::nullopt},
        HeadCase{"empty", "", std::nullopt, "", std::nullopt}),
    test::LabelName());

}  // namespace
}  // namespace corvelle
