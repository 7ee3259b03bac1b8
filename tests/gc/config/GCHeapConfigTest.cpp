/*
 * Checks how a GCHeapConfig takes its settings from two environment variables, seen as soon as one
 * is constructed, and from option strings handed to parseOption. Two answers come back from
 * parseOption: the return value says whether the option was recognised, and the bad flag says that
 * its value was malformed. The option tests start from defaults(), so a rejected value can be told
 * by the field still holding its default. Most cases sit in tables, with a new config per row so
 * that no row inherits the result of another.
 */
#include "gc/config/GCHeapConfig.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>

namespace KKgc {
namespace {

// The constructor picks up both limits from the process environment, so a value exported by the
// shell would show up in every expected default. Clearing them has to come before the
// construction.
GCHeapConfig defaults()
{
    unsetenv("KKGC_HEAP_LIMIT");
    unsetenv("KKGC_HEAP_SOFT_LIMIT");
    return GCHeapConfig();
}

TEST(GCHeapConfig, EnvironmentLimitsAcceptOnlyWholeNumbers)
{
    struct Case {
        const char* value;
        uint32_t expected;
    };
    // Signs, leading blanks and trailing characters all disqualify a value, although strtoul by
    // itself would take " 12" and "-5". The two largest numbers mark the range: 4294967295 still
    // fits in 32 bits, while 4294967296 would wrap to 0 if it were narrowed without a check.
    const Case cases[] = {
        { "1000", 1000 }, { "1", 1 }, { "4294967295", 0xFFFFFFFFu },
        { "abc", GCHeapConfig::kNoHardLimit }, { "", GCHeapConfig::kNoHardLimit },
        { "0", GCHeapConfig::kNoHardLimit }, { "12x", GCHeapConfig::kNoHardLimit },
        { " 12", GCHeapConfig::kNoHardLimit }, { "-5", GCHeapConfig::kNoHardLimit },
        { "4294967296", GCHeapConfig::kNoHardLimit },
    };
    for (const Case& c : cases) {
        setenv("KKGC_HEAP_LIMIT", c.value, 1);
        EXPECT_EQ(GCHeapConfig().hardLimitPages, c.expected) << '"' << c.value << '"';
    }
    unsetenv("KKGC_HEAP_LIMIT");
    setenv("KKGC_HEAP_SOFT_LIMIT", "700", 1);
    EXPECT_EQ(GCHeapConfig().softLimitPages, 700u);
    // A rejected soft limit falls back to 0, its own default, and not to kNoHardLimit.
    setenv("KKGC_HEAP_SOFT_LIMIT", "seven", 1);
    EXPECT_EQ(GCHeapConfig().softLimitPages, 0u);
    unsetenv("KKGC_HEAP_SOFT_LIMIT");
}

TEST(GCHeapConfig, DefaultsOfTheTable)
{
    GCHeapConfig config = defaults();
    EXPECT_EQ(config.initialPages, 512u);
    EXPECT_EQ(config.hardLimitPages, GCHeapConfig::kNoHardLimit);
    EXPECT_EQ(config.softLimitPages, 0u);
    EXPECT_EQ(config.outOfMemoryExitStatus, 0u);
    EXPECT_TRUE(config.reserveAddressSpace);
    EXPECT_TRUE(config.decommitEnabled);
    // Only the two ends of the seven-entry table are checked. The last limit is DBL_MAX, so no
    // heap size lies beyond the table. Exact comparison of doubles works here because both sides
    // come from the same literals.
    EXPECT_EQ(config.loadFactors[0], 2.5);
    EXPECT_EQ(config.loadFactors[6], 1.125);
    EXPECT_EQ(config.loadFactorLimitsMB[0], 10);
    EXPECT_EQ(config.loadFactorLimitsMB[6], DBL_MAX);
    EXPECT_EQ(config.loadFactorCeiling, 1.15);
    EXPECT_EQ(config.collectionTimeShare, 0.25);
}

TEST(GCHeapConfig, FlagOptions)
{
    GCHeapConfig config = defaults();
    bool bad = false;
    EXPECT_TRUE(config.parseOption("-memstats", bad));
    EXPECT_TRUE(config.memStats);
    // "-memstats" is a prefix of "-memstats-verbose", and the shorter option must not turn on the
    // details as well.
    EXPECT_FALSE(config.logHeapDetails);
    EXPECT_TRUE(config.parseOption("-memstats-verbose", bad));
    EXPECT_TRUE(config.logHeapDetails);
    EXPECT_TRUE(config.parseOption("-eagersweep", bad));
    EXPECT_TRUE(config.sweepEagerly);
    // Names that merely begin like a known option are unrecognised, not malformed: parseOption
    // returns false and leaves bad alone.
    EXPECT_FALSE(config.parseOption("-memstatsx", bad));
    EXPECT_FALSE(config.parseOption("-unknown", bad));
    EXPECT_FALSE(config.parseOption("-loadx 3", bad));
    EXPECT_FALSE(bad);
}

TEST(GCHeapConfig, MemLimitForms)
{
    struct Case {
        const char* option;
        const char* next;
        bool bad;
        uint32_t limit;
        bool usedNext;
    };
    // A value may be attached with '=', blanks or a mix of both. The following argument is taken
    // only when the option carries no value itself, and usedNext then tells the caller that it has
    // been consumed. A malformed value still returns true, sets bad and keeps the old limit.
    const Case cases[] = {
        { "-memlimit=4000", nullptr, false, 4000, false },
        { "-memlimit 4000", nullptr, false, 4000, false },
        { "-memlimit = =4000", nullptr, false, 4000, false },
        { "-memlimit", "2500", false, 2500, true },
        { "-memlimit", nullptr, true, GCHeapConfig::kNoHardLimit, false },
        { "-memlimit=", nullptr, true, GCHeapConfig::kNoHardLimit, false },
        { "-memlimit=abc", nullptr, true, GCHeapConfig::kNoHardLimit, false },
        { "-memlimit=0", nullptr, true, GCHeapConfig::kNoHardLimit, false },
        { "-memlimit=12kb", nullptr, true, GCHeapConfig::kNoHardLimit, false },
    };
    for (const Case& c : cases) {
        GCHeapConfig config = defaults();
        bool bad = false;
        bool usedNext = false;
        EXPECT_TRUE(config.parseOption(c.option, bad, c.next, &usedNext)) << c.option;
        EXPECT_EQ(bad, c.bad) << c.option;
        EXPECT_EQ(config.hardLimitPages, c.limit) << c.option;
        EXPECT_EQ(usedNext, c.usedNext) << c.option;
    }
}

TEST(GCHeapConfig, LoadFactors)
{
    {
        GCHeapConfig config = defaults();
        bool bad = false;
        // Numbers alternate between a load and the limit in MB up to which it applies. Here load 3
        // holds up to 10 MB and load 2 above that, its missing limit becoming DBL_MAX.
        EXPECT_TRUE(config.parseOption("-load 3,10,2", bad));
        EXPECT_FALSE(bad);
        EXPECT_EQ(config.loadFactors[0], 3);
        EXPECT_EQ(config.loadFactorLimitsMB[0], 10);
        EXPECT_EQ(config.loadFactors[1], 2);
        EXPECT_EQ(config.loadFactorLimitsMB[1], DBL_MAX);
        EXPECT_EQ(config.loadFactors[2], 1.75);   // later entries keep their values
        EXPECT_EQ(config.loadFactorLimitsMB[2], 50);
    }
    {
        GCHeapConfig config = defaults();
        bool bad = false;
        // A limit with no load after it is accepted but not kept: the last load given is
        // unbounded, so the 10 gives way to DBL_MAX.
        EXPECT_TRUE(config.parseOption("-load=3,10", bad));
        EXPECT_FALSE(bad);
        EXPECT_EQ(config.loadFactors[0], 3);
        EXPECT_EQ(config.loadFactorLimitsMB[0], DBL_MAX);
    }
    // Rejection is all or nothing. "-load 3,10,2,x" begins with three good numbers, yet entry 0
    // must still read 2.5 and 10 afterwards. A load of exactly 1 is refused too, unlike a ceiling
    // of 1.
    const char* rejected[] = {
        "-load 0.5", "-load 3,10,2,x", "-load 3,10,", "-load 3,-1", "-load 1,10",
        "-load 2,1,2,2,2,3,2,4,2,5,2,6,2,7,2,8",   // eight pairs
        "-load",
    };
    for (const char* option : rejected) {
        GCHeapConfig config = defaults();
        bool bad = false;
        EXPECT_TRUE(config.parseOption(option, bad)) << option;
        EXPECT_TRUE(bad) << option;
        EXPECT_EQ(config.loadFactors[0], 2.5) << option;
        EXPECT_EQ(config.loadFactorLimitsMB[0], 10) << option;
    }
    GCHeapConfig config = defaults();
    bool bad = false;
    // Thirteen numbers fill the table exactly: seven loads with six limits between them, so 1.5
    // lands in entry 6 and the limit 6 in entry 5.
    EXPECT_TRUE(config.parseOption("-load 2,1,2,2,2,3,2,4,2,5,2,6,1.5", bad));   // seven loads
    EXPECT_FALSE(bad);
    EXPECT_EQ(config.loadFactors[6], 1.5);
    EXPECT_EQ(config.loadFactorLimitsMB[5], 6);
}

TEST(GCHeapConfig, CeilingAndWorkShare)
{
    struct Case {
        const char* option;
        bool bad;
        double ceiling;
        double share;
    };
    // The share must be above 0 and at most 1, the ceiling at least 1; both inclusive bounds have
    // a row. Each row checks both fields, so an option that changed the other one would be
    // noticed.
    const Case cases[] = {
        { "-gcwork 0", true, 1.15, 0.25 },
        { "-gcwork 1.5", true, 1.15, 0.25 },
        { "-gcwork 1", false, 1.15, 1 },
        { "-gcwork=0.5", false, 1.15, 0.5 },
        { "-gcwork 0.5x", true, 1.15, 0.25 },
        { "-loadCeiling 0.9", true, 1.15, 0.25 },
        { "-loadCeiling 1", false, 1, 0.25 },
        { "-loadCeiling=2.5", false, 2.5, 0.25 },
        { "-loadCeiling", true, 1.15, 0.25 },
    };
    for (const Case& c : cases) {
        GCHeapConfig config = defaults();
        bool bad = false;
        EXPECT_TRUE(config.parseOption(c.option, bad)) << c.option;
        EXPECT_EQ(bad, c.bad) << c.option;
        EXPECT_EQ(config.loadFactorCeiling, c.ceiling) << c.option;
        EXPECT_EQ(config.collectionTimeShare, c.share) << c.option;
        EXPECT_EQ(config.loadFactors[0], 2.5) << c.option;   // "-loadCeiling" is not "-load"
    }
}

} // namespace
} // namespace KKgc
