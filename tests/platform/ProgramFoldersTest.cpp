#include <filesystem>

#include <gtest/gtest.h>

#include "platform/ProgramFolders.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

// The build lays out bin/ and share/corvelle/ as an installation does, so a program finds its data the
// same way in both.
TEST(ProgramFolders, TheDataFolderIsShareCorvelleBesideTheProgramsFolder) {
    EXPECT_TRUE(fs::equivalent(programFolder(), CORVELLE_BIN_DIR));
    EXPECT_EQ(dataFolder(), (programFolder().parent_path() / "share" / "corvelle").lexically_normal());
    EXPECT_EQ(dataFolder().filename(), "corvelle");
}

}  // namespace
}  // namespace corvelle
