#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

namespace corvelle::test {

// Real pages and movies written by other people, kept beside the project; a clone elsewhere lacks them.
inline std::filesystem::path sharedTestData() {
    return CORVELLE_SHARED_TESTDATA;
}

// The project's own fixtures (tests/data).
inline std::filesystem::path projectTestData() {
    return CORVELLE_TEST_DATA;
}

// Whether the tests run under continuous integration (CI=true), where everything they need must be there.
inline bool underContinuousIntegration() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace corvelle::test

// Skips the current test when the shared test data is not there; under continuous integration its absence
// fails the test instead, so that a run without it cannot pass.
#define CORVELLE_REQUIRE_SHARED_TESTDATA()                                                   \
    do {                                                                                     \
        if (!std::filesystem::is_directory(::corvelle::test::sharedTestData())) {            \
            if (::corvelle::test::underContinuousIntegration()) {                            \
                FAIL() << "no shared test data at " << ::corvelle::test::sharedTestData();   \
            }                                                                                \
            GTEST_SKIP() << "no shared test data at " << ::corvelle::test::sharedTestData(); \
        }                                                                                    \
    } while (false)
