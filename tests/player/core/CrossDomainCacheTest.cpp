// The cross-domain cache: its limit, lookups and their usage records, the
// accounting, the trim's passes, and records that try to name files
// outside the cache.

#include "player/core/services/CrossDomainCache.h"

#include "player/core/player/SettingsManager.h"
#include "platform/files/CTFileManager.h"
#include "tests/platform/files/TempSandbox.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace coreplayer::test {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMB = 1 << 20;

TEST(CrossDomainCache, LimitsFromTheSettings)
{
    struct Case {
        const char* name;
        AssetCacheLimitInputs inputs;
        uint64_t bytes;
    } cases[] = {
        {"nothing set", {false, std::nullopt, -1}, 20971520},
        {"user 1024 KB", {false, std::nullopt, 1024}, 1048576},
        {"user 0 KB", {false, std::nullopt, 0}, 0},
        {"user negative but -1", {false, std::nullopt, -7}, 20971520},
        {"admin 5 MB", {false, 5, 1024}, 5242880},
        {"admin 4096 MB", {false, 4096, -1}, 4096ull << 20},
        {"admin 2^31 - 1 MB", {false, 2147483647, -1}, 2147483647ull << 20},
        {"admin negative", {false, -3, 2048}, 2097152},
        {"local reading disabled", {true, 5, 1024}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(assetCacheLimitBytes(c.inputs), c.bytes);
    }

    // Through a player: its user setting, then the administrator's file.
    {
        PlayerFixture fixture;
        TestPlayer* player = fixture.makePlayer();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->crossDomainCacheLimit(), 20971520u);
        player->settingsManager().setInt("secureCrossDomainCacheSize", 1024);
        EXPECT_EQ(player->crossDomainCacheLimit(), 1048576u);
        player->resetPlayer(true);
        EXPECT_EQ(player->crossDomainCacheLimit(), 20971520u);
        // The folder is the player's temporary one.
        const std::string folder = player->crossDomainCache().directory();
        const std::string expected = fixture.globals->fileManager().runtimeTemporaryDirectory() + "/AssetCache/";
        ASSERT_EQ(folder.substr(0, expected.size()), expected);
        EXPECT_EQ(folder.size(), expected.size() + 8);
    }
    PlayerFixture administered(ConfigFiles {"", "AssetCacheSize=5", ""});
    TestPlayer* player = administered.makePlayer();
    ASSERT_NE(player, nullptr);
    player->settingsManager().setInt("secureCrossDomainCacheSize", 1024);
    EXPECT_EQ(player->crossDomainCacheLimit(), 5242880u);
}

class CacheFolder : public ::testing::Test {
protected:
    CacheFolder()
        : cache(sandbox.path("tmp"), "AssetCache", [this] { return limit; })
    {
    }

