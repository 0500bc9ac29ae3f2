// Real pages from the web against the lists that tests/tools/scan_model.py, a separate reading of the
// scanning rules, wrote for them. Each page is scanned from two addresses: deep in a site, and at its
// root, where parent steps in the pages run out of directories.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "flash/FindFlash.h"
#include "flash/HtmlScanner.h"
#include "platform/Charset.h"
#include "platform/Text.h"
#include "tests/flash/RealPageSupport.h"
#include "tests/support/TestData.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

struct Placement {
    const char* folder;  // below tests/data/pages-expected
    const char* addressPrefix;
};

const Placement PLACEMENTS[] = {
    {".", "http://example.com/site/pages/"},
    {"at-root", "http://example.com/"},
};

struct PageExpectation {
    Placement placement;
    std::string page;
};

void PrintTo(const PageExpectation& e, std::ostream* os) {
    *os << e.page << " at " << e.placement.addressPrefix;
}

fs::path expectedFile(const PageExpectation& e) {
    return test::projectTestData() / "pages-expected" / e.placement.folder / (e.page + ".txt");
}

std::vector<PageExpectation> allExpectations() {
    std::vector<PageExpectation> all;
    for (const Placement& placement : PLACEMENTS) {
        const fs::path folder = test::projectTestData() / "pages-expected" / placement.folder;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().extension() == ".txt") {
                all.push_back({placement, entry.path().stem().string()});
            }
        }
    }
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return std::tie(a.placement.folder, a.page) < std::tie(b.placement.folder, b.page);
    });
    return all;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        out.push_back(text.substr(start, end - start));
    }
    return out;
}

class RealPages : public ::testing::TestWithParam<PageExpectation> {};

TEST_P(RealPages, ScanToTheExpectedList) {
    CORVELLE_REQUIRE_SHARED_TESTDATA();
    const PageExpectation& e = GetParam();
    const fs::path pagePath = test::sharedTestData() / "pages" / e.page;
    ASSERT_TRUE(fs::is_regular_file(pagePath)) << pagePath;

    // Through a job's buffer, as a fetched page arrives.
    const std::string bytes = test::readPageFile(pagePath);
    CFindFlash finder;
    test::loadPage(finder, bytes);

    // In the character set the page declares, as a page served without one in its Content-Type is read.
    FlashUrlSet found;
    ScanPage(ansiToWide(e.placement.addressPrefix + e.page), finder.pageText(),
             pageCharset({}, finder.pageText()), found);
    std::vector<std::string> urls;
    for (const auto& url : found.snapshot()) {
        urls.push_back(wideToUtf8(url));
    }
    EXPECT_EQ(urls, lines(test::readPageFile(expectedFile(e))));
}

INSTANTIATE_TEST_SUITE_P(Pages, RealPages, ::testing::ValuesIn(allExpectations()), [](const auto& testCase) {
    std::string name = std::string(testCase.param.placement.folder) + "_" + testCase.param.page;
    return test::testNameOf(name);
});

TEST(RealPagesList, EveryPageHasItsExpectedLists) {
    CORVELLE_REQUIRE_SHARED_TESTDATA();
    size_t pages = 0;
    for (const auto& entry : fs::directory_iterator(test::sharedTestData() / "pages")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".html" && entry.path().extension() != ".htm") {
            continue;
        }
        ++pages;
        for (const Placement& placement : PLACEMENTS) {
            EXPECT_TRUE(fs::is_regular_file(expectedFile({placement, name})))
                << name << ": run tests/tools/scan_model.py --write to add its list";
        }
    }
    EXPECT_GT(pages, 0u);
}

// The character sets the pages declare, as NOTES.tsv lists them (found there by a pattern, not by reading
// the tags). Among them are GBK, Shift_JIS and EUC-JP pages, and pages whose bytes are not in the set they
// declare; the expected lists show their movies as the scan reads them in the declared set.
TEST(RealPagesList, DeclaredCharsetsAreFound) {
    CORVELLE_REQUIRE_SHARED_TESTDATA();
    const fs::path pages = test::sharedTestData() / "pages";
    // Where the pattern took what is not a page's declaration: a script's charset attribute, or a
    // server-side page directive (<%@ page contentType=...%>), which only the server reads.
    const std::map<std::string, std::string> corrected = {
        {"031_cn-jsp-commented-embed.html", ""},
        {"048_wayback-portfolio.html", "ISO-8859-1"},
        {"061_cn-oa-jsp-upper-value-first.html", ""},
    };
    size_t checked = 0;
    for (const std::string& line : lines(test::readPageFile(pages / "NOTES.tsv"))) {
        std::vector<std::string> fields;
        for (size_t start = 0, tab = 0; tab != std::string::npos; start = tab + 1) {
            tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        }
        if (fields.size() < 4 || fields[0] == "file") {
            continue;
        }
        const auto correction = corrected.find(fields[0]);
        const std::string expected = correction != corrected.end() ? correction->second
                                     : fields[3] == "-"            ? ""
                                                                   : fields[3];
        EXPECT_EQ(declaredCharset(test::readPageFile(pages / fields[0])), expected) << fields[0];
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

}  // namespace
}  // namespace corvelle
