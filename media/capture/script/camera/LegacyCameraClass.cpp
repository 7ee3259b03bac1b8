/*
 * Binds legacy script names to the player's cameras. A script call arrives as a NativeCall with a
 * numeric id, and that id picks a case in callMethod or readProperty, which works on the
 * CameraInstance passed in and on the CoreCamera inside it. The name tables pair each script name
 * with its id, so a table entry and its switch case have to change together. Finding a camera, by
 * name or by script object, is left to the CameraInstanceManager, which is referenced here but not
 * owned.
 */
#include "media/capture/script/camera/LegacyCameraClass.h"

#include "legacy/objects/ValueConversions.h"
#include "legacy/objects/ScriptHeap.h"
#include "media/capture/CoreCamera.h"
#include "media/capture/devices/PlatformCamera.h"
#include "player/core/player/PlayerFacts.h"
#include "media/capture/script/camera/CameraInstance.h"

#include <string>

namespace coreplayer {

using legacy::NativeCall;
using legacy::ScriptAtom;
using legacy::ScriptHeap;
using legacy::ScriptObject;

namespace {

using Named = legacy::NativeClass::Member;

// This table goes to the base class once, at construction; the property table goes along with each
// instance's object in initInstance.
constexpr Named kMethods[] = {
    { "setMode", LegacyCameraClass::kSetMode },
    { "setQuality", LegacyCameraClass::kSetQuality },
    { "setKeyFrameInterval", LegacyCameraClass::kSetKeyFrameInterval },
    { "setMotionLevel", LegacyCameraClass::kSetMotionLevel },
    { "setLoopback", LegacyCameraClass::kSetLoopback },
};

constexpr Named kProperties[] = {
    { "nativeModes", LegacyCameraClass::kNativeModes },
    { "keyFrameInterval", LegacyCameraClass::kKeyFrameInterval },
    { "bandwidth", LegacyCameraClass::kBandwidth },
    { "motionLevel", LegacyCameraClass::kMotionLevel },
    { "motionTimeout", LegacyCameraClass::kMotionTimeout },
    { "quality", LegacyCameraClass::kQuality },
    { "loopback", LegacyCameraClass::kLoopback },
    { "width", LegacyCameraClass::kWidth },
    { "height", LegacyCameraClass::kHeight },
    { "fps", LegacyCameraClass::kFps },
    { "activityLevel", LegacyCameraClass::kActivityLevel },
    { "muted", LegacyCameraClass::kMuted },
    { "currentFps", LegacyCameraClass::kCurrentFps },
    { "name", LegacyCameraClass::kName },
    { "index", LegacyCameraClass::kIndex },
};

// The arguments each method needs before it does anything.
size_t argumentsNeeded(int32_t id)
{
    // The default covers the three methods that need one argument, and also unknown ids, which
    // callMethod's own switch then ignores. For example, setQuality with a single argument has 1 <
    // 2 and is dropped.
    switch (id) {
    case LegacyCameraClass::kSetMode:
        return 3;
    case LegacyCameraClass::kSetQuality:
        return 2;
    default:
        return 1;
    }
}

} // namespace

// The base is initialised before m_manager, so its arguments have to come from the parameter and
// not from the member. The manager is kept by reference and must outlive this object.
LegacyCameraClass::LegacyCameraClass(CameraInstanceManager& manager)
    : LegacyDeviceClass(legacyHeapOf(manager.player()), "Camera", kMethods)
    , m_manager(manager)
{
}

void LegacyCameraClass::initInstance(LegacyObject* object, CameraInstance* instance)
{
    initInstanceObject(object, instance, ScriptObject::kCameraKind, kProperties);
}

// An undefined name is passed on as a null pointer, leaving the choice of camera to the manager.
// Any other value, null included, is converted to text and looked up. The pointer refers to a
// local string, valid only during the call. Script gets null when no camera is found.
ScriptAtom LegacyCameraClass::get(NativeCall& call)
{
    const ScriptAtom name = call.arg(0);
    const std::string text = legacy::atomToCString(name);
    CameraInstance* found = m_manager.getCamera(name.isUndefined() ? nullptr : &text, nullptr);
    return found ? ScriptAtom::object(found->legacyObject()) : ScriptAtom::null();
}

ScriptAtom LegacyCameraClass::names()
{
    return ScriptAtom::object(m_manager.legacyNames());
}

CameraInstance* LegacyCameraClass::findInstance(LegacyObject* object)
{
    return m_manager.findCamera(object);
}

void LegacyCameraClass::callMethod(NativeCall& call, CameraInstance& instance)
{
    // Returning here leaves both the camera and call.result untouched.
    if (call.args.size() < argumentsNeeded(call.id))
        return;
    media::CoreCamera& camera = instance.camera();
    // Boolean conversion follows rules chosen by the content's version, so the flags of setMode
    // and setLoopback need it.
    const int32_t version = contentVersionOf(m_manager.player());
    switch (call.id) {
    case kSetMode:
        // The frame rate takes a different conversion from the width and height, which are rounded
        // to integers. With three arguments, as in setMode(320, 240, 15), the last flag is true;
        // an undefined passed explicitly as the fourth is converted instead.
        camera.setMode(legacy::toRoundedInt(call.arg(0)), legacy::toRoundedInt(call.arg(1)),
                       legacy::toFiniteNumber(call.arg(2)),
                       call.args.size() > 3 ? legacy::atomToBoolean(call.arg(3), legacy::ConversionRules::forVersion(version)) : true);
        return;
    case kSetQuality:
        camera.setQuality(legacy::toRoundedInt(call.arg(0)), legacy::toRoundedInt(call.arg(1)));
        return;
    case kSetKeyFrameInterval:
        camera.setKeyFrameInterval(legacy::toRoundedInt(call.arg(0)));
        return;
    case kSetMotionLevel:
        // -1 tells the camera that no timeout was given, so a script that passes -1 itself looks
        // the same as one that leaves it out.
        camera.setMotionLevel(legacy::toRoundedInt(call.arg(0)), call.args.size() > 1 ? legacy::toRoundedInt(call.arg(1)) : -1);
        return;
    case kSetLoopback:
        camera.setLoopback(legacy::atomToBoolean(call.arg(0), legacy::ConversionRules::forVersion(version)));
        return;
    default:
        return;
    }
}

void LegacyCameraClass::readProperty(NativeCall& call, CameraInstance& instance)
{
    const media::CoreCamera& camera = instance.camera();
    ScriptHeap& heap = call.heap;
    switch (call.id) {
    case kNativeModes:
        call.result.setUndefined();
        return;
    case kKeyFrameInterval:
        call.result = heap.number(camera.keyFrameInterval());
        return;
    case kBandwidth:
        call.result = heap.number(camera.bandwidth());
        return;
    case kMotionLevel:
        call.result = heap.number(camera.motionLevel());
        return;
    case kMotionTimeout:
        call.result = heap.number(camera.motionTimeout());
        return;
    case kQuality:
        call.result = heap.number(camera.quality());
        return;
    case kLoopback:
        call.result = ScriptAtom::boolean(camera.loopback());
        return;
    case kWidth:
        call.result = heap.number(camera.width());
        return;
    case kHeight:
        call.result = heap.number(camera.height());
        return;
    case kFps:
        call.result = heap.number(camera.targetFps());
        return;
    case kActivityLevel:
        // The activity level and the current frame rate live on the instance, not on the core
        // camera; fps above reads the camera's target rate instead.
        call.result = heap.number(instance.activityLevel());
        return;
    case kMuted:
        // A constant answer: the camera is not asked.
        call.result = ScriptAtom::boolean(false);
        return;
    case kCurrentFps:
        call.result = heap.number(instance.currentFps());
        return;
    case kName:
        call.result = heap.string(instance.device().getName());
        return;
    case kIndex:
        // Script sees the index as a string, and it comes from the core camera's name(), while the
        // name property comes from the platform device. Swapping the two sources would change what
        // both properties return.
        call.result = heap.string(camera.name());
        return;
    default:
        return;
    }
}

} // namespace coreplayer
