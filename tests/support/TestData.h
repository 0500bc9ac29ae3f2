#pragma once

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

}  // namespace corvelle::test

// Skips the current test when the shared test data is not there.
#define CORVELLE_REQUIRE_SHARED_TESTDATA()                                                   \
    do {                                                                                     \
        if (!std::filesystem::is_directory(::corvelle::test::sharedTestData())) {            \
            GTEST_SKIP() << "no shared test data at " << ::corvelle::test::sharedTestData(); \
        }                                                                                    \
    } while (false)
