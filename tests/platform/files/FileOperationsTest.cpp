#include "platform/files/CTFileManager.h"
#include "platform/files/DirectoryIterator.h"
#include "platform/files/VolumeSpace.h"
#include "tests/platform/files/TempSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

using test::TempSandbox;
namespace fs = std::filesystem;

// Mismatches of a run in a child process, printed before it exits.
struct Mismatches {
    std::string lines;
    template <typename A, typename B>
    void expectEqual(const A& actual, const B& expected, const char* what, int line)
    {
        if (!(actual == expected))
            lines += "line " + std::to_string(line) + ": " + what + "\n";
    }
};
#define CHECK_EQ(actual, expected) m.expectEqual((actual), (expected), #actual " == " #expected, __LINE__)

// A volume with 0.5 % of its blocks free.
int nearlyFullVolume(const char*, struct statvfs* out)
{
    *out = {};
    out->f_frsize = 4096;
    out->f_blocks = 1000;
    out->f_bavail = 5;
    return 0;
}

std::string fileBytes(const std::string& path)
{
    std::string bytes;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, in))
            bytes.append(buffer, n);
        std::fclose(in);
    }
    return bytes;
}

// The file manager's edge cases, as a user the permissions bind (root reads
// and writes whatever the modes say): run by a child that gives the
// sandbox to "nobody" and becomes it first when the tests run as root.
void runEdgeCasesAsUser(const std::string& root)
{
    if (geteuid() == 0) {
        for (const auto& entry : fs::recursive_directory_iterator(root))
            (void)lchown(entry.path().c_str(), 65534, 65534);
        if (chown(root.c_str(), 65534, 65534) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
            std::fprintf(stderr, "could not become nobody\n");
            _exit(2);
        }
    }
    Mismatches m;
    CTFileManager files(root);
    const std::string docs = files.documentsDirectory();
    uint64_t position = 99;
    size_t count = 99;

    // A missing file.
    CHECK_EQ(files.openForReading(docs + "/missing.txt") == nullptr, true);
    CHECK_EQ(files.getLastError(), 3003);

    // Invalid modes open nothing and leave the last id alone.
    files.setLastError(3007);
    CHECK_EQ(files.openFile(docs + "/any.txt", 0x04) == nullptr, true);
    CHECK_EQ(files.openFile(docs + "/any.txt", 0x11) == nullptr, true);
    CHECK_EQ(files.getLastError(), 3007);
    CHECK_EQ(fs::exists(docs + "/any.txt"), false);

    // A folder is not a file.
    CHECK_EQ(files.openFile(docs, OpenMode::kRead) == nullptr, true);
    CHECK_EQ(files.getLastError(), 3006);

    // A write past the end fills the gap with zeros; reading at the end gives 0 bytes.
    {
        auto file = files.openFile(docs + "/gap.bin", OpenMode::kRead | OpenMode::kWrite | OpenMode::kCreate);
        CHECK_EQ(file != nullptr, true);
        if (file) {
            CHECK_EQ(file->seek(4, 1, position), true);
            CHECK_EQ(file->write("ab", 2), true);
            CHECK_EQ(file->size(), 6u);
            char buffer[8];
            CHECK_EQ(file->read(buffer, sizeof buffer, count), true);
            CHECK_EQ(count, 0u);
            CHECK_EQ(file->seek(0, 1, position), true);
            CHECK_EQ(file->read(buffer, sizeof buffer, count), true);
            CHECK_EQ(std::string(buffer, count), std::string("\0\0\0\0ab", 6));
        }
    }

    // Origin 2, offset -1 on an empty file.
    {
        auto file = files.openFile(docs + "/empty.bin", OpenMode::kRead | OpenMode::kWrite | OpenMode::kCreate);
        CHECK_EQ(file != nullptr, true);
        if (file) {
            CHECK_EQ(file->seek(-1, 2, position), false);
            CHECK_EQ(file->lastError(), 2038);
            CHECK_EQ(position, 0u);
            CHECK_EQ(file->position(), 0u);
        }
    }

    // Copying onto an existing file without overwrite; with it the copy lands.
    {
        std::FILE* a = std::fopen((docs + "/a.txt").c_str(), "w");
        std::fputs("first", a);
        std::fclose(a);
        std::FILE* b = std::fopen((docs + "/b.txt").c_str(), "w");
        std::fputs("second", b);
        std::fclose(b);
        CHECK_EQ(files.copy(docs + "/a.txt", docs + "/b.txt", false), false);
        CHECK_EQ(files.getLastError(), 3012);
        CHECK_EQ(fileBytes(docs + "/b.txt"), std::string("second"));
        CHECK_EQ(files.copy(docs + "/a.txt", docs + "/b.txt", true), true);
        CHECK_EQ(fileBytes(docs + "/b.txt"), std::string("first"));
        CHECK_EQ(files.copy(docs + "/none.txt", docs + "/c.txt", true), false);
        CHECK_EQ(files.getLastError(), 3003);
    }

    // createFolders through a file: 0 and no id.
    {
        CHECK_EQ(files.createFolders(docs + "/x"), true);
        std::fclose(std::fopen((docs + "/x/b").c_str(), "w"));
        files.setLastError(0);
        CHECK_EQ(files.createFolders(docs + "/x/b/c"), false);
        CHECK_EQ(files.getLastError(), 0);
        CHECK_EQ(files.createFolders(docs + "/x/b"), false);
        CHECK_EQ(files.createFolders(docs + "/x"), true);
    }

    // getAccess by the permissions; an open the permissions deny gives 3001.
    {
        std::string path = docs + "/ro.txt";
        std::fclose(std::fopen(path.c_str(), "w"));
        CHECK_EQ(files.getAccess(path), 3);
        chmod(path.c_str(), 0444);
        CHECK_EQ(files.getAccess(path), 2);
        CHECK_EQ(files.openFile(path, OpenMode::kWrite) == nullptr, true);
        CHECK_EQ(files.getLastError(), 3001);
        chmod(path.c_str(), 0);
        CHECK_EQ(files.getAccess(path), 1);
        CHECK_EQ(files.getAccess(docs + "/missing.txt"), 0);
    }

    // At 0.5 % free space nothing is written by the checked writes.
    {
        std::string path = docs + "/full.txt";
        auto file = files.openForWriting(path, true);
        CHECK_EQ(file != nullptr, true);
        if (file) {
            CHECK_EQ(file->writeChecked("x", 1), true);
            setVolumeStatusHook(nearlyFullVolume);
            CHECK_EQ(file->writeChecked("yy", 2), false);
            CHECK_EQ(file->appendChecked("zz", 2), false);
            CHECK_EQ(file->lastError(), 0);
            setVolumeStatusHook(nullptr);
            CHECK_EQ(fileBytes(path), std::string("x"));
        }
    }

    // A rename by name stays in the folder.
    {
        CHECK_EQ(files.createFolders(docs + "/x/y"), true);
        std::fclose(std::fopen((docs + "/x/y/old.txt").c_str(), "w"));
        CHECK_EQ(files.rename("new.txt", docs + "/x/y/old.txt"), true);
        CHECK_EQ(fs::exists(docs + "/x/y/new.txt") && !fs::exists(docs + "/x/y/old.txt"), true);
        CHECK_EQ(files.rename("", docs + "/x/y/new.txt"), false);
    }

    std::fputs(m.lines.c_str(), stderr);
    _exit(m.lines.empty() ? 0 : 1);
}

