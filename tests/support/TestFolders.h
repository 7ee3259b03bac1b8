#pragma once
// One temporary folder per test, under the run folder of the suite.
//
// The run folder is QX_TEST_RUN (ctest's run sets it, and removes the folder
// at the end of the run when nothing is left in it); a test program started
// by hand makes one of its own in TMPDIR and removes it when it ends. Before
// each test, <run>/<Suite.Test> is made and named by TMPDIR and TEST_TMPDIR,
// so that testing::TempDir(), std::filesystem::temp_directory_path() and
// every tool the test starts write there. After the test the folder is
// removed, unless the test failed or QX_KEEP_TEST_FOLDERS is set: then it
// stays, and the test's output names it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qx::test {

// 'name' in the running test's folder (TMPDIR; /tmp outside a test program).
std::string temporaryPath(const std::string& name);

class TestFolders : public testing::EmptyTestEventListener {
public:
    TestFolders();

    void OnTestStart(const testing::TestInfo& test) override;
    void OnTestPartResult(const testing::TestPartResult& result) override;
    void OnTestEnd(const testing::TestInfo& test) override;
    void OnTestProgramEnd(const testing::UnitTest&) override;

    // The folder of a test named 'suite'.'name' below 'run' (a name too
    // long for socket paths below it is shortened and made unique by a hash).
    static std::filesystem::path folderFor(const std::filesystem::path& run, const std::string& suite,
        const std::string& name);

private:
    std::filesystem::path m_run;
    bool m_ownRun = false;
    bool m_keep = false;
    bool m_named = false;
    std::filesystem::path m_current;
    std::string m_previousTmpdir;
    bool m_hadTmpdir = false;
};

} // namespace qx::test
