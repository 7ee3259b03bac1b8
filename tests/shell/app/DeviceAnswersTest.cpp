/*
 * Pins the answers about the device that content can read: screen density, operating system text,
 * language code and the capabilities query. The first two tests call the single rules with plain
 * values, and the last one feeds a whole set of device facts through the functions that combine
 * them.
 */
#include "shell/app/DeviceAnswers.h"

#include "platform/device/DeviceProfile.h"
#include "platform/utilities/PreferredLanguages.h"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

TEST(DeviceAnswers, ScreenDPIRule)
{
    // The shell's scale decides, not the screen's: shell 1 on screen 2 gives 163. Scale 3 gives
    // 401 on system 8 but 163 on system 7.
    struct Case {
        int system;
        bool pad;
        float shell, screen;
        int32_t dpi;
    } cases[] = {
        { 9, false, 2, 2, 326 }, { 9, false, 1, 2, 163 }, { 9, false, 1, 1, 163 }, { 7, false, 2, 2, 326 },
        { 8, false, 3, 3, 401 }, { 7, false, 3, 3, 163 }, { 9, true, 1, 1, 132 }, { 9, true, 2, 2, 264 },
        { 3, false, 2, 2, 163 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenDPI(c.system, c.pad, c.shell, c.screen), c.dpi) << c.system << " " << c.pad << " " << c.shell;
}

TEST(DeviceAnswers, OperatingSystemTextAndLanguageCode)
{
    EXPECT_EQ(osDescription("iPhone OS", "9.3", "Linux1,1", false), "iPhone OS 9.3 Linux1,1");
    EXPECT_EQ(osDescription("iPhone OS", "9.3", "Linux1,1", true), "iPhone%20OS%209.3%20Linux1%2C1");
    EXPECT_EQ(osDescription("iPhone OS", "", "", false), "iPhone OS");
    // The first entry of the list decides, so "fr;en" gives "fr". Chinese keeps its region and
    // drops the script; unsupported and empty lists give "xu".
    const std::pair<const char*, const char*> languages[] = {
        { "pt-BR", "pt" }, { "zh-Hant-TW", "zh-TW" }, { "ar", "xu" }, { "zh-Hans-CN;en", "zh-CN" }, { "zh-TW", "zh-TW" },
        { "en-GB;fr", "en" }, { "fr;en", "fr" }, { "nb", "xu" }, { "", "xu" },
    };
    for (auto [list, code] : languages)
        EXPECT_EQ(contentLanguageCode(list), code) << list;
}

TEST(DeviceAnswers, TheCapabilitiesQueryOfThePhone)
{
    DeviceFacts facts;
    // LANGUAGE=en:fr, as the platform lists it.
    facts.preferredLanguages = platform::preferredLanguageList(platform::DeviceProfile::parseLanguages("en:fr")).c_str();
    // The comma of "Linux1,1" stays bare in the query, although osDescription escapes it as %2C.
    std::string query = capabilitiesQuery(21, facts);
    EXPECT_EQ(query,
        "&M=Mirel%20iOS&R=640x1136&COL=color&AR=1&OS=iPhone%20OS%209.3%20Linux1,1&ARCH=ARM&L=en&IME=false&PR32=true"
        "&PR64=false&LS=en;fr");
    DeviceDescription old = describeDevice(8, facts);
    EXPECT_EQ(old.manufacturer, "Tessaranta iOS");
    EXPECT_EQ(old.screenDPI, 326);
    // Halving the scale halves both answers: 640 pixels become 320 and 326 dpi becomes 163.
    facts.shellScale = 1;
    DeviceDescription standard = describeDevice(21, facts);
    EXPECT_EQ(standard.screenWidth, 320u);
    EXPECT_EQ(standard.screenDPI, 163);
}

} // namespace
} // namespace shell
