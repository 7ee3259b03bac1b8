// Capabilities over the legacy capabilities object and the device profile:
// the server string, the getters' reading rules, the language codes and the
// user agent.

#include "gc/config/GCConfig.h"
#include "platform/device/DeviceProfile.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/capabilities/PlayerCapabilities.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "tests/legacy/LegacyCalls.h"
#include "tests/tools/tvxprobe/ProbeCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

// The probe's player reads the device from the environment.
class ScopedLanguage {
public:
    // Gives the process one language list for a scope. LANG is removed as well, so that value
    // alone decides the list; the destructor removes LANGUAGE and leaves LANG unset.
    explicit ScopedLanguage(const char* value)
    {
        setenv("LANGUAGE", value, 1);
        unsetenv("LANG");
    }
    ~ScopedLanguage() { unsetenv("LANGUAGE"); }
};

TEST(Capabilities, ServerStringKeysInOrder)
{
    // L holds the first language's code and LS the whole list, joined by a semicolon. R is in
    // pixels, 320 x 2 by 568 x 2. The commas of V are percent-encoded, while the one in the OS
    // value stays plain.
    ScopedLanguage language("en:fr");
    // The device part, from "&M=" to the language list, is the stand-in
    // phone's: 320x568 points at scale 2, system 9.3.
    std::string expected = "A=t&SA=t&SV=t&EV=t&MP3=t&AE=t&VE=t&ACC=f&PR=f&SP=f&SB=f&DEB=f&V=IOS%2021%2C0%2C0%2C157"
                           "&M=Mirel%20iOS&R=640x1136&COL=color&AR=1&OS=iPhone%20OS%209.3%20Linux1,1"
                           "&ARCH=ARM&L=en&IME=false&PR32=true&PR64=false&LS=en;fr&PT=Desktop&AVD=f&LFD=f&WD=t&TLS=t&ML=5.1&DP=326";
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"zolvo.system.Capabilities.serverString", Kind::Returned, expected.c_str()},
    });
}

TEST(Capabilities, GettersReadTheCapabilitiesObject)
{
    ScopedLanguage language("en:fr");
    // The same data reads differently here than in the server string: the list is an array whose
    // text is en,fr rather than en;fr, and the version and os come without percent signs. The
    // class cannot be constructed, so new raises ArgumentError 2012.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"new zolvo.system.Capabilities()", Kind::Raised, "ArgumentError #2012"},
        {"zolvo.system.Capabilities.languages.length", Kind::Returned, "2"},
        {"zolvo.system.Capabilities.languages", Kind::Returned, "en,fr"},
        {"zolvo.system.Capabilities.language", Kind::Returned, "en"},
        {"zolvo.system.Capabilities.version", Kind::Returned, "IOS 21,0,0,157"},
        {"zolvo.system.Capabilities.manufacturer", Kind::Returned, "Mirel iOS"},
        {"zolvo.system.Capabilities.hasAudio", Kind::Returned, "true"},
        {"zolvo.system.Capabilities.hasPrinting", Kind::Returned, "false"},
        {"zolvo.system.Capabilities.isEmbeddedInPaladin", Kind::Returned, "false"},
        {"zolvo.system.Capabilities.supports32BitProcesses", Kind::Returned, "true"},
        {"zolvo.system.Capabilities.screenDPI", Kind::Returned, "326"},
        {"zolvo.system.Capabilities.screenResolutionX", Kind::Returned, "640"},
        {"zolvo.system.Capabilities.screenResolutionY", Kind::Returned, "1136"},
        {"zolvo.system.Capabilities.os", Kind::Returned, "iPhone OS 9.3 Linux1,1"},
        {"zolvo.system.Capabilities.playerType", Kind::Returned, "Desktop"},
        {"zolvo.system.Capabilities.touchscreenType", Kind::Returned, "none"},
        {"zolvo.system.Capabilities._internal", Kind::Returned, "0"},
        {R"(zolvo.system.Capabilities.hasMultiChannelAudio("AC3"))", Kind::Returned, "false"},
        {"zolvo.system.Capabilities.hasMultiChannelAudio(null)", Kind::Returned, "false"},
    });
}