TEST(CTFileManagerEdgeCases, HoldForAUserThePermissionsBind)
{
    TempSandbox sandbox;
    ASSERT_TRUE(sandbox.ready());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runEdgeCasesAsUser(sandbox.root()), ::testing::ExitedWithCode(0), "");
}

TEST(CTFileHandle, KeepsItsPositionAndKnownLength)
{
    TempSandbox sandbox;
    CTFileManager files(sandbox.root());
    sandbox.write("tmp/data.bin", "0123456789");
    auto file = files.openFile(sandbox.path("tmp/data.bin"), OpenMode::kRead | OpenMode::kWrite);
    ASSERT_NE(file, nullptr);
    uint64_t position = 0;
    struct Seek {
        int64_t offset;
        int origin;
        bool ok;
        uint64_t position;
    } seeks[] = {
        { 3, 1, true, 3 }, { 2, 0, true, 5 }, { -2, 2, true, 8 }, { -9, 0, false, 0 }, { -10, 2, true, 0 },
        { INT64_MIN, 2, false, 0 }, { INT64_MAX, 1, true, uint64_t(INT64_MAX) },
    };
    for (const Seek& s : seeks) {
        EXPECT_EQ(file->seek(s.offset, s.origin, position), s.ok) << s.offset << "/" << s.origin;
        EXPECT_EQ(position, s.position) << s.offset << "/" << s.origin;
        EXPECT_EQ(file->lastError(), s.ok ? 0 : 2038);
    }
    // Reads stop at the known length, even when the file grows behind the handle.
    ASSERT_TRUE(file->seek(6, 1, position));
    sandbox.write("tmp/other.txt", "");
    {
        std::FILE* grow = std::fopen(sandbox.path("tmp/data.bin").c_str(), "a");
        std::fputs("ABC", grow);
        std::fclose(grow);
    }
    char buffer[16];
    size_t count = 0;
    ASSERT_TRUE(file->read(buffer, sizeof buffer, count));
    EXPECT_EQ(std::string(buffer, count), "6789");
    // append writes at the end, truncate cuts at the position.
    ASSERT_TRUE(file->append("!", 1));
    EXPECT_EQ(file->size(), 14u);
    ASSERT_TRUE(file->seek(2, 1, position));
    ASSERT_TRUE(file->truncate());
    EXPECT_EQ(file->size(), 2u);
    ASSERT_TRUE(file->write("xy", 2));
    EXPECT_TRUE(file->flush());
    EXPECT_EQ(sandbox.read("tmp/data.bin"), "01xy");
}

