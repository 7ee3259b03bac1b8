// Store roots and the file paths of shared objects over a real sandbox.

#include "storage/shared/SharedObjectFile.h"
#include "storage/shared/SharedObjectNames.h"
#include "storage/shared/SharedObjectPaths.h"
#include "tests/platform/files/TempSandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace storage {
namespace {

using platform::test::TempSandbox;
using Kind = SharedObjectOrigin::LocalKind;

// Checks where a local shared object is stored, from the store's root folder down to the file
// name. A store finds or makes its root under the documents folder; sharedObjectFilePath then
// joins the movie's origin, a local path and the object's name to a file path and an identity.
// Paths that grow too long move into a hashed folder, where the path saved inside each file tells
// which object it belongs to. Each test gets its own sandbox, and the members are built in order
// because each rests on the one before.
class SharedObjectPathsTest : public ::testing::Test {
protected:
    TempSandbox sandbox;
    platform::CTFileManager files { sandbox.root() };
    SharedObjectStore store { files };
};

TEST_F(SharedObjectPathsTest, StoreFolderIsMadeOnceAndReused)
{
    ASSERT_TRUE(sandbox.ready());
    const std::string root = store.mainRoot();
    ASSERT_FALSE(root.empty());
    const std::string base = files.documentsDirectory() + "/#SharedObjects/";
    // Asserted, since the substr below makes sense only if the root starts with base.
    ASSERT_EQ(root.rfind(base, 0), 0u);
    // The alphabet leaves out I, O, 0 and 1, which makes 24 letters and 8 digits: 32 characters.
    EXPECT_TRUE(std::regex_match(root.substr(base.size()), std::regex("[A-HJ-NP-Z2-9]{8}")));
    EXPECT_EQ(store.legacyRoot(), files.documentsDirectory());

    // A second player and a later run find the same folder, whatever its letters.
    SharedObjectStore second(files);
    EXPECT_EQ(second.mainRoot(), root);
    std::filesystem::remove_all(base);
    // Nine characters, so it is passed over; the eight-letter folder is taken although lower case
    // is not in the alphabet.
    std::filesystem::create_directories(base + "notastore");
    std::filesystem::create_directories(base + "abcdefgh");
    SharedObjectStore third(files);
    EXPECT_EQ(third.mainRoot(), base + "abcdefgh");
}

TEST_F(SharedObjectPathsTest, StoreFolderNamesUseTheAlphabet)
{
    const uint8_t bytes[8] = { 0, 31, 32, 8, 14, 24, 25, 255 };
    EXPECT_EQ(storeFolderName(bytes), "A9AJQ239");
}

TEST_F(SharedObjectPathsTest, MapsNamesAndOriginsToFiles)
{
    struct Case {
        const char* url;
        Kind kind;
        const char* localPath;
        const char* name;
        bool secure;
        const char* relative;   // under the main root; null: refused
        const char* identity;
    };
    // An empty local path stands for the movie's whole path, and any other must lie above the
    // movie. The file path puts the name last, while the identity puts it right after the host and
    // keeps it uncleaned: "./a" is stored as a.sol but identified as /h/./a/. A network host
    // called localhost gets a "#", which keeps it apart from the folder of local files.
    const Case cases[] = {
        { "http://H/games/run.qvx", Kind::Network, "", "prefs", false, "/h/games/run.qvx/prefs.sol", "/h/prefs/games/run.qvx" },
        { "http://H/games/run.qvx?x=1", Kind::Network, "/games", "prefs", false, "/h/games/prefs.sol", "/h/prefs/games" },
        { "http://H/games/run.qvx", Kind::Network, "/other", "prefs", false, nullptr, nullptr },
        { "http://H/games/run.qvx", Kind::Network, "/", "a/b", false, "/h/#a/b.sol", "/h/a/b/" },
        { "http://H/games/run.qvx", Kind::Network, "/", "./a", false, "/h/a.sol", "/h/./a/" },
        { "http://H/games/run.qvx", Kind::Network, "/", "/a", true, "/h/a.ssl", "/h/a/" },
        { "http://H/m.qvx", Kind::Network, "/", "[::1]/x", false, "/h/#[__1]/x.sol", "/h/[::1]/x/" },
        { "http://[::1]/m.qvx", Kind::Network, "/", "p", false, "/[__1]/p.sol", "/[__1]/p/" },
        { "http://localhost/m.qvx", Kind::Network, "/", "p", false, "/#localhost/p.sol", "/#localhost/p/" },
        { "file:///home/u/m.qvx", Kind::Local, "", "p", false, "/localhost/u/m.qvx/p.sol", "/localhost/p/u/m.qvx" },
        { "file:///home/u/m.qvx", Kind::LocalWithNetwork, "/u", "p", false, "/#localWithNet/u/p.sol", "/#localWithNet/p/u" },
        { "http://H/m.qvx", Kind::Network, "/", "a:b", false, nullptr, nullptr },
        { "http://H/m.qvx", Kind::Network, "/", "a b", false, nullptr, nullptr },
    };
    const std::string root = store.mainRoot();
    for (const Case& c : cases) {
        SharedObjectPaths paths;
        const bool ok = sharedObjectFilePath(store, SharedObjectOrigin::fromUrl(c.url, c.kind), c.localPath, c.name, c.secure, paths);
        EXPECT_EQ(ok, c.relative != nullptr) << c.url << " " << c.name;
        // The check above does not stop the test, so both conditions are needed to keep a null
        // c.relative out of the joins below.
        if (!ok || !c.relative)
            continue;
        EXPECT_EQ(paths.filePath, root + c.relative) << c.name;
        EXPECT_EQ(paths.legacyFilePath, store.legacyRoot() + c.relative) << c.name;
        EXPECT_EQ(paths.identity, c.identity) << c.name;
        // These two are filled only for paths long enough to be hashed.
        EXPECT_TRUE(paths.relativePath.empty());
        EXPECT_TRUE(paths.existingFile.empty());
    }
}

TEST_F(SharedObjectPathsTest, SplitsLongSegmentsInTheStoredPath)
{
    // The file's segment counts its extension: 27 + ".sol" is 31, one more is 32.
    const std::string s27(27, 'a');
    SharedObjectPaths paths;
    ASSERT_TRUE(sharedObjectFilePath(store, SharedObjectOrigin::fromUrl("http://h/m.qvx"), "/", "x/" + s27, false, paths));
    EXPECT_EQ(paths.filePath, store.mainRoot() + "/h/#x/" + s27 + ".sol");
    ASSERT_TRUE(sharedObjectFilePath(store, SharedObjectOrigin::fromUrl("http://h/m.qvx"), "/", "x/b" + s27, false, paths));
    EXPECT_EQ(paths.filePath, store.mainRoot() + "/h/#x/b#/" + s27 + ".sol");
    // The folder ends at the local path and takes in neither "#x" nor the split piece.
    EXPECT_EQ(paths.folder, store.mainRoot() + "/h");
}

TEST_F(SharedObjectPathsTest, LongPathsGoUnderAHashedFolderWithNumberedFiles)
{
    const std::string root = store.mainRoot();
    // Enough 20-character segments to pass 255 bytes under the root.
    std::string name = "n";
    // The first 4 is "/h/#" and the second ".sol", so the loop stops once the full path is over
    // the limit. Each added segment stays under 32 characters, so none is split.
    while (root.size() + 4 + name.size() + 4 <= kLongestSharedObjectPath)
        name += "/seg" + std::string(16, 'x');
    SharedObjectPaths paths;
    ASSERT_TRUE(sharedObjectFilePath(store, SharedObjectOrigin::fromUrl("http://h/m.qvx"), "/", name, false, paths));
    const std::string raw = "/h/#" + name + ".sol";
    EXPECT_EQ(paths.relativePath, raw);
    const std::string hashed = root + "/h/" + hashLongSharedObjectName(raw);
    EXPECT_EQ(paths.filePath, hashed + "/00000001.sol");
    EXPECT_TRUE(paths.existingFile.empty());

    // A file there that names another path is skipped but counts for the next number;
    // one that names this path is found again.
    std::filesystem::create_directories(hashed);
    // Two files with different saved paths in one hashed folder stand for two long names that
    // share a hash.
    const Bytes other = sharedObjectImage("x", 0, nullptr, 0, "/h/other.sol").value();
    const Bytes mine = sharedObjectImage("x", 0, nullptr, 0, raw).value();
    ASSERT_TRUE(writeSharedObjectFile(hashed + "/00000001.sol", other));
    ASSERT_TRUE(writeSharedObjectFile(hashed + "/00000002.sol", mine));
    ASSERT_TRUE(sharedObjectFilePath(store, SharedObjectOrigin::fromUrl("http://h/m.qvx"), "/", name, false, paths));
    EXPECT_EQ(paths.filePath, hashed + "/00000002.sol");
    EXPECT_EQ(paths.existingFile, hashed + "/00000002.sol");
    // With its own file gone, the object gets number 2 again, since the other file still holds
    // number 1.
    std::filesystem::remove(hashed + "/00000002.sol");
    ASSERT_TRUE(sharedObjectFilePath(store, SharedObjectOrigin::fromUrl("http://h/m.qvx"), "/", name, false, paths));
    EXPECT_EQ(paths.filePath, hashed + "/00000002.sol");
}

TEST_F(SharedObjectPathsTest, ApplicationContentStoresUnderItsStorageFolder)
{
    const std::string storage = sandbox.path("Library/Application Support/app/Local Store");
    SharedObjectPaths paths;
    // Application content skips the store's main root and its eight-letter folder: the object goes
    // straight into #SharedObjects under the given storage folder, and neither the host nor the
    // movie's path appears.
    ASSERT_TRUE(sharedObjectFilePath(store, SharedObjectOrigin::application("app:/lab.qvx", storage), "", "state", false, paths));
    EXPECT_EQ(paths.filePath, storage + "/#SharedObjects/state.sol");
    EXPECT_EQ(paths.identity, "/#SharedObjects/state/");
}

} // namespace
} // namespace storage
