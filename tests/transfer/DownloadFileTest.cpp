/*
 * Runs DownloadFile against a scripted server and checks both the outcome and what is on disk
 * afterwards. Handlers send hand-made responses: whole, broken off, stalled or held back halfway.
 * Failures reach the caller in three ways, which the tests keep apart: a result that is not ok for
 * an error status or a target that cannot be created, an InternetError for a body that fails on
 * its way, and a FileError for a write that fails.
 */
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "flash/Transfer.h"
#include "platform/FileError.h"
#include "tests/support/CaseNames.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RawServer.h"
#include "tests/support/TempDir.h"
#include "tests/transfer/TransferHelpers.h"

namespace corvelle {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::chunk;
using test::httpResponse;
using test::namesIn;
using test::RawConnection;
using test::RawServer;
using test::readFile;
using test::TempDir;
using test::wide;
using test::writeFile;

// Four bytes and 200 KiB of pattern make 204,804 bytes. The rows that send half of it stop after
// 102,402, under a head that announces the full length.
const std::string MOVIE = "FWS\x0a" + test::patternBytes(200 * 1024, 7);
const std::string OLD_CONTENTS = "the movie saved last week";

std::string movieHead() {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(MOVIE.size()) + "\r\n\r\n";
}

// Saved and Refused both come back as a TransferResult, ok or not; with Thrown an InternetError
// leaves DownloadFile and there is no result.
enum class Outcome { Saved, Refused, Thrown };

struct ReplaceCase {
    std::string name;
    void (*serve)(RawConnection&);
    Outcome outcome;
    std::optional<InternetError::Kind> kind;  // of the error, when one is thrown
};

const ReplaceCase REPLACE_CASES[] = {
    {"CompleteBody",
     [](RawConnection& connection) { connection.send(movieHead() + MOVIE); },
     Outcome::Saved,
     {}},
    {"NotFound",
     [](RawConnection& connection) { connection.send(httpResponse(404, "<html>no such movie</html>")); },
     Outcome::Refused,
     {}},
    {"ShorterThanItsLength",
     [](RawConnection& connection) { connection.send(movieHead() + MOVIE.substr(0, MOVIE.size() / 2)); },
     Outcome::Thrown, InternetError::Kind::ShortBody},
    {"ChunkedBodyEndsWithoutItsLastChunk",
     [](RawConnection& connection) {
         // All of the movie arrives, but without the closing chunk of length zero the client
         // cannot know that, so the body counts as short.
         connection.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(MOVIE));
     },
     Outcome::Thrown, InternetError::Kind::ShortBody},
    {"ConnectionResetMidBody",
     [](RawConnection& connection) {
         connection.send(movieHead() + MOVIE.substr(0, MOVIE.size() / 2));
         // A reset can discard data still on its way, so the pause lets the first half reach the
         // client before it.
         connection.idle(200ms);
         connection.reset();
     },
     Outcome::Thrown, InternetError::Kind::Other},
    {"StallsMidBody",
     [](RawConnection& connection) {
         connection.send(movieHead() + MOVIE.substr(0, MOVIE.size() / 2));
         // Far longer than the stall timeout of 1 s that the test sets, so the client has to give
         // up first.
         connection.idle(60s);
     },
     Outcome::Thrown, InternetError::Kind::TimedOut},
};

class ReplaceOnlyOnSuccess : public ::testing::TestWithParam<ReplaceCase> {};