    static std::string digestName(int i)
    {
        char text[41];
        std::snprintf(text, sizeof text, "%040X", i + 1);
        return text;
    }
    std::string file(const std::string& name) const { return cache.directory() + "/" + name; }
    void writeFile(const std::string& path, const std::string& bytes) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // A pair of 'size' library bytes last used at 'time'.
    void addEntry(int i, uint64_t size, double time, bool shared)
    {
        writeFile(file(digestName(i) + ".qvz"), std::string(size_t(size), 'x'));
        AssetUsageRecord record;
        record.shared = shared;
        record.time = time;
        record.count = 1;
        record.name = digestName(i);
        writeFile(file(digestName(i) + ".heu"), formatAssetUsageRecord(record));
    }
    bool hasPair(int i) const { return fs::exists(file(digestName(i) + ".qvz")) && fs::exists(file(digestName(i) + ".heu")); }
    std::optional<AssetUsageRecord> record(int i) const
    {
        std::ifstream in(file(digestName(i) + ".heu"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return parseAssetUsageRecord(bytes, digestName(i));
    }

    platform::test::TempSandbox sandbox;
    uint64_t limit = CrossDomainCache::kDefaultLimit;
    CrossDomainCache cache;
};

TEST_F(CacheFolder, AFolderOfEightCharactersIsMadeOnceAndReused)
{
    const std::string folder = cache.directory();
    ASSERT_FALSE(folder.empty());
    const std::string name = fs::path(folder).filename().string();
    ASSERT_EQ(name.size(), 8u);
    EXPECT_EQ(name.find_first_not_of("ABCDEFGHJKLMNPQRSTUVWXYZ23456789"), std::string::npos);
    CrossDomainCache again(sandbox.path("tmp"), "AssetCache", [] { return uint64_t(1); });
    EXPECT_EQ(again.directory(), folder);
    CrossDomainCache none("", "AssetCache", [] { return uint64_t(1); });
    EXPECT_EQ(none.directory(), "");
    EXPECT_EQ(none.trim(), 0u);
    uint8_t digest[20] = {};
    EXPECT_FALSE(none.lookup(digest, nullptr));
}

TEST_F(CacheFolder, TheRecountChargesEachLibraryItsBlocksAndTwoMore)
{
    addEntry(0, 0, 1, false);          // 2 blocks
    addEntry(1, 4096, 2, false);       // 3 blocks
    addEntry(2, 4097, 3, false);       // 3 blocks
    writeFile(file("notes.txt"), std::string(100000, 'n'));
    EXPECT_EQ(cache.diskUsage(), 8 * 4096u);
    // Stored: a later change of the files is not seen until a recount.
    addEntry(3, 8192, 4, false);
    EXPECT_EQ(cache.diskUsage(), 8 * 4096u);
    EXPECT_EQ(cache.addToStoredSize(4096), 9 * 4096u);
    fs::remove(file(CrossDomainCache::kSizeFileName));
    EXPECT_EQ(cache.diskUsage(), 12 * 4096u);
    // Still right after a prune and recount (nothing to prune under the limit).
    EXPECT_EQ(cache.pruneAndRecount(false, cache.diskUsage()), 12 * 4096u);
}

TEST_F(CacheFolder, ATrimOfTwentyFiveMegabytesKeepsSixtyPercentAndSparesSharedEntries)
{
    // 25 libraries of 1 MB, oldest first; 0, 1 and 2 shared.
    for (int i = 0; i < 25; ++i)
        addEntry(i, kMB, 1000.0 + i, i < 3);
    writeFile(file("stray"), "s");
    const uint64_t before = cache.diskUsage();
    EXPECT_EQ(before, 25 * (kMB + 2 * 4096));
    const uint64_t after = cache.trim();
    EXPECT_LE(after, 12582912u);
    EXPECT_EQ(after, cache.diskUsage());
    // The first pass was enough: the shared entries stay, the oldest of the
    // others went, the newest stay; the stray file was not reached.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(hasPair(i)) << i;
    std::set<int> kept;
    for (int i = 3; i < 25; ++i)
        if (hasPair(i))
            kept.insert(i);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(*kept.begin(), 25 - int(kept.size())) << "a newer entry went before an older one";
    EXPECT_TRUE(fs::exists(file("stray")));
    EXPECT_EQ(after, (kept.size() + 3) * (kMB + 2 * 4096));

    // Under a limit the unshared ones cannot meet, the stray files go and
    // then the shared ones too.
    limit = 2 * kMB;
    const uint64_t small = cache.trim();
    EXPECT_LE(small, limit);
    EXPECT_FALSE(fs::exists(file("stray")));
    EXPECT_FALSE(hasPair(0));
}

TEST_F(CacheFolder, AnEntryWithTimeZeroIsPrunedLikeAnyOther)
{
    addEntry(0, 2 * kMB, 0, false);
    addEntry(1, 2 * kMB, 5, false);
    limit = 4 * kMB;
    cache.trim();
    EXPECT_FALSE(hasPair(0));
    EXPECT_TRUE(hasPair(1));
}

TEST_F(CacheFolder, RecordsNamingOtherFilesDeleteNothing)
{
    // Victims beside the cache folder and inside it.
    const std::string outside = fs::path(cache.directory()).parent_path().string() + "/x";
    writeFile(outside + ".qvz", std::string(kMB, 'v'));
    writeFile(outside + ".heu", "v");
    const std::string other = digestName(7);
    writeFile(file(other + ".qvz"), std::string(kMB, 'o'));
    // A record of its own stem whose name field says otherwise, a record
    // naming a lower-case digest, and one naming "../x".
    struct Forged {
        std::string stem;
        std::string nameField;
    } forged[] = {
        {digestName(1), other},
        {digestName(2), "../x"},
        {"../x", "../x"},
        {std::string(40, 'a'), std::string(40, 'a')},
    };
    for (const Forged& f : forged) {
        const std::string bytes = std::string("0\0001\0001\000", 6) + f.nameField + std::string(1, '\0');
        EXPECT_FALSE(parseAssetUsageRecord(bytes, f.stem)) << f.nameField;
        if (f.stem.find('/') == std::string::npos)
            writeFile(file(f.stem + ".heu"), bytes);
    }
    limit = 1;
    EXPECT_TRUE(cache.readUsageRecords(true).empty());
    cache.trim();
    EXPECT_TRUE(fs::exists(outside + ".qvz"));
    EXPECT_TRUE(fs::exists(outside + ".heu"));
    EXPECT_TRUE(fs::exists(file(other + ".qvz")));
    fs::remove(outside + ".qvz");
    fs::remove(outside + ".heu");
}

TEST(AssetUsageRecord, FieldsAreBoundToTheBytesRead)
{
    const std::string name(40, 'C');
    const std::string hash(64, 'D');
    AssetUsageRecord record;
    record.shared = true;
    record.time = 1767225600123.0;
    record.count = 42;
    record.name = name;
    record.urlHash = hash;
    const std::string bytes = formatAssetUsageRecord(record);
    EXPECT_EQ(bytes, "1" + std::string(1, '\0') + "1767225600123" + std::string(1, '\0') + "42" + std::string(1, '\0') + name
                         + std::string(1, '\0') + hash + std::string(1, '\0'));
    std::optional<AssetUsageRecord> back = parseAssetUsageRecord(bytes, name);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->shared);
    EXPECT_EQ(back->time, record.time);
    EXPECT_EQ(back->count, 42);
    EXPECT_EQ(back->urlHash, hash);

    // A use count of ten digits leaves no room for the hash in the bytes
    // read back: the hash is left out rather than cut.
    record.count = 2147483647;
    const std::string full = formatAssetUsageRecord(record);
    EXPECT_LE(full.size(), AssetUsageRecord::kMaxBytes);
    back = parseAssetUsageRecord(full, name);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->count, 2147483647);
    EXPECT_EQ(back->urlHash, "");

