// Real pages from the web against the lists that tests/tools/scan_model.py, a separate reading of the
// scanning rules, wrote for them. Each page is scanned from two addresses: deep in a site, and at its
// root, where parent steps in the pages run out of directories.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "flash/FindFlash.h"
#include "flash/HtmlScanner.h"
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

    FlashUrlSet found;
    ScanPage(ansiToWide(e.placement.addressPrefix + e.page), finder.pageText(), found);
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

}  // namespace
}  // namespace corvelle
