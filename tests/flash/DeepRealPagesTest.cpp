// The real pages against the extra movies written down by reading them (tests/data/pages-deep/): what the
// deep reading finds beyond the scanner's list must be exactly those, in the order the page names them.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flash/DeepScanner.h"
#include "flash/FindFlash.h"
#include "flash/HtmlScanner.h"
#include "platform/Text.h"
#include "tests/flash/RealPageSupport.h"
#include "tests/support/TestData.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view ADDRESS_PREFIX = "http://example.com/site/pages/";

fs::path expectedFolder() {
    return test::projectTestData() / "pages-deep";
}

// The URL column of an expected file; lines starting with "#" are notes.
std::vector<std::string> expectedUrls(const fs::path& path) {
    std::vector<std::string> urls;
    std::istringstream in(test::readPageFile(path));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') {
            urls.push_back(line.substr(0, line.find('\t')));
        }
    }
    return urls;
}

std::vector<std::string> pageNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(expectedFolder())) {
        if (entry.path().extension() == ".txt") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

class DeepRealPages : public ::testing::TestWithParam<std::string> {};

TEST_P(DeepRealPages, ExtraFindsAreWhatAReaderFinds) {
    CORVELLE_REQUIRE_SHARED_TESTDATA();
    const std::string& page = GetParam();
    const fs::path pagePath = test::sharedTestData() / "pages" / page;
    ASSERT_TRUE(fs::is_regular_file(pagePath)) << pagePath;

    // Through a job's buffer, as the scan job hands it over: the scanner first, then the deep reading.
    const std::string bytes = test::readPageFile(pagePath);
    CFindFlash finder;
    test::loadPage(finder, bytes);
    const std::u16string address = ansiToWide(std::string(ADDRESS_PREFIX) + page);
    FlashUrlSet specified;
    ScanPage(address, finder.pageText(), specified);

    std::vector<std::string> urls;
    std::string described;
    for (const DeepFind& find : findExtraMovies(address, finder.pageText(), specified.snapshot())) {
        urls.push_back(wideToUtf8(find.url));
        described += "\n  " + urls.back() + "  (" + wideToUtf8(find.where) + ")";
        EXPECT_FALSE(find.where.empty()) << urls.back();
    }
    EXPECT_EQ(urls, expectedUrls(expectedFolder() / (page + ".txt"))) << "found:" << described;
}

INSTANTIATE_TEST_SUITE_P(Pages, DeepRealPages, ::testing::ValuesIn(pageNames()), [](const auto& testCase) {
    std::string name = testCase.param;
    return test::testNameOf(name);
});

TEST(DeepRealPagesList, EveryPageHasItsExpectedFinds) {
    CORVELLE_REQUIRE_SHARED_TESTDATA();
    size_t pages = 0;
    for (const auto& entry : fs::directory_iterator(test::sharedTestData() / "pages")) {
        if (entry.path().extension() == ".html") {
            ++pages;
            EXPECT_TRUE(fs::is_regular_file(expectedFolder() / (entry.path().filename().string() + ".txt")))
                << entry.path().filename() << ": read the page and write down its extra movies";
        }
    }
    EXPECT_GT(pages, 0u);
}

}  // namespace
}  // namespace corvelle
