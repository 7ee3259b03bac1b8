#include "platform/files/CTFileManager.h"
#include "platform/files/VolumeSpace.h"
#include "tests/platform/files/TempSandbox.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace platform {
namespace {

using test::TempSandbox;

TEST(CTFileManager, MakesThePhoneLayoutAndTheLogsFolder)
{
    TempSandbox sandbox;
    ASSERT_TRUE(sandbox.ready());
    CTFileManager files(sandbox.root() + "/");
    for (const char* folder : { "bundle", "Documents", "Library/Application Support", "Library/Caches", "Desktop", "tmp" })
        EXPECT_TRUE(std::filesystem::is_directory(sandbox.path(folder))) << folder;
    std::string logs;
    EXPECT_FALSE(sandbox.exists("Documents/Logs"));
    ASSERT_TRUE(files.logsFolder(logs));
    EXPECT_EQ(logs, sandbox.path("Documents/Logs"));
    EXPECT_TRUE(std::filesystem::is_directory(logs));
}

TEST(CTFileManager, TemporaryFilesAndFoldersAreNewEachTimeWithTheirModes)
{
    TempSandbox sandbox;
    ASSERT_TRUE(sandbox.ready());
    CTFileManager files(sandbox.root());
    EXPECT_EQ(files.runtimeTemporaryDirectory(), sandbox.path("tmp/.mirel/Zolvo_Player"));
    std::string first, second, folder, inside;
    ASSERT_EQ(files.createTempFile(first), 0);
    ASSERT_EQ(files.createTempFile(second), 0);
    ASSERT_EQ(files.createTempFolder(folder), 0);
    ASSERT_EQ(files.createTempFile(inside, folder), 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(sandbox.path("tmp/ZolvoTmp."), 0), 0u) << first;
    EXPECT_EQ(first.size(), sandbox.path("tmp/ZolvoTmp.XXXXXX").size());
    EXPECT_EQ(inside.rfind(folder + "/ZolvoTmp.", 0), 0u) << inside;
    namespace fs = std::filesystem;
    EXPECT_TRUE(fs::is_regular_file(first) && fs::file_size(first) == 0);
    EXPECT_EQ(fs::status(first).permissions(), fs::perms(0644));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0755));
    std::string none;
    EXPECT_EQ(files.createTempFile(none, "/etc"), 3000) << "outside the sandbox";
    EXPECT_EQ(files.createTempFolder(none, sandbox.path("tmp/missing/deeper")), 2038);
    EXPECT_TRUE(none.empty());
}

TEST(CTFileManager, ResolvesOnlyPathsInsideTheSandbox)
{
    TempSandbox sandbox;
    CTFileManager files(sandbox.root());
    const std::string& root = sandbox.root();
    struct Case {
        std::string path;
        bool inside;
        std::string resolved;
    } cases[] = {
        { "Documents/a.txt", true, root + "/Documents/a.txt" },
        { root + "/tmp/./b//c", true, root + "/tmp/b/c" },
        { root + "/Documents/x/../y", true, root + "/Documents/y" },
        { root, true, root },
        { "../escape", false, "" },
        { "Documents/../../escape", false, "" },
        { "/etc/passwd", false, "" },
        { root + "-sibling/file", false, "" },
        { "", false, "" },
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(files.resolve(c.path, out), c.inside) << c.path;
        if (c.inside) {
            EXPECT_EQ(out, c.resolved) << c.path;
        }
    }
    EXPECT_EQ(files.openFile("/etc/hostname", OpenMode::kRead), nullptr);
    EXPECT_EQ(files.getLastError(), 3000);
    EXPECT_FALSE(files.createFolders(root + "/../qx-outside"));
}

// An application URL names a file of its own folder only: the bundle for
// "app:/", Application Support for "app-storage:/". A ".." (plain or
// escaped) that would climb out of the folder, into the rest of the
// sandbox, names nothing.
TEST(CTFileManager, ApplicationURLsStayInTheirFolders)
{
    TempSandbox sandbox;
    CTFileManager files(sandbox.root());
    const std::string bundle = sandbox.path("bundle");
    const std::string storage = sandbox.path("Library/Application Support");
    const struct {
        const char* url;
        std::optional<std::string> path;
    } cases[] = {
        { "app:/a/b.qvx", bundle + "/a/b.qvx" },
        { "APP:/a/../b.qvx", bundle + "/b.qvx" },
        { "app:/", bundle },
        { "app://localhost/x", bundle + "/x" },
        { "app:/%61.txt?q#f", bundle + "/a.txt" },
        { "app-storage:/s/t.dat", storage + "/s/t.dat" },
        { "app:/../Documents/secret.txt", std::nullopt },
        { "app:/%2e%2e/Documents/secret.txt", std::nullopt },
        { "app:/a/../../tmp/x", std::nullopt },
        { "app:/..", std::nullopt },
        { "app-storage:/../../Documents/x", std::nullopt },
        { "app-storage:/%2E%2E/Caches/x", std::nullopt },
        { "app:/../bundle-other/x", std::nullopt },
        { "file:///etc/passwd", std::nullopt },
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(files.applicationURLToPath(c.url, out), c.path.has_value()) << c.url;
        if (c.path) {
            EXPECT_EQ(out, *c.path) << c.url;
        }
    }
}