TEST(CTFileHandle, OpenFlagsTruncateCreateAndDeleteOnClose)
{
    TempSandbox sandbox;
    CTFileManager files(sandbox.root());
    sandbox.write("tmp/t.txt", "keep me");
    {
        auto kept = files.openForWriting(sandbox.path("tmp/t.txt"), false);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->size(), 7u);
        EXPECT_EQ(kept->position(), 0u);
        ASSERT_TRUE(kept->write("K", 1));
    }
    EXPECT_EQ(sandbox.read("tmp/t.txt"), "Keep me");
    {
        auto cut = files.openForWriting(sandbox.path("tmp/t.txt"), true);
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(cut->size(), 0u);
    }
    EXPECT_EQ(sandbox.read("tmp/t.txt"), "");
    // Creation refused by the system (no parent folder) is a file I/O error.
    EXPECT_EQ(files.openForWriting(sandbox.path("tmp/no/such/t.txt"), false), nullptr);
    EXPECT_EQ(files.getLastError(), 2038);
    std::string temporaryPath;
    {
        auto temporary = files.openTemporaryFile();
        ASSERT_NE(temporary, nullptr);
        temporaryPath = temporary->path();
        EXPECT_TRUE(fs::exists(temporaryPath));
        EXPECT_EQ(fs::path(temporaryPath).parent_path(), fs::path(files.temporaryDirectory()));
    }
    EXPECT_FALSE(fs::exists(temporaryPath));
}

TEST(CTFileManager, ListsDirectChildrenAndOneVolume)
{
    TempSandbox sandbox;
    CTFileManager files(sandbox.root());
    sandbox.write("Documents/list/a.txt", "a");
    sandbox.write("Documents/list/sub/deep.txt", "d");
    fs::create_directories(sandbox.path("Documents/empty"));
    DirectoryEntry entry;
    auto listing = files.openDirectory(sandbox.path("Documents/list"), entry);
    ASSERT_NE(listing, nullptr);
    std::vector<std::pair<std::string, bool>> seen { { entry.name, entry.isDirectory } };
    while (listing->next(entry))
        seen.emplace_back(entry.name, entry.isDirectory);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>> { { "a.txt", false }, { "sub", true } }));
    EXPECT_EQ(files.openDirectory(sandbox.path("Documents/empty"), entry), nullptr);
    EXPECT_EQ(files.openDirectory(sandbox.path("Documents/none"), entry), nullptr);

    auto volumes = files.openVolumes(entry);
    ASSERT_NE(volumes, nullptr);
    EXPECT_EQ(entry.name, sandbox.root());
    EXPECT_TRUE(entry.isDirectory);
    EXPECT_FALSE(volumes->next(entry));
}

