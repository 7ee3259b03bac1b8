/*
 * Checks the shell's free helper functions with made-up input: the display scale from descriptor
 * entries, the battery charge from a folder laid out like the system's power supplies, the names
 * of numeric constants, and the identifier checks that come before deriving a storage name. The
 * helpers report trouble through their return values, such as a maximum of 0, a placeholder name
 * or a negative code, so the tests compare those values.
 */
#include "shell/app/CTUtilities.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace shell {
namespace {

CTAppDescriptor descriptorWith(const std::string& entries)
{
    CTAppDescriptor descriptor;
    PropertyListError error;
    EXPECT_TRUE(descriptor.loadText("<plist version=\"1.0\"><dict>" + entries + "</dict></plist>", "/b/L.app", "L",
        DeviceIdentity(), error));
    return descriptor;
}

// A listed device gets the opposite of the requested mode: "high" falls back to 1 and "standard"
// rises to the screen's own scale. On a screen of scale 2, "high" with "Linux" gives 1 and
// "standard" with "Linux1,1" gives 2. On a screen of scale 1 both ways end at 1.
TEST(CTUtilities, ScaleFollowsTheDisplayModeAndTheExcludedDevices)
{
    struct Case {
        std::string mode, excluded;
        float screen;
        float scale;
    } cases[] = {
        { "standard", "", 2, 1 }, { "high", "", 2, 2 }, { "high", "Linux", 2, 1 }, { "standard", "Linux1,1", 2, 2 },
        { "standard", "Linux1,2", 2, 1 }, { "high", "Linux", 1, 1 }, { "standard", "Linux", 1, 1 },
    };
    const DeviceIdentity phone { "Linux1,1", "iPhone" };
    for (const Case& c : cases) {
        std::string entries = "<key>CTRequestedDisplayResolution</key><string>" + c.mode + "</string>";
        // An empty field means the key is left out altogether, not written with an empty value.
        if (!c.excluded.empty())
            entries += "<key>CTDisplayResolutionExcludedDevices</key><string>" + c.excluded + "</string>";
        EXPECT_EQ(displayScale(descriptorWith(entries), phone, c.screen), c.scale) << c.mode << " [" << c.excluded << "] " << c.screen;
    }
}

TEST(CTUtilities, BatteryCapacityFromThePowerSupplies)
{
    namespace fs = std::filesystem;
    std::string patternText = qx::test::temporaryPath("qx-power-XXXXXX");
    char* pattern = patternText.data();
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string root = pattern;
    // Creates one supply as a folder with a type file and, if a capacity is given, a capacity
    // file, each ending in a line break as the system's files do.
    auto supply = [&](const std::string& name, const std::string& type, const std::string& capacity) {
        fs::create_directories(root + "/" + name);
        std::ofstream(root + "/" + name + "/type") << type << "\n";
        if (!capacity.empty())
            std::ofstream(root + "/" + name + "/capacity") << capacity << "\n";
    };
    // A folder that does not exist reads as no battery, which a maximum of 0 stands for.
    EXPECT_EQ(readBatteryCapacity(root + "/none").max, 0);
    supply("AC", "Mains", "");
    BatteryCapacity mains = readBatteryCapacity(root);
    EXPECT_EQ(mains.current, 0);
    EXPECT_EQ(mains.max, 0);
    supply("BAT1", "Battery", "57");
    BatteryCapacity battery = readBatteryCapacity(root);
    EXPECT_EQ(battery.current, 57);
    EXPECT_EQ(battery.max, 100);
    // BAT0 is created later but comes before BAT1 by name, so it is the one read. Its unreadable
    // capacity ends the search: the 57 of BAT1 is not used instead.
    supply("BAT0", "Battery", "garbage");
    EXPECT_EQ(readBatteryCapacity(root).max, 0) << "the first battery's capacity is unreadable";
    fs::remove_all(root);
}

// Values outside the named range give a placeholder and never a null pointer. Identifiers can have
// gaps: 79 has no name although 78 and 80 do.
TEST(CTUtilities, NamesOfOrientationsAndMessageIdentifiers)
{
    const std::pair<int, const char*> devices[] = {
        { 0, "UIDeviceOrientationUnknown" }, { 4, "UIDeviceOrientationLandscapeRight" }, { 6, "UIDeviceOrientationFaceDown" },
        { 7, "UIDeviceOrientation<?>" }, { -1, "UIDeviceOrientation<?>" },
    };
    for (auto [value, name] : devices)
        EXPECT_STREQ(stringForDeviceOrientation(value), name) << value;
    const std::pair<int, const char*> interfaces[] = {
        { 1, "UIInterfaceOrientationPortrait" }, { 3, "UIInterfaceOrientationLandscapeRight" },
        { 4, "UIInterfaceOrientationLandscapeLeft" }, { 0, "UIInterfaceOrientation<?>" }, { 5, "UIInterfaceOrientation<?>" },
    };
    for (auto [value, name] : interfaces)
        EXPECT_STREQ(stringForInterfaceOrientation(value), name) << value;
    const std::pair<int, const char*> ids[] = {
        { 1, "IDS_CONSOLE_CASE" }, { 5, "IDS_CONSOLE_DIDARERUV_HALTED" }, { 78, "IDS_CONSOLE_META_POLICY_DEFAULT" },
        { 79, "IDS_<?>" }, { 80, "IDS_CONSOLE_POLICY_FILE_SOCK_TIMEOUT" }, { 101, "IDS_CONSOLE_USER_ACTION_REQUIRED" },
        { 0, "IDS_<?>" }, { 102, "IDS_<?>" },
    };
    for (auto [value, name] : ids)
        EXPECT_STREQ(stringForLocalizedId(value), name) << value;
}

// The identifier checks and the answers of the storage-name derivation,
// which is not available on this platform.
TEST(CTUtilities, ApplicationAndPublisherIdentifiers)
{
    using Id = std::optional<std::string>;
    const std::string hex40 = "0123456789abcdefABCDEF0123456789abcdef01";
    // The codes tell how far the checks got: -1 for a bad application id, -2 for a bad publisher
    // id, and -3 when both pass but no name can be derived here. An application id may have up to
    // 212 letters, digits, dots and hyphens. A publisher id is 40 hexadecimal digits in either
    // case followed by ".1"; an absent or empty one is accepted.
    struct Case {
        Id application, publisher;
        int32_t size;     // of the size query
        int32_t derived;  // of the derivation into a buffer of 16 bytes
    } cases[] = {
        { "com.mirel.Lab-2", std::nullopt, -3, -3 },
        { "com.mirel.Lab", "", -3, -3 },
        { "com.mirel.Lab", hex40 + ".1", -3, -3 },
        { std::string(212, 'a'), std::nullopt, -3, -3 },
        { std::string(213, 'a'), std::nullopt, -1, -1 },
        { "com.mirel Lab", std::nullopt, -1, -1 },
        { "com_mirel", std::nullopt, -1, -1 },
        { "", std::nullopt, -1, -1 },
        { std::nullopt, std::nullopt, -1, -1 },
        { "com.\xc3\xa9", std::nullopt, -1, -1 },
        { "com.mirel.Lab", hex40, -2, -2 },                      // no ".1"
        { "com.mirel.Lab", hex40 + ".2", -2, -2 },
        { "com.mirel.Lab", "g" + hex40.substr(1) + ".1", -2, -2 },   // not hexadecimal
        { "com.mirel.Lab", hex40 + "0.1", -2, -2 },
        { "bad id", "bad", -1, -1 },                             // the application is checked first
    };
    char buffer[16];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.application.value_or("(none)") + " / " + c.publisher.value_or("(none)"));
        // Only -1 speaks of the application id, so the expected validity can be read off the size
        // code.
        EXPECT_EQ(isValidApplicationId(c.application), c.size != -1);
        EXPECT_EQ(storageNameSize(c.application, c.publisher), c.size);
        EXPECT_EQ(deriveStorageName(c.application, c.publisher, buffer, sizeof buffer), c.derived);
        // The optional form drops the reason: each of the three codes becomes nullopt.
        EXPECT_EQ(storageNameForApplication(c.application, c.publisher), std::nullopt);
    }
    EXPECT_TRUE(isValidPublisherId(std::nullopt));
    // A buffer of no bytes has its own code, -4, ahead of the -3 this valid id would otherwise
    // get. The next line shows that the application id is checked before the buffer.
    EXPECT_EQ(deriveStorageName("com.mirel.Lab", std::nullopt, buffer, 0), -4);
    EXPECT_EQ(deriveStorageName("bad id", std::nullopt, buffer, 0), -1);
}

} // namespace
} // namespace shell
