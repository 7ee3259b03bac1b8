// The per-test temporary folders: each test's TMPDIR is a folder of its own
// below the run folder; a passed test's folder goes with it, a failed one's
// stays (all stay with QX_KEEP_TEST_FOLDERS); a program run by hand makes
// its run folder itself and leaves nothing behind.

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace qx::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(TestFolders, EachTestWritesInAFolderOfItsOwn)
{
    const char* tmpdir = std::getenv("TMPDIR");
    ASSERT_NE(tmpdir, nullptr);
    const fs::path folder = tmpdir;
    EXPECT_EQ(folder.filename(), "TestFolders.EachTestWritesInAFolderOfItsOwn");
    if (const char* run = std::getenv("QX_TEST_RUN"); run && *run) {
        EXPECT_EQ(folder.parent_path(), fs::path(run));
    }
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder)) << "made afresh for the test";
    EXPECT_EQ(fs::path(testing::TempDir()), folder / "");
    EXPECT_EQ(fs::temp_directory_path(), folder);
}

TEST(TestFolders, ALongNameIsShortenedAndKeptApart)
{
    const std::string name(80, 'x');
    const fs::path a = TestFolders::folderFor("/run", "Suite", name + "/0");
    const fs::path b = TestFolders::folderFor("/run", "Suite", name + "/1");
    EXPECT_NE(a, b);
    EXPECT_LE(a.filename().string().size(), 48u);
    EXPECT_EQ(TestFolders::folderFor("/run", "Cases/Param", "Name/2"), "/run/Cases_Param.Name_2");
}

// Run only from the test below, in a copy of this program.
TEST(TestFoldersChild, DISABLED_Passes) { std::ofstream(fs::path(testing::TempDir()) / "file") << "left"; }
TEST(TestFoldersChild, DISABLED_Fails)
{
    std::ofstream(fs::path(testing::TempDir()) / "file") << "left";
    ADD_FAILURE() << "planted failure";
}

// Runs the two planted tests with 'environment'; the child's exit status.
int runPlanted(const std::vector<std::string>& environment)
{
    ChildProcess child({ .argv = { "/proc/self/exe", "--gtest_also_run_disabled_tests",
                             "--gtest_filter=TestFoldersChild.*" },
        .environment = environment,
        .output = ChildOutput::Capture });
    if (!child.waitForExit(60s)) {
        ADD_FAILURE() << child.failure();
        return -1;
    }
    return child.status();
}

TEST(TestFolders, APassedTestsFolderGoesAndAFailedOnesStays)
{
    const fs::path run = fs::path(testing::TempDir()) / "run";
    runPlanted({ "QX_TEST_RUN=" + run.string(), "QX_KEEP_TEST_FOLDERS=" });
    EXPECT_FALSE(fs::exists(run / "TestFoldersChild.DISABLED_Passes"));
    EXPECT_TRUE(fs::exists(run / "TestFoldersChild.DISABLED_Fails" / "file"));

    const fs::path kept = fs::path(testing::TempDir()) / "kept";
    runPlanted({ "QX_TEST_RUN=" + kept.string(), "QX_KEEP_TEST_FOLDERS=1" });
    EXPECT_TRUE(fs::exists(kept / "TestFoldersChild.DISABLED_Passes" / "file"));
    EXPECT_TRUE(fs::exists(kept / "TestFoldersChild.DISABLED_Fails" / "file"));
}

TEST(TestFolders, AProgramRunByHandCleansUpItsOwnRunFolder)
{
    // Without QX_TEST_RUN the program makes qx-tests-* in its TMPDIR; only
    // the failed test's folder keeps it there.
    const fs::path tmp = fs::path(testing::TempDir()) / "tmp";
    fs::create_directories(tmp);
    runPlanted({ "QX_TEST_RUN=", "QX_KEEP_TEST_FOLDERS=", "TMPDIR=" + tmp.string() });
    std::vector<fs::path> runs;
    for (const auto& entry : fs::directory_iterator(tmp))
        runs.push_back(entry.path());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].filename().string().rfind("qx-tests-", 0), 0u);
    EXPECT_TRUE(fs::exists(runs[0] / "TestFoldersChild.DISABLED_Fails"));
    EXPECT_FALSE(fs::exists(runs[0] / "TestFoldersChild.DISABLED_Passes"));
}

} // namespace
} // namespace qx::test