// The probe's legacy objects on its collector in the stress mode (collection
// work at every allocation), with a whole collection between two rounds of
// reads: the capabilities object and what it holds stay as they were.
TEST(Capabilities, TheCapabilitiesObjectOutlivesCollections)
{
    ScopedLanguage language("en:fr");
    // One prober serves every round; a fresh one per round would build a new capabilities object
    // and show nothing about survival.
    qorex::tvxprobe::Prober prober {qorex::tvxprobe::PlayerProbe {false, KKgc::GCConfig::kModeGreedy}};
    const std::initializer_list<qorex::tvxprobe::test::ProbeCase> reads = {
        {"zolvo.system.Capabilities.languages", Kind::Returned, "en,fr"},
        {"zolvo.system.Capabilities.version", Kind::Returned, "IOS 21,0,0,157"},
        {"zolvo.system.Capabilities.screenResolutionX", Kind::Returned, "640"},
        {"zolvo.system.Capabilities.hasAudio", Kind::Returned, "true"},
        {"zolvo.system.Capabilities.os", Kind::Returned, "iPhone OS 9.3 Linux1,1"},
    };
    // The collection comes after the reads, so rounds 1 and 2 are the ones that read objects a
    // whole collection has passed over; round 0 sets the base.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        qorex::tvxprobe::test::expectOutcomes(prober, reads);
        qorex::tvxprobe::test::expectOutcomes(prober, {{"zolvo.system.System.gc()", Kind::Returned, "undefined"}});
    }
}

TEST(Capabilities, NoLanguageGivesEmptyList)
{
    // An empty list is a valid state: its length is 0 and language is an empty string, not null.
    ScopedLanguage language("");
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"zolvo.system.Capabilities.languages.length", Kind::Returned, "0"},
        {"zolvo.system.Capabilities.language", Kind::Returned, ""},
    });
    // With no language the agent keeps its separator, so a single space stands between the last
    // semicolon and the closing bracket.
    std::string agent = defaultUserAgent("");
    EXPECT_NE(agent.find("(iOS; U; ) AppleWebKit"), std::string::npos) << agent;
}

// The global objects of two security contexts made by the built-in classes:
// each has its own capabilities object, written by the query (then
// deleted) as content of its own version sees the device.
TEST(Capabilities, EachContextsGlobalsCarryItsOwnQuery)
{
    using legacy::test::describe;
    // The heap is declared before the globals object that works on it, so it is also destroyed
    // after it.
    legacy::ScriptHeap heap;
    platform::DeviceProfile profile;
    profile.languages = {"de"};
    LegacyGlobalObjects globals(heap, std::make_unique<legacy::DirectCallPath>(), PlayerCapabilities {}, profile);
    // The two ints serve as context keys by their addresses. Both hold 0, so their value cannot
    // tell the contexts apart.
    const int first = 0, second = 0;
    // The first context asked for receives the heap's own global object; the second gets another
    // one, and heap.global() still answers the first.
    LegacyObject* older = globals.globalFor(&first, 8);
    EXPECT_EQ(older, heap.global());
    EXPECT_TRUE(globals.libraryErrors().empty());
    LegacyObject* newer = globals.globalFor(&second, 9);
    ASSERT_NE(newer, nullptr);
    EXPECT_NE(newer, older);
    EXPECT_EQ(heap.global(), older);
    // A known context gets its existing global back: asking with version 9 does not replace the
    // one made for version 8.
    EXPECT_EQ(globals.globalFor(&first, 9), older);

    struct Case {
        LegacyObject* global;
        const char* manufacturer;
    };
    // The manufacturer text differs between version 8 and version 9 content, so it shows which
    // version each query ran as.
    for (const Case& c : { Case { older, "string Tessaranta iOS" }, Case { newer, "string Mirel iOS" } }) {
        LegacyObject* capabilities = LegacyGlobalObjects::capabilitiesOf(c.global);
        ASSERT_NE(capabilities, nullptr);
        EXPECT_EQ(describe(capabilities->getMember("manufacturer")), c.manufacturer);
        EXPECT_EQ(describe(capabilities->getMember("hasAudio")), "true");
        EXPECT_EQ(describe(capabilities->getMember("Query")), "undefined");
        const std::string server = globals.serverStringOf(c.global);
        // The closing ampersand makes the match exact: a longer value such as de-DE would fail.
        EXPECT_NE(server.find("&L=de&"), std::string::npos);
        EXPECT_EQ(describe(capabilities->getMember("serverString")), "string " + server);
        // NaN is unequal to itself, so it needs isnan, where Infinity can be compared directly.
        const legacy::ScriptAtom nan = c.global->getMember("NaN");
        EXPECT_TRUE(nan.isNumber() && std::isnan(nan.numberValue()));
        EXPECT_TRUE(c.global->getMember("Infinity").numberValue() == HUGE_VAL);
        for (const char* name : { "TVnative", "Object", "Date", "NetConnection", "SharedObject", "Array" })
            EXPECT_NE(c.global->getMember(name).objectValue(), nullptr) << name;
    }
    EXPECT_NE(globals.serverStringOf(older), globals.serverStringOf(newer));
    // Each set has its own classes.
    EXPECT_NE(older->getMember("Object").objectValue(), newer->getMember("Object").objectValue());
}

