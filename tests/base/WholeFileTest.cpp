/*
 * Writes files through base::writeWholeFile in a fresh directory per test and checks both the
 * bytes and the names left there. Success must replace the whole content, and failure must give
 * the system's reason and leave the directory as it was. Listing the names is what reveals a
 * forgotten temporary file.
 */
#include "base/WholeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The names in 'dir', sorted.
std::vector<std::string> names(const fs::path& dir)
{
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

class WholeFile : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        m_dir = fs::path(testing::TempDir()) / ("whole-file-" + std::to_string(::getpid()));
        // A run that died before TearDown may have left files under a reused id, and they would
        // upset the name checks.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_F(WholeFile, WritesANewFileOrReplacesAnOldOneAndLeavesNoOtherName)
{
    const fs::path path = m_dir / "out.bin";
    // The length is given because the literal holds a zero byte: 5 + 1 + 5 = 11. Without it the
    // string would end after "first".
    const std::string first("first\0bytes", 11);
    std::string reason;
    ASSERT_TRUE(base::writeWholeFile(path.string(), first, reason)) << reason;
    EXPECT_EQ(contents(path), first);
    const std::string second(70000, 'x');
    ASSERT_TRUE(base::writeWholeFile(path.string(), second.data(), second.size(), reason)) << reason;
    EXPECT_EQ(contents(path), second);
    EXPECT_EQ(names(m_dir), std::vector<std::string> { "out.bin" });
    // Empty content is a valid write: the 70000 old bytes go and a file of size 0 stays.
    ASSERT_TRUE(base::writeWholeFile(path.string(), "", reason)) << reason;
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(WholeFile, ThroughALinkTheFileLinkedToChangesAndTheLinkStays)
{
    put(m_dir / "real.txt", "old");
    // The target is relative, so it resolves against the link's own directory and not the working
    // directory.
    fs::create_symlink("real.txt", m_dir / "link.txt");
    std::string reason;
    ASSERT_TRUE(base::writeWholeFile((m_dir / "link.txt").string(), "new", reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.txt"));
    EXPECT_EQ(contents(m_dir / "real.txt"), "new");
    EXPECT_EQ(names(m_dir), (std::vector<std::string> { "link.txt", "real.txt" }));
}

// Paths that cannot take the file: each gives its reason, and nothing is
// made or left behind.
TEST_F(WholeFile, AnUnwritablePathIsRefusedWithItsReason)
{
    fs::create_directories(m_dir / "folder");
    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        { "a full device", "/dev/full", "No space left on device" },
        { "a missing folder", (m_dir / "missing" / "out.bin").string(), "No such file or directory" },
        { "a folder", (m_dir / "folder").string(), "Is a directory" },
        { "a file as folder", "/dev/null/out.bin", "Not a directory" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_FALSE(base::writeWholeFile(c.path, "some bytes", reason));
        EXPECT_EQ(reason, c.reason);
    }
    EXPECT_EQ(names(m_dir), std::vector<std::string> { "folder" });
    EXPECT_TRUE(fs::is_empty(m_dir / "folder"));
}

// A disk that fills while the file is written (here the process's file-size
// limit, its signal ignored, so that writes fail with EFBIG): the old file
// keeps its bytes, a new one is not made, and no temporary name remains.
TEST_F(WholeFile, AWriteThatFailsHalfwayLeavesTheOldFileOrNone)
{
    put(m_dir / "old.bin", "the old bytes");
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error instead.
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as saved, so the process may raise the
    // soft one again without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // At 12288 bytes against a limit of 4096, the first part can be written before the failure
    // comes.
    const std::string big(3 * 4096, 'b');
    std::string replacing, making;
    // The results are kept and checked only after the limit is restored, since it holds for the
    // whole process and could also cut off test output sent to a file.
    const bool replaced = base::writeWholeFile((m_dir / "old.bin").string(), big, replacing);
    const bool made = base::writeWholeFile((m_dir / "new.bin").string(), big, making);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(replacing, "File too large");
    EXPECT_FALSE(made);
    EXPECT_EQ(making, "File too large");
    EXPECT_EQ(contents(m_dir / "old.bin"), "the old bytes");
    EXPECT_EQ(names(m_dir), std::vector<std::string> { "old.bin" });
}

} // namespace
