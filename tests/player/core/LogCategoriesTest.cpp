/*
 * Drives the category log from a configuration setting to text on disk. A sandboxed CTGlobals sets
 * the mask from EnableFileLogging by the end of initialize(), the mask decides which categories
 * pass, and the texts that pass are looked for under Documents/Logs. The mask outlives the globals
 * object, so each test leaves it at zero, through shutdown() or by setting it directly.
 */
#include "player/core/globals/LogCategories.h"
#include "tests/gc/GCTestSupport.h"
#include "tests/player/core/GlobalsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace coreplayer {
namespace {

// Looks at the folder itself, not below it. directory_iterator throws when the folder is missing,
// so call this only once a message has created it.
size_t filesIn(const std::string& folder)
{
    size_t count = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.is_regular_file();
    return count;
}

TEST(LogCategories, TheMaskOfKksCfgChoosesWhatIsLogged)
{
    // Needed for anything to reach the disk: the last test runs the same steps without a heap and
    // gets no file.
    KKgc::test::ScopedHeap heap;
    // All bits asked for; bit 8 is never enabled from the files.
    test::GlobalsSandbox world(test::ConfigFiles { "", "EnableFileLogging = -1\n" });
    auto globals = world.start(false, false);
    globals->initialize();
    // -1 is 0xFFFFFFFF; without bit 8 (0x100) that leaves 0xFFFFFEFF.
    EXPECT_EQ(logCategoryMask(), 0xFFFFFEFFu);
    logCategoryMessage(kLogPlayerLifeEvents, "pause %d\r\n", 1);
    logCategoryMessage(kLogPlayerLifeEvents, "resume\n");
    logCategoryMessage(kLogPlayerStats, "%s", "frame\n");
    logCategoryMessage(kLogInstaback, "never\n");
    const std::string logs = world.sandbox.path("Documents/Logs");
    // Three categories were used above, but only two of them leave a file.
    ASSERT_EQ(filesIn(logs), 2u);
    // Categories with no file and categories of 32 and above write nothing
    // (34 would alias bit 2 if shifted unchecked).
    for (uint32_t category : { 6u, 7u, 9u, 31u, 32u, 34u, 40u, 255u, 258u })
        logCategoryMessage(category, "stray %u\n", category);
    EXPECT_EQ(filesIn(logs), 2u);
    EXPECT_EQ(world.sandbox.read("Documents/Logs/playerlifeevents.txt"), "pause 1\r\nresume\n");
    EXPECT_EQ(world.sandbox.read("Documents/Logs/playerstats.txt"), "frame\n");
    // Texts are cut to 2047 bytes.
    logCategoryMessage(kLogMemoryStats, "%s", std::string(3000, 'm').c_str());
    EXPECT_EQ(world.sandbox.read("Documents/Logs/memorystats.txt"), std::string(2047, 'm'));
    globals->shutdown();
    EXPECT_EQ(logCategoryMask(), 0u);
    logCategoryMessage(kLogPlayerStats, "after\n");
    EXPECT_EQ(world.sandbox.read("Documents/Logs/playerstats.txt"), "frame\n");
    globals->terminate();
}

TEST(LogCategories, OnlyCategoriesBelow32CanBeEnabled)
{
    struct Case {
        uint32_t mask;
        uint32_t category;
        bool enabled;
    } cases[] = {
        { 0x4, 2, true }, { 0x4, 3, false }, { 0x80000000, 31, true },
        // Unchecked, a shift by 34 or 66 would test bit 2 on this machine.
        { 0x4, 34, false }, { 0x4, 66, false }, { 0xFFFFFFFF, 32, false }, { 0xFFFFFFFF, 255, false },
        { 0xFFFFFFFF, 258, false }, { 0xFFFFFFFF, 0xFFFFFFFF, false },
    };
    for (const Case& c : cases) {
        setLogCategoryMask(c.mask);
        EXPECT_EQ(logCategoryEnabled(c.category), c.enabled) << std::hex << c.mask << " " << std::dec << c.category;
    }
    // Put back by hand, since no globals object runs here whose shutdown() would clear it.
    setLogCategoryMask(0);
}

TEST(LogCategories, NothingIsWrittenWithoutAHeap)
{
    test::GlobalsSandbox world(test::ConfigFiles { "", "EnableFileLogging = 1\n" });
    auto globals = world.start(false, false);
    globals->initialize();
    // The mask is set even without a heap, so an empty mask can't explain the missing file below.
    ASSERT_EQ(logCategoryMask(), 1u);
    logCategoryMessage(kLogPlayerStats, "dropped\n");
    EXPECT_FALSE(world.sandbox.exists("Documents/Logs/playerstats.txt"));
    globals->shutdown();
    globals->terminate();
}

} // namespace
} // namespace coreplayer