TEST(DeviceProfile, LanguagesAndCodes)
{
    struct Case {
        const char* environment;
        std::vector<std::string> languages;
        const char* code;
    };
    // Parsing splits at colons, cuts an encoding or modifier such as .UTF-8 or @euro, turns
    // underscores into hyphens and drops C, POSIX and empty parts. The code comes from the first
    // language left: POSIX:de_DE@euro gives de-DE and then de. The region is mostly dropped, but
    // zh-Hant-TW gives zh-TW and zh-Hans gives zh-CN, while ar and eo give xu.
    const Case cases[] = {
        {"en_GB.UTF-8", {"en-GB"}, "en"},
        {"fr:en", {"fr", "en"}, "fr"},
        {"zh_Hant_TW:en", {"zh-Hant-TW", "en"}, "zh-TW"},
        {"zh-Hans", {"zh-Hans"}, "zh-CN"},
        {"pt_BR.UTF-8", {"pt-BR"}, "pt"},
        {"zh-Hant-TW", {"zh-Hant-TW"}, "zh-TW"},
        {"ar", {"ar"}, "xu"},
        {"no", {"no"}, "no"},
        {"eo", {"eo"}, "xu"},
        {"C", {}, ""},
        {"POSIX:de_DE@euro", {"de-DE"}, "de"},
        {"de", {"de"}, "de"},
        {"::", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        platform::DeviceProfile profile;
        profile.languages = platform::DeviceProfile::parseLanguages(c.environment);
        EXPECT_EQ(profile.languages, c.languages);
        EXPECT_EQ(profile.languageCode(), c.code);
    }
}

// The density rule over system version, idiom and the two scales; the
// pixel size and os text follow the shell's scale.
TEST(DeviceProfile, DensityAndScale)
{
    // A phone at scale 2 gives 326 only when shell and screen agree: 1 and 2, or 2 and 3, fall to
    // 163. The system version counts too: 2 and 2 on system 3 gives 163, and 3 and 3 gives 401 on
    // system 8 but 163 on system 7. A pad has 132, doubled to 264 at scale 2.
    struct Case {
        int system;
        bool pad;
        float shell, screen;
        int32_t dpi;
    } cases[] = {
        {9, false, 2, 2, 326}, {9, false, 1, 2, 163}, {9, false, 1, 1, 163}, {7, false, 2, 2, 326},
        {8, false, 3, 3, 401}, {7, false, 3, 3, 163}, {9, true, 1, 1, 132}, {9, true, 2, 2, 264},
        {3, false, 2, 2, 163}, {9, false, 2, 3, 163},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::DeviceProfile::densityRule(c.system, c.pad, c.shell, c.screen), c.dpi)
            << c.system << " " << c.pad << " " << c.shell << " " << c.screen;

    platform::DeviceProfile phone = platform::DeviceProfile::standIn(false);
    EXPECT_EQ(phone.model, "iPhone");
    EXPECT_EQ(phone.systemMajorVersion(), 9);
    EXPECT_EQ(phone.screenWidth, 640);
    EXPECT_EQ(phone.screenHeight, 1136);
    EXPECT_EQ(phone.screenDPI, 326);
    // Lowering the shell's scale from 2 to 1 halves the pixel size, 640 to 320 and 1136 to 568.
    // The density changes with it: shell 1 on a scale 2 screen gives 163.
    phone.applyShellScale(1);
    EXPECT_EQ(phone.screenWidth, 320);
    EXPECT_EQ(phone.screenHeight, 568);
    EXPECT_EQ(phone.screenDPI, 163);
    platform::DeviceProfile pad = platform::DeviceProfile::standIn(true);
    EXPECT_EQ(pad.model, "iPad");
    EXPECT_EQ(pad.machine, "Linux1,1");
    EXPECT_EQ(pad.screenWidth, 1536);
    EXPECT_EQ(pad.screenDPI, 264);

    // The last argument asks for percent-encoding, which covers the comma as well as the spaces.
    EXPECT_EQ(platform::DeviceProfile::osDescription("iPhone OS", "9.3", "Linux1,1", false), "iPhone OS 9.3 Linux1,1");
    EXPECT_EQ(platform::DeviceProfile::osDescription("iPhone OS", "9.3", "Linux1,1", true),
        "iPhone%20OS%209.3%20Linux1%2C1");
    // Empty parts vanish together with their space, so 9.3 alone has no leading blank.
    EXPECT_EQ(platform::DeviceProfile::osDescription("iPhone OS", "", "", false), "iPhone OS");
    EXPECT_EQ(platform::DeviceProfile::osDescription("", "9.3", "", true), "9.3");
}

} // namespace
} // namespace coreplayer::test