    struct Case {
        const char* label;
        std::string bytes;
        bool accepted;
        double time;
        std::string urlHash;
    } cases[] = {
        {"time with a fraction", std::string("0\0"
                                             "12.75\0"
                                             "3\0", 10) + name + std::string(1, '\0'), true, 12, ""},
        {"name without its zero", std::string("0\0" "5\0" "1\0", 6) + name, true, 5, ""},
        {"a short hash", std::string("0\0" "5\0" "1\0", 6) + name + std::string(1, '\0') + "ABC", true, 5, ""},
        // 130 bytes end the record inside the name: no name.
        {"a name past 130 bytes", std::string("0\0", 2) + std::string(100, '9') + std::string(1, '\0') + "1" + std::string(1, '\0') + name,
         false, 0, ""},
        {"three fields", std::string("0\0" "5\0" "1\0", 6), false, 0, ""},
        {"empty", std::string(), false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<AssetUsageRecord> r = parseAssetUsageRecord(c.bytes, name);
        ASSERT_EQ(bool(r), c.accepted);
        if (r) {
            EXPECT_EQ(r->time, c.time);
            EXPECT_EQ(r->urlHash, c.urlHash);
        }
    }
}

// sha256sum's digest of the file, upper case.
std::string sha256sumOf(const std::string& path)
{
    const qx::test::ToolRun run = qx::test::runTool({ "sha256sum", path });
    std::string digest = run.succeeded() ? run.output.substr(0, 64) : "";
    for (char& c : digest)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return digest;
}

TEST_F(CacheFolder, LookupsUpdateTheRecordAndUrlHashesAgreeWithSha256sum)
{
    const std::vector<std::string> urls = {"http://a.example/lib.qvz", "http://b.example/other/lib.qvz", "", "ü/ß"};
    for (const std::string& url : urls) {
        const std::string path = sandbox.path("url.txt");
        writeFile(path, url);
        const std::string expected = sha256sumOf(path);
        ASSERT_EQ(expected.size(), 64u);
        const std::string ours = CrossDomainCache::urlHash(&url);
        // A digest starting with a zero byte is no hash.
        EXPECT_EQ(ours, expected.substr(0, 2) == "00" ? "" : expected) << url;
    }
    EXPECT_EQ(CrossDomainCache::urlHash(nullptr), "");

    uint8_t digest[20] = {};
    digest[19] = 1;   // digestName(0)
    EXPECT_FALSE(cache.lookup(digest, &urls[0]));
    writeFile(file(digestName(0) + ".qvz"), "library");
    const std::optional<std::string> found = cache.lookup(digest, &urls[0]);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, file(digestName(0) + ".qvz"));
    std::optional<AssetUsageRecord> first = record(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->count, 1);
    EXPECT_FALSE(first->shared);
    EXPECT_EQ(first->urlHash, CrossDomainCache::urlHash(&urls[0]));
    EXPECT_GT(first->time, 0);
    // The same URL again: counted, not shared; another URL: shared for good.
    ASSERT_TRUE(cache.lookup(digest, &urls[0]));
    EXPECT_FALSE(record(0)->shared);
    ASSERT_TRUE(cache.lookup(digest, &urls[1]));
    EXPECT_TRUE(record(0)->shared);
    ASSERT_TRUE(cache.lookup(digest, &urls[0]));
    EXPECT_TRUE(record(0)->shared);
    EXPECT_EQ(record(0)->count, 4);
    // A shared entry survives the first pass of a trim.
    addEntry(1, 2 * kMB, 0, false);
    limit = kMB;
    cache.pruneAndRecount(false, cache.diskUsage());
    EXPECT_TRUE(fs::exists(file(digestName(0) + ".qvz")));
    EXPECT_FALSE(hasPair(1));
    // Disabled (limit 0): every lookup misses.
    limit = 0;
    EXPECT_FALSE(cache.lookup(digest, &urls[0]));
}

} // namespace
} // namespace coreplayer::test