TEST(CTFileManager, SymbolicLinksStayInsideTheSandbox)
{
    TempSandbox sandbox;
    CTFileManager files(sandbox.root());
    sandbox.write("Documents/target.txt", "t");
    std::string link = sandbox.path("Documents/link");
    ASSERT_TRUE(files.createSymbolicLink("target.txt", link));
    EXPECT_TRUE(files.isSymbolicLink(link));
    EXPECT_FALSE(files.isSymbolicLink(sandbox.path("Documents/target.txt")));
    std::string target;
    ASSERT_TRUE(files.readSymbolicLink(link, target));
    EXPECT_EQ(target, "target.txt");
    std::string canonical = link;
    ASSERT_TRUE(files.getCanonicalPath(canonical));
    EXPECT_EQ(canonical, sandbox.path("Documents/target.txt"));
    // Targets that leave the sandbox are refused, relative or absolute.
    EXPECT_FALSE(files.createSymbolicLink("../../../etc/passwd", sandbox.path("Documents/out1")));
    EXPECT_EQ(files.getLastError(), 3000);
    EXPECT_FALSE(files.createSymbolicLink("/etc/passwd", sandbox.path("Documents/out2")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(sandbox.path("Documents/out2"))));
    EXPECT_FALSE(files.createSymbolicLink("target.txt", link));
    EXPECT_EQ(files.getLastError(), 3011);
    EXPECT_FALSE(files.readSymbolicLink(sandbox.path("Documents/target.txt"), target));
    EXPECT_EQ(files.getLastError(), 3000);
    // deleteFolder removes the link, not what it points at.
    ASSERT_TRUE(files.deleteFolder(link));
    EXPECT_TRUE(sandbox.exists("Documents/target.txt"));
}

TEST(CTFileManager, CanonicalPathTakesTheSpellingOnDisk)
{
    TempSandbox sandbox;
    CTFileManager files(sandbox.root());
    sandbox.write("Documents/Mixed/File.TXT", "x");
    struct Case {
        std::string in;
        bool ok;
        std::string out;
    } cases[] = {
        { "documents/mixed/file.txt", true, sandbox.path("Documents/Mixed/File.TXT") },
        { "Documents/./MIXED/../Mixed/FILE.txt", true, sandbox.path("Documents/Mixed/File.TXT") },
        { "Documents/Mixed/none.txt", false, "" },
    };
    for (const Case& c : cases) {
        std::string path = c.in;
        EXPECT_EQ(files.getCanonicalPath(path), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(path, c.out) << c.in;
        }
    }
}

TEST(CTFileManager, CopiesMovesAndDeletesTrees)
{
    TempSandbox sandbox;
    CTFileManager files(sandbox.root());
    sandbox.write("Documents/tree/a.txt", "a");
    sandbox.write("Documents/tree/sub/b.txt", "b");
    ASSERT_TRUE(files.copy(sandbox.path("Documents/tree"), sandbox.path("Documents/deeper/copy"), false));
    EXPECT_EQ(sandbox.read("Documents/deeper/copy/sub/b.txt"), "b");
    EXPECT_EQ(sandbox.read("Documents/tree/a.txt"), "a");
    ASSERT_TRUE(files.move(sandbox.path("Documents/tree"), sandbox.path("Documents/deeper/copy"), true));
    EXPECT_FALSE(sandbox.exists("Documents/tree"));
    EXPECT_EQ(sandbox.read("Documents/deeper/copy/a.txt"), "a");
    EXPECT_FALSE(files.move(sandbox.path("Documents/tree"), sandbox.path("Documents/t2"), false));
    EXPECT_EQ(files.getLastError(), 3003);
    EXPECT_FALSE(files.copy(sandbox.path("Documents/deeper"), "/tmp/qx-never-outside", false));
    EXPECT_EQ(files.getLastError(), 3000);

    EXPECT_FALSE(files.deleteFolder(sandbox.path("Documents/deeper")));
    EXPECT_EQ(files.getLastError(), 3010);
    EXPECT_TRUE(files.deletePath(sandbox.path("Documents/deeper")));
    EXPECT_FALSE(sandbox.exists("Documents/deeper"));
    EXPECT_FALSE(files.deleteTree(sandbox.path("Documents/deeper")));
    EXPECT_EQ(files.getLastError(), 3003);
    EXPECT_FALSE(files.deleteTree(sandbox.root()));
    EXPECT_TRUE(fs::is_directory(sandbox.root()));
}

