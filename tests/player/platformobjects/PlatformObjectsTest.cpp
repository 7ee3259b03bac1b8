// The camera helper the platform-object factory gives code of a player:
// support follows the device record (none on the first pad), the main
// player's helper finds the process's devices, a worker has no camera;
// and the Camera class as script code of each sees it.

#include "platform/device/DeviceProfile.h"
#include "media/capture/script/camera/CameraHelper.h"
#include "player/platformobjects/PlatformObjects.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace coreplayer::test {
namespace {

// Runs 'body' inside an entry of a player (a worker's with 'worker') whose
// device record names the hardware 'machine'.
void onDevice(const char* machine, bool worker, const std::function<void(BoundPlayer&)>& body)
{
    PlayerFixture fixture;
    BoundPlayer::Options options;
    options.worker = worker;
    BoundPlayer bound(fixture, options);
    bound.enter([&] {
        platform::DeviceProfile device = platform::DeviceProfile::standIn(false);
        device.machine = machine;
        bound.core()->setDeviceProfile(device);
        body(bound);
    });
}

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
        onDevice(c.machine, c.worker, [&](BoundPlayer& bound) {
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

// cameraClass() is the class Camera; get(object, name) reads a property;
// call0(object, name) calls a method without arguments.
const std::string kCameraProgram = R"(
.method cameraClass
.method get
    .param *
    .param *
)" + lateCallMethod(0) + R"(.method init
)" + classBody("cameraClass", "zolvo.media", "Camera") + lateGetBody() + lateCallBody(0) + kPlainScriptInit + R"(    .trait method "cameraClass" cameraClass
    .trait method "get" get
    .trait method "call0" call0
)";

TEST(PlatformObjects, TheCameraClassAsksItsHelper)
{
    struct Case {
        const char* machine;
        bool worker;
        const char* supported;
        const char* camera;   // Camera.getCamera()
        const char* names;    // Camera.names
    } cases[] = {
        {"Linux1,1", false, "true", "[object Camera]", "Front Camera,Back Camera"},
        // The first pad has no camera, whatever devices the process has.
        {"iPad1,1", false, "false", "[object Camera]", "Front Camera,Back Camera"},
        // A worker neither finds a camera nor lists a name.
        {"Linux1,1", true, "false", "null", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + (c.worker ? " in a worker" : ""));
        onDevice(c.machine, c.worker, [&](BoundPlayer& bound) {
            ASSERT_TRUE(bound.load(kCameraProgram, true));
            auto text = [&](qorex::Atom value) {
                return std::string(qorex::StringUtf8Copy(bound.core()->atomToString(value)).data());
            };
            auto name = [&](const char* s) { return bound.core()->strings().newStringUTF8(s)->toAtom(); };
            qorex::Atom camera = bound.call("cameraClass");
            EXPECT_EQ(text(bound.call("get", {camera, name("isSupported")})), c.supported);
            EXPECT_EQ(text(bound.call("call0", {camera, name("getCamera")})), c.camera);
            EXPECT_EQ(text(bound.call("get", {camera, name("names")})), c.names);
        });
    }
}

} // namespace
} // namespace coreplayer::test
