// Language tags and the preferred-language list, the sixtieths-of-a-second
// counter and the pseudo-random bytes.

#include "base/Clock.h"
#include "base/fixedmath/PlatformTimer.h"
#include "platform/device/DeviceProfile.h"
#include "platform/utilities/LanguageTag.h"
#include "platform/utilities/PlatformRandomBytes.h"
#include "platform/utilities/PlatformTicks.h"
#include "platform/utilities/PreferredLanguages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <string>
#include <vector>

namespace platform {
namespace {

// A null c_str() reads as "", because std::string cannot be built from a null pointer; the tests
// therefore do not tell an unset string from an empty one.
std::string text(const base::ZolvoString& s)
{
    return s.c_str() ? s.c_str() : "";
}

TEST(LanguageTag, ParsesNormalisesAndFillsTheScript)
{
    struct Case {
        const char* in;
        int result;
        const char *language, *script, *region;
    };
    // Either separator and any letter case is taken; the script follows from language and region.
    // For zh, TW and MO give Hant, while SG gives Hans even over a written Hant; mn alone gets no
    // script.
    const Case cases[] = {
        { "zh_TW", 1, "zh", "Hant", "TW" },
        { "sr", 1, "sr", "Cyrl", "" },
        { "en-US-POSIX", 0, "", "", "" },
        { "es-419", 1, "es", "", "419" },
        { "EN-us", 1, "en", "", "US" },
        { "ha", 1, "ha", "Latn", "" },
        { "ha-Arab-NE", 1, "ha", "Latn", "NE" },     // the region overrides a given script
        { "ha-Arab", 1, "ha", "Arab", "" },
        { "zh", 1, "zh", "Hans", "" },
        { "zh-hant", 1, "zh", "Hant", "" },
        { "zh-Hant-SG", 1, "zh", "Hans", "SG" },
        { "zh-MO", 1, "zh", "Hant", "MO" },
        { "iu", 1, "iu", "Cans", "" },
        { "uz-LATN", 1, "uz", "Latn", "" },
        { "mn-CN", 1, "mn", "Mong", "CN" },
        { "mn-SG", 1, "mn", "Cyrl", "SG" },
        { "mn", 1, "mn", "", "" },
        { "pa-PK", 1, "pa", "Arab", "PK" },
        { "pa-IN", 1, "pa", "Guru", "IN" },
        { "en-", 1, "en", "", "" },                 // the walk ends at the empty run
        { "en--US", 1, "en", "", "" },
        { "e", 0, "", "", "" },
        { "engl", 0, "", "", "" },                  // four letters first is no language
        { "en-Latn-Latn", 0, "", "", "" },
        { "en-US-GB", 0, "", "", "" },
        { "", 0, "", "", "" },
    };
    for (const Case& c : cases) {
        LanguageTag tag;
        ASSERT_EQ(tag.parse("de-DE"), 1);   // a failed parse must empty these fields
        EXPECT_EQ(tag.parse(c.in), c.result) << c.in;
        EXPECT_EQ(text(tag.language()), c.language) << c.in;
        EXPECT_EQ(text(tag.script()), c.script) << c.in;
        EXPECT_EQ(text(tag.region()), c.region) << c.in;
    }
    // Null is accepted by the constructor, and parse refuses it with 0 as it does "".
    LanguageTag none(nullptr);
    EXPECT_EQ(none.parse(nullptr), 0);
}

TEST(LanguageTag, FormatsTheTagAndTheLanguageWithItsScript)
{
    struct Case {
        const char* in;
        const char* sep;
        const char* tag;
        const char* languageScript;
    };
    // The full tag drops the script where the region stands in for it: zh-Hans-CN becomes zh-CN,
    // but zh without a region keeps Hans. sr keeps Cyrl beside its region, and pa shows no script
    // in either form although parsing pa-PK fills in Arab.
    const Case cases[] = {
        { "zh-Hans-CN", "-", "zh-CN", "zh-Hans" },
        { "zh", "_", "zh_Hans", "zh_Hans" },
        { "zh-TW", "_", "zh_TW", "zh_Hant" },
        { "sr-RS", "-", "sr-Cyrl-RS", "sr-Cyrl" },
        { "en-GB", "-", "en-GB", "en" },
        { "pa-PK", "-", "pa-PK", "pa" },
    };
    for (const Case& c : cases) {
        LanguageTag tag(c.in);
        base::ZolvoString out;
        formatLanguageTag(out, tag, c.sep);
        EXPECT_EQ(text(out), c.tag) << c.in;
        // The same string is reused, so each formatter has to replace its contents rather than
        // append to them.
        formatLanguageScript(out, tag, c.sep);
        EXPECT_EQ(text(out), c.languageScript) << c.in;
    }
}

TEST(PreferredLanguages, ListsTheParsedEntriesOrEnglish)
{
    EXPECT_EQ(text(preferredLanguageList({ "en", "zh-Hant_TW", "sr" })), "en;zh-TW;sr-Cyrl");
    EXPECT_EQ(text(preferredLanguageList({})), "en");
    // Neither entry parses, which leaves the list as empty as the one above and yields the same
    // "en".
    EXPECT_EQ(text(preferredLanguageList({ "x", "en-US-POSIX" })), "en");
    // From the environment's form through the device profile.
    EXPECT_EQ(text(preferredLanguageList(DeviceProfile::parseLanguages("fr_CA.UTF-8:de:C"))), "fr-CA;de");
    // Both sides read this process's own environment, so the check holds whatever languages the
    // machine is set to.
    base::ZolvoString fromProcess;
    PlatformGetPreferredLanguages(fromProcess);
    EXPECT_EQ(text(fromProcess), text(preferredLanguageList(DeviceProfile::fromEnvironment().languages)));
}

TEST(PlatformTicks, CountsSixtiethsOfTheInstalledClock)
{
    struct Case {
        uint64_t micros;
        uint32_t ticks;
    };
    // Fractions are cut off, not rounded: 16666 us is 0.99996 of a tick and gives 0, 16667 us is
    // 1.00002 and gives 1.
    const Case cases[] = {
        { 0, 0 }, { 16666, 0 }, { 16667, 1 }, { 1000000, 60 }, { 3600000000ull, 216000 },
        // 2^32 ticks (from 71582788266666.67 us on) wrap to 0.
        { 71582788266666ull, 4294967295u }, { 71582788266667ull, 0 }, { 71582788266667ull + 1000000, 60 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ticks60FromMicros(c.micros), c.ticks) << c.micros;
    // The start value is in nanoseconds: 2000000000 is 2 s, or 120 ticks, and the 500 ms added
    // later bring 30 more.
    base::ManualClock clock(2000000000ull);
    base::installPlatformClock(&clock);
    EXPECT_EQ(PlatformGetTicks60(), 120u);
    clock.advanceMillis(500);
    EXPECT_EQ(PlatformGetTicks60(), 150u);
    // The installed clock is a local of this test, so it has to be uninstalled before it goes out
    // of scope, or later readers would use a dead object.
    base::installPlatformClock(nullptr);
}

TEST(PlatformRandomBytes, VaryAndRepeatExactlyFromAFixedSeed)
{
    // EXPECT is used because gtest's ASSERT macros return void and would not compile in a lambda
    // that returns the bytes.
    auto draw = [](size_t n) {
        std::vector<uint8_t> bytes(n, 0xAA);
        EXPECT_EQ(PlatformGenerateRandomBytes(bytes.data(), n), 1);
        return bytes;
    };
    // Seeded from the clock: calls differ, and odd lengths are filled.
    std::set<std::vector<uint8_t>> seen;
    for (int i = 0; i < 8; ++i) {
        seen.insert(draw(13));
        std::this_thread::sleep_for(std::chrono::microseconds(50));   // another clock seed
    }
    // Two distinct results among the eight are enough, since draws that meet the same clock
    // reading may coincide.
    EXPECT_GT(seen.size(), 1u);

    EXPECT_FALSE(platformRandomSeeded());
    setPlatformRandomSeed(1234);
    EXPECT_TRUE(platformRandomSeeded());
    // Declarators are initialised left to right, so the 13 bytes are drawn before the 7; the
    // replay below keeps that order and those lengths.
    std::vector<uint8_t> first = draw(13), second = draw(7);
    setPlatformRandomSeed(1234);
    EXPECT_EQ(draw(13), first);
    EXPECT_EQ(draw(7), second);
    // The second draw continues the sequence; had each call restarted from the seed, it would
    // equal the first 7 bytes of the first draw.
    EXPECT_NE(std::vector<uint8_t>(first.begin(), first.begin() + 7), second);
    setPlatformRandomSeed(99);
    EXPECT_NE(draw(13), first);
    // The seed outlives the calls that use it, so it is cleared here to keep later draws in this
    // process from repeating.
    clearPlatformRandomSeed();
    EXPECT_FALSE(platformRandomSeeded());
    EXPECT_EQ(PlatformGenerateRandomBytes(nullptr, 0), 1);
}

} // namespace
} // namespace platform