TEST(CTFileManager, AnswersSizesTimesAndHiddenNames)
{
    TempSandbox sandbox;
    CTFileManager files(sandbox.root());
    sandbox.write("Documents/.hidden", "12345");
    uint64_t size = 0;
    EXPECT_TRUE(files.getFileSize(sandbox.path("Documents/.hidden"), size));
    EXPECT_EQ(size, 5u);
    EXPECT_TRUE(files.getSize(sandbox.path("Documents"), size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(files.getFileSize(sandbox.path("Documents/none"), size));
    EXPECT_TRUE(files.isHidden(sandbox.path("Documents/.hidden")));
    EXPECT_FALSE(files.isHidden(sandbox.path("Documents")));
    EXPECT_FALSE(files.isHidden(sandbox.path("Documents/.none")));
    EXPECT_EQ(files.getLastError(), 3003);
    struct stat status;
    ASSERT_EQ(stat(sandbox.path("Documents/.hidden").c_str(), &status), 0);
    double created = 0, modified = 0;
    ASSERT_TRUE(files.getFileTimes(sandbox.path("Documents/.hidden"), created, modified));
    EXPECT_EQ(int64_t(modified / 1000), int64_t(status.st_mtime));
    EXPECT_LE(created, modified + 1);
    EXPECT_FALSE(files.getFileTimes(sandbox.path("Documents/none"), created, modified));
    EXPECT_EQ(files.getLastError(), 3003);
}

TEST(CTFileManager, BackupFlagUsesTheAttributeOrTheSideTable)
{
    TempSandbox sandbox;
    CTFileManager files(sandbox.root());
    sandbox.write("Documents/plain.txt", "p");
    std::string plain = sandbox.path("Documents/plain.txt");
    EXPECT_FALSE(files.isExcludedFromBackup(plain));
    ASSERT_TRUE(files.setExcludedFromBackup(plain, true));
    char value[4] = {};
    EXPECT_EQ(getxattr(plain.c_str(), "user.zolvo.excludedFromBackup", value, sizeof value), 1);
    EXPECT_TRUE(files.isExcludedFromBackup(plain));
    ASSERT_TRUE(files.setExcludedFromBackup(plain, false));
    EXPECT_FALSE(files.isExcludedFromBackup(plain));

    // The file system keeps no user attributes on a pipe: the side table does.
    std::string pipe = sandbox.path("Documents/pipe\nname");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    ASSERT_TRUE(files.setExcludedFromBackup(pipe, true));
    EXPECT_TRUE(files.isExcludedFromBackup(pipe));
    EXPECT_TRUE(CTFileManager(sandbox.root()).isExcludedFromBackup(pipe)) << "kept on disk";
    EXPECT_FALSE(files.isExcludedFromBackup(plain));
    ASSERT_TRUE(files.setExcludedFromBackup(pipe, false));
    EXPECT_FALSE(files.isExcludedFromBackup(pipe));
    EXPECT_FALSE(files.setExcludedFromBackup(sandbox.path("Documents/none"), true));
    EXPECT_EQ(files.getLastError(), 3003);
}

} // namespace
} // namespace platform
