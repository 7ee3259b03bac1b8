#include "shell/app/CTUtilities.h"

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
        if (!c.excluded.empty())
            entries += "<key>CTDisplayResolutionExcludedDevices</key><string>" + c.excluded + "</string>";
        EXPECT_EQ(displayScale(descriptorWith(entries), phone, c.screen), c.scale) << c.mode << " [" << c.excluded << "] " << c.screen;
    }
}

TEST(CTUtilities, BatteryCapacityFromThePowerSupplies)
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/qx-power-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string root = pattern;
    auto supply = [&](const std::string& name, const std::string& type, const std::string& capacity) {
        fs::create_directories(root + "/" + name);
        std::ofstream(root + "/" + name + "/type") << type << "\n";
        if (!capacity.empty())
            std::ofstream(root + "/" + name + "/capacity") << capacity << "\n";
    };
    EXPECT_EQ(readBatteryCapacity(root + "/none").max, 0);
    supply("AC", "Mains", "");
    BatteryCapacity mains = readBatteryCapacity(root);
    EXPECT_EQ(mains.current, 0);
    EXPECT_EQ(mains.max, 0);
    supply("BAT1", "Battery", "57");
    BatteryCapacity battery = readBatteryCapacity(root);
    EXPECT_EQ(battery.current, 57);
    EXPECT_EQ(battery.max, 100);
    supply("BAT0", "Battery", "garbage");
    EXPECT_EQ(readBatteryCapacity(root).max, 0) << "the first battery's capacity is unreadable";
    fs::remove_all(root);
}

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

} // namespace
} // namespace shell