// A path lies in a folder when it resolves to the folder's own path or
// below it: ".." that climbs out, a sibling sharing the folder's name start
// and anything outside the sandbox do not. The folder itself counts only
// when accepted.
TEST(CTFileManager, ResolvesWithinAFolderOnlyWhatLiesBelowIt)
{
    TempSandbox sandbox;
    CTFileManager files(sandbox.root());
    const std::string bundle = sandbox.path("bundle");
    using Itself = CTFileManager::FolderItself;
    const struct {
        std::string folder;
        std::string path;
        Itself itself;
        std::optional<std::string> resolved;
    } cases[] = {
        { bundle, bundle + "/a/b.qvx", Itself::Refused, bundle + "/a/b.qvx" },
        { bundle, bundle + "/a/../b", Itself::Refused, bundle + "/b" },
        { bundle, "bundle/c", Itself::Refused, bundle + "/c" },
        { bundle + "/./", bundle + "//d", Itself::Refused, bundle + "/d" },
        { bundle, bundle, Itself::Accepted, bundle },
        { bundle, bundle + "/x/..", Itself::Accepted, bundle },
        { bundle, bundle, Itself::Refused, std::nullopt },
        { bundle, bundle + "/x/..", Itself::Refused, std::nullopt },
        { bundle, bundle + "/../Documents/x", Itself::Accepted, std::nullopt },
        { bundle, bundle + "-other/x", Itself::Accepted, std::nullopt },
        { bundle, bundle + "x", Itself::Accepted, std::nullopt },
        { bundle, sandbox.root(), Itself::Accepted, std::nullopt },
        { bundle, "/etc/passwd", Itself::Accepted, std::nullopt },
        { bundle + "/../..", bundle + "/x", Itself::Accepted, std::nullopt },
        { bundle, "", Itself::Accepted, std::nullopt },
    };
    for (const auto& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(files.resolveWithin(c.folder, c.path, out, c.itself), c.resolved.has_value()) << c.folder << " " << c.path;
        EXPECT_EQ(out, c.resolved.value_or("untouched")) << c.folder << " " << c.path;
    }
    // In a sandbox rooted at "/" every absolute path lies in the root folder.
    CTFileManager whole("/");
    std::string out;
    EXPECT_TRUE(whole.resolveWithin("/", "/etc/x", out, CTFileManager::FolderItself::Refused));
    EXPECT_EQ(out, "/etc/x");
    EXPECT_FALSE(whole.resolveWithin("/", "/", out, CTFileManager::FolderItself::Refused));
}

TEST(CTFileManager, WritesReadsAndAppends)
{
    TempSandbox sandbox;
    CTFileManager files(sandbox.root());
    std::string path = files.temporaryDirectory() + "/data.bin";
    {
        auto file = files.openFile(path, OpenMode::kWrite | OpenMode::kCreate | OpenMode::kTruncate);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(file->write("hello", 5));
        EXPECT_TRUE(file->append(" world", 6));
    }
    EXPECT_EQ(sandbox.read("tmp/data.bin"), "hello world");
    auto file = files.openFile(path, OpenMode::kRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), 11u);
    char buffer[32] = {};
    size_t got = 0;
    ASSERT_TRUE(file->read(buffer, sizeof(buffer), got));
    EXPECT_EQ(std::string(buffer, got), "hello world");
    EXPECT_TRUE(files.exists(path));
    EXPECT_TRUE(files.deleteFile(path));
    EXPECT_FALSE(files.exists(path));
    EXPECT_FALSE(files.deleteFile(path));
    EXPECT_EQ(files.getLastError(), 3003);
    // A new temporary name each time, in the sandbox's temporary folder.
    auto first = files.openFile(path, OpenMode::kWrite | OpenMode::kTempName);
    auto second = files.openFile(path, OpenMode::kWrite | OpenMode::kTempName);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->path(), second->path());
    EXPECT_EQ(first->path().rfind(sandbox.path("tmp/temp."), 0), 0u) << first->path();
    EXPECT_FALSE(files.exists(path));
}

TEST(CTFileManager, OpenModesNeedReadOrWriteAndCreationNeedsWrite)
{
    struct Case {
        uint32_t mode;
        bool valid;
    } cases[] = {
        { 0x01, true }, { 0x02, true }, { 0x03, true }, { 0x12, true }, { 0xF2, true }, { 0xF3, true },
        { 0x00, false }, { 0x10, false }, { 0x11, false }, { 0x81, false }, { 0x06, false }, { 0x102, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidOpenMode(c.mode), c.valid) << std::hex << c.mode;
}

TEST(CTFileManager, VolumeSpaceAgreesWithDf)
{
    TempSandbox sandbox;
    CTFileManager files(sandbox.root());
    uint64_t freeBytes = 0, totalBytes = 0;
    ASSERT_TRUE(files.getVolumeSpace(files.documentsDirectory(), freeBytes, totalBytes));
    // df's size column in 1-byte blocks is the volume's total.
    std::string command = "df --output=size -B1 '" + sandbox.root() + "' | tail -1";
    FILE* df = qx::test::openToolOutput(command.c_str(), "r");
    ASSERT_NE(df, nullptr);
    unsigned long long dfTotal = 0;
    ASSERT_EQ(fscanf(df, "%llu", &dfTotal), 1);
    qx::test::closeToolOutput(df);
    EXPECT_EQ(totalBytes, dfTotal);
    EXPECT_LE(freeBytes, totalBytes);
    EXPECT_FALSE(files.getVolumeSpace("/etc", freeBytes, totalBytes));
    EXPECT_EQ(freeBytes, 0u);
    EXPECT_EQ(totalBytes, 0u);
}

TEST(VolumeSpace, WritesNeedMoreThanAHundredthOfTheVolumeFree)
{
    struct Case {
        uint64_t freeBytes, totalBytes;
        bool room;
    } cases[] = {
        { 2, 100, true }, { 1, 100, false }, { 0, 0, false }, { 11, 1000, true }, { 10, 1000, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasRoomToWrite(c.freeBytes, c.totalBytes), c.room) << c.freeBytes << "/" << c.totalBytes;
}

} // namespace
} // namespace platform