// A file already at the target is replaced only by a complete download; whatever happens, no temporary
// file stays behind, and a failed download creates nothing.
TEST_P(ReplaceOnlyOnSuccess, TargetHoldsTheNewMovieOrWhatItHeldBefore) {
    const ReplaceCase& row = GetParam();
    RawServer server(row.serve);
    TransferOptions options;
    options.limits.stallTimeout = 1s;
    for (const bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "onto an existing file" : "onto no file");
        TempDir dir;
        const fs::path target = dir / "movie.swf";
        if (targetExists) {
            writeFile(target, OLD_CONTENTS);
        }
        // Stays empty when DownloadFile throws, which is how the checks below tell a raised error
        // from a returned refusal.
        std::optional<TransferResult> result;
        try {
            result = DownloadFile(wide(server.url("/movies/movie.swf")), target, options);
        } catch (const InternetError& error) {
            EXPECT_EQ(row.outcome, Outcome::Thrown) << error.what();
            // Both sides are compared as optionals, so an error in a row that expects none fails
            // here as well: its kind is empty.
            EXPECT_EQ(row.kind, error.kind()) << error.what();
        }
        if (row.outcome == Outcome::Thrown) {
            EXPECT_FALSE(result.has_value()) << "no error was raised";
        } else {
            // Leaves the test when there is no result, because the next check dereferences it.
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(result->ok(), row.outcome == Outcome::Saved) << result->reason;
        }

        if (row.outcome == Outcome::Saved) {
            EXPECT_TRUE(test::sameBytes(readFile(target), MOVIE));
        } else if (targetExists) {
            EXPECT_EQ(readFile(target), OLD_CONTENTS);
        }
        // The folder may be empty only after a failed download onto no file. Comparing the whole
        // set of names also catches a temporary file left behind under any other name.
        const bool fileExpected = targetExists || row.outcome == Outcome::Saved;
        EXPECT_EQ(namesIn(dir.path()),
                  fileExpected ? std::set<std::string>{"movie.swf"} : std::set<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Transfer, ReplaceOnlyOnSuccess, ::testing::ValuesIn(REPLACE_CASES),
                         [](const auto& test) { return test.param.name; });

TEST(DownloadFile, TargetThatCannotBeCreatedGivesFalseAndWritesNothing) {
    RawServer server([](RawConnection& connection) { connection.send(movieHead() + MOVIE); });
    struct Case {
        const char* name;
        fs::path (*prepare)(const TempDir&);
        // Everything the folder may hold afterwards. It is empty for the first row, so the missing
        // parent folder must not have been made either.
        std::set<std::string> namesAfter;
    };
    const Case cases[] = {
        {"folder that does not exist", [](const TempDir& dir) { return dir / "missing" / "movie.swf"; }, {}},
        {"a folder where the file should go",
         [](const TempDir& dir) {
             fs::create_directory(dir / "movie.swf");
             return dir / "movie.swf";
         },
         {"movie.swf"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const fs::path target = row.prepare(dir);
        const TransferResult download = DownloadFile(wide(server.url("/movie.swf")), target);
        EXPECT_FALSE(download.ok());
        EXPECT_EQ(download.value.problem, TransferProblem::CannotCreate);
        EXPECT_NE(download.reason.find(target.string()), std::string::npos) << download.reason;
        EXPECT_EQ(namesIn(dir.path()), row.namesAfter);
        // In the second row the target is itself a folder, and a temporary file left inside it
        // would not show among the names checked above.
        if (fs::is_directory(target)) {
            EXPECT_TRUE(fs::is_empty(target));
        }
    }
}

TEST(DownloadFile, WriteErrorPassesToTheCallerAndKeepsTheOldFile) {
    // At 2 MiB the body is 32 times the 64 KiB given to FileSizeLimit below, so the write fails
    // with part of the body already received.
    const std::string large = test::patternBytes(2 * 1024 * 1024, 9);
    RawServer server([&large](RawConnection& connection) { connection.send(httpResponse(200, large)); });
    TempDir dir;
    writeFile(dir / "movie.swf", OLD_CONTENTS);

    std::optional<std::string> error;
    try {
        // Lives only inside the try block, so it is destroyed before the checks that follow.
        const test::FileSizeLimit limit(64 * 1024);
        DownloadFile(wide(server.url("/movie.swf")), dir / "movie.swf");
    } catch (const FileError& fileError) {
        error = fileError.what();
    }

    ASSERT_TRUE(error.has_value()) << "no error was raised";
    EXPECT_NE(error->find("movie.swf"), std::string::npos) << *error;
    EXPECT_EQ(readFile(dir / "movie.swf"), OLD_CONTENTS);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"movie.swf"});
}

// A progress display on another thread sees the announced length and the bytes as they arrive.
TEST(DownloadFile, ReportsProgressWhileTheBodyArrives) {
    const size_t half = MOVIE.size() / 2;
    // Holds the server between the two halves, so that the state in the middle can be checked
    // without racing the rest of the body.
    std::atomic<bool> release = false;
    RawServer server([&](RawConnection& connection) {
        connection.send(movieHead() + MOVIE.substr(0, half));
        while (!release && connection.idle(10ms)) {
        }
        connection.send(MOVIE.substr(half));
    });
    TempDir dir;
    TransferProgress progress;
    TransferOptions options;
    options.progress = &progress;
    bool saved = false;
    // saved is written by this thread and read after join, which orders the two, so it needs no
    // atomic.
    std::thread download(
        [&] { saved = DownloadFile(wide(server.url("/movie.swf")), dir / "movie.swf", options).ok(); });

    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // The deadline makes a transfer that reports nothing fail at the checks below instead of
    // looping here forever.
    while (progress.bytes < half && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    // An exact match is right here: the server sends nothing past the first 102,402 bytes until
    // release is set.
    EXPECT_EQ(progress.bytes, half);
    EXPECT_EQ(progress.expected, MOVIE.size());
    // Must come before join, as the download cannot end while the handler holds back the second
    // half. The checks above are EXPECT and not ASSERT, so this line is reached even when they
    // fail.
    release = true;
    download.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(progress.bytes, MOVIE.size());
    EXPECT_EQ(readFile(dir / "movie.swf"), MOVIE);
}

}  // namespace
}  // namespace corvelle
