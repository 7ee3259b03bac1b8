// Capabilities over the legacy capabilities object and the device profile:
// the server string, the getters' reading rules, the language codes and the
// user agent.

#include "platform/device/DeviceProfile.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/capabilities/PlayerCapabilities.h"
#include "player/core/legacy/LegacyObjects.h"
#include "tests/tools/tvxprobe/ProbeCases.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

// The probe's player reads the device from the environment.
class ScopedLanguage {
public:
    explicit ScopedLanguage(const char* value)
    {
        setenv("LANGUAGE", value, 1);
        unsetenv("LANG");
    }
    ~ScopedLanguage() { unsetenv("LANGUAGE"); }
};

std::string unameText()
{
    utsname name {};
    uname(&name);
    std::string text = std::string(name.sysname) + "%20" + name.release + "%20" + name.machine;
    return text;
}

TEST(Capabilities, ServerStringKeysInOrder)
{
    ScopedLanguage language("en:fr");
    std::string expected = "A=t&SA=t&SV=t&EV=t&MP3=t&AE=t&VE=t&ACC=f&PR=f&SP=f&SB=f&DEB=f&V=IOS%2021%2C0%2C0%2C157"
                           "&M=Mirel%20iOS&R=1024x768&COL=color&AR=1&OS="
        + unameText() + "&ARCH=ARM&L=en&IME=false&PR32=true&PR64=false&LS=en;fr&PT=Desktop&AVD=f&LFD=f&WD=t&TLS=t&ML=5.1&DP=72";
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"zolvo.system.Capabilities.serverString", Kind::Returned, expected.c_str()},
    });
}

TEST(Capabilities, GettersReadTheCapabilitiesObject)
{
    ScopedLanguage language("en:fr");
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
        {"zolvo.system.Capabilities.screenDPI", Kind::Returned, "72"},
        {"zolvo.system.Capabilities.screenResolutionX", Kind::Returned, "1024"},
        {"zolvo.system.Capabilities.playerType", Kind::Returned, "Desktop"},
        {"zolvo.system.Capabilities.touchscreenType", Kind::Returned, "none"},
        {"zolvo.system.Capabilities._internal", Kind::Returned, "0"},
        {R"(zolvo.system.Capabilities.hasMultiChannelAudio("AC3"))", Kind::Returned, "false"},
        {"zolvo.system.Capabilities.hasMultiChannelAudio(null)", Kind::Returned, "false"},
    });
}

TEST(Capabilities, NoLanguageGivesEmptyList)
{
    ScopedLanguage language("");
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"zolvo.system.Capabilities.languages.length", Kind::Returned, "0"},
        {"zolvo.system.Capabilities.language", Kind::Returned, ""},
    });
    std::string agent = defaultUserAgent("");
    EXPECT_NE(agent.find("(iOS; U; ) AppleWebKit"), std::string::npos) << agent;
}

// The reading rules over a legacy object that content changed.
TEST(Capabilities, OnlyTheBooleanTrueCounts)
{
    MinimalLegacyObjects legacy;
    platform::DeviceProfile profile;
    profile.languages = {"de"};
    LegacyGlobalObjects globals(legacy, PlayerCapabilities {}, DeviceCapabilities(profile, 8));
    LegacyObject* capabilities = globals.capabilities();
    ASSERT_NE(capabilities, nullptr);
    EXPECT_EQ(legacy.getMember(capabilities, "manufacturer"), LegacyValue(std::string("Tessaranta iOS")));
    EXPECT_EQ(legacy.getMember(capabilities, "hasAudio"), LegacyValue(true));
    EXPECT_TRUE(std::isnan(std::get<double>(legacy.getMember(globals.global(), "NaN"))));
    EXPECT_EQ(legacy.getMember(globals.global(), "Infinity"), LegacyValue(HUGE_VAL));
    EXPECT_FALSE(legacy.getMember(capabilities, "Query") != LegacyValue());
    EXPECT_NE(globals.serverString().find("&L=de&"), std::string::npos);
}

TEST(DeviceProfile, LanguagesAndCodes)
{
    struct Case {
        const char* environment;
        std::vector<std::string> languages;
        const char* code;
    };
    const Case cases[] = {
        {"en_GB.UTF-8", {"en-GB"}, "en"},
        {"fr:en", {"fr", "en"}, "fr"},
        {"zh_Hant_TW:en", {"zh-Hant-TW", "en"}, "zh-TW"},
        {"zh-Hans", {"zh-Hans"}, "zh-CN"},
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

} // namespace
} // namespace coreplayer::test
