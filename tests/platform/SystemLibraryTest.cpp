#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/Curl.h"
#include "platform/SystemLibrary.h"

namespace corvelle {
namespace {

bool libcurlMapped() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("libcurl") != std::string::npos;
}

// libcurl (and what it needs) is not loaded with the program but when a transfer or an address first needs
// it. Run in a fresh process of this program, where nothing has used it yet.
TEST(Libcurl, IsOpenedWhenFirstUsed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool before = libcurlMapped() || libcurlOpened();
            CURLU* url = libcurl().url();
            const bool parsed =
                libcurl().urlSet(url, CURLUPART_URL, "http://example.com/a.swf", 0) == CURLUE_OK;
            libcurl().urlCleanup(url);
            std::exit(!before && parsed && libcurlOpened() && libcurlMapped() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// What a program without its library does, as the system's loader does: it says which and ends, status 127.
TEST(SystemLibrary, MissingEndsTheProgramSayingWhich) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SystemLibrary("libcorvelle-absent.so.9"), ::testing::ExitedWithCode(127),
                "cannot use libcorvelle-absent.so.9: .*cannot open shared object file");
    using Function = int (*)();
    EXPECT_EXIT(
        {
            Function function = nullptr;
            SystemLibrary("libcurl.so.4").find("curl_no_such_function", &function);
        },
        ::testing::ExitedWithCode(127), "cannot use libcurl.so.4: .*curl_no_such_function");
}

}  // namespace
}  // namespace corvelle
