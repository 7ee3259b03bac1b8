// The camera helper the platform-object factory gives code of a player:
// support follows the device record (none on the first pad), the main
// player's helper finds the process's devices, a worker has no camera.

#include "platform/device/DeviceProfile.h"
#include "player/net/platform/CameraHelper.h"
#include "player/net/platform/PlatformObjects.h"
#include "tests/player/host/BoundPlayerProgram.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

TEST(PlatformObjects, CameraSupportFollowsTheDeviceAndAWorkerHasNone)
{
    struct Case {
        const char* machine;
        bool worker;
        bool supported;
    } cases[] = {
        {"Linux1,1", false, true},
        {"iPad1,1", false, false},
        {"iPad2,1", false, true},
        {"iPad1,1 ", false, true},
        {"ipad1,1", false, true},
        {"Linux1,1", true, false},
    };
    // The bar cameras, the process's default devices.
    const std::vector<std::string> bars = { "Front Camera", "Back Camera" };
    for (const Case& c : cases) {
        PlayerFixture fixture;
        BoundPlayer::Options options;
        options.worker = c.worker;
        BoundPlayer bound(fixture, options);
        bound.enter([&] {
            platform::DeviceProfile device = platform::DeviceProfile::standIn(false);
            device.machine = c.machine;
            bound.core()->setDeviceProfile(device);
            PlayerToplevel& top = *bound.toplevel();
            std::unique_ptr<CameraHelper> camera = platformObjectsOf(top).createCameraHelper(top);
            EXPECT_EQ(camera->isSupported(), c.supported) << c.machine << (c.worker ? " in a worker" : "");
            EXPECT_EQ(camera->getCamera(nullptr), nullptr);
            EXPECT_EQ(camera->getNames(), nullptr);
            EXPECT_EQ(camera->deviceNames(), c.worker ? std::vector<std::string>() : bars) << c.machine;
            // A scan finds the same devices again.
            camera->scanHardware();
            EXPECT_EQ(camera->deviceNames(), c.worker ? std::vector<std::string>() : bars) << c.machine;
        });
    }
}

} // namespace
} // namespace coreplayer::test
