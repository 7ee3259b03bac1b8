/*
 * Checks how the player's configuration is put together from two sources: the application
 * descriptor, which settles the rendering engine and the texture tracking, and the user defaults
 * file, which holds the switches. Each test loads a descriptor from text first and passes it on
 * with either empty defaults or defaults read from a temporary sandbox.
 */
#include "shell/app/CTPlayerConfiguration.h"

#include "tests/platform/files/TempSandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

std::string plistOf(const std::string& entries)
{
    return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n";
}

// Engine 3 stands for "gpu" and 4 for "direct"; every other spelling, and a missing key, gives 1.
// The last case asks for "gpu" but lists the device's family, so the descriptor already answers
// "cpu" and the engine is 1.
TEST(CTPlayerConfiguration, EngineFromTheRenderModeAsTheDescriptorDecidedIt)
{
    struct Case {
        std::string entries;
        std::string machine;
        int32_t engine;
    } cases[] = {
        { "<key>renderMode</key><string>gpu</string>", "Linux1,1", 3 },
        { "<key>renderMode</key><string>direct</string>", "Linux1,1", 4 },
        { "<key>renderMode</key><string>GPU</string>", "Linux1,1", 1 },
        { "<key>renderMode</key><string>auto</string>", "Linux1,1", 1 },
        { "", "Linux1,1", 1 },
        { "<key>renderMode</key><string>gpu</string><key>CTForceRenderModeCPUDevices</key><string>Linux</string>", "Linux1,1", 1 },
    };
    for (const Case& c : cases) {
        CTAppDescriptor descriptor;
        PropertyListError error;
        ASSERT_TRUE(descriptor.loadText(plistOf(c.entries), "/b/L.app", "L", DeviceIdentity { c.machine, "iPhone" }, error));
        CTPlayerConfiguration configuration(descriptor, UserDefaults());
        EXPECT_EQ(configuration.renderingEngineType(), c.engine) << c.entries;
        EXPECT_EQ(configuration.pixelFormat(), 2);
        EXPECT_EQ(configuration.displayQuality(), 1);
    }
}

TEST(CTPlayerConfiguration, SwitchesFromTheUserDefaultsFile)
{
    platform::test::TempSandbox sandbox;
    ASSERT_TRUE(sandbox.ready());
    CTAppDescriptor descriptor;
    PropertyListError error;
    ASSERT_TRUE(descriptor.loadText(plistOf("<key>CTTextureUploadTracking</key><true/>"), "/b/L.app", "L", DeviceIdentity(), error));
    {
        // With no file in the sandbox, load() still returns usable defaults in which the switches
        // read false.
        CTPlayerConfiguration configuration(descriptor, UserDefaults::load(sandbox.root()));
        EXPECT_FALSE(configuration.isAccelerometerMuted()) << "no defaults file";
        EXPECT_FALSE(configuration.isCoreSurfaceEnabled());
        EXPECT_TRUE(configuration.textureUploadTracking());
    }
    sandbox.write("Library/Preferences/defaults.plist",
        plistOf("<key>ZPIsAccelerometerMuted</key><true/><key>ZPIsCoreSurfaceEnabled</key><string>NO</string>"));
    // The file is read when load() is called, so a new configuration is needed to see the values
    // just written.
    CTPlayerConfiguration configuration(descriptor, UserDefaults::load(sandbox.root()));
    EXPECT_TRUE(configuration.isAccelerometerMuted());
    EXPECT_FALSE(configuration.isCoreSurfaceEnabled());
    // The key is complete here but the dict and plist are never closed. The parse fails as a
    // whole, so even the entry already read is not kept.
    sandbox.write("Library/Preferences/defaults.plist", "<plist><dict><key>ZPIsAccelerometerMuted</key><true/>");
    EXPECT_FALSE(UserDefaults::load(sandbox.root()).boolForKey("ZPIsAccelerometerMuted")) << "an unreadable file: no defaults";
}

} // namespace
} // namespace shell
