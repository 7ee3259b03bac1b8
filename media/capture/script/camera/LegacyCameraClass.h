#pragma once
// The legacy engine's Camera class over the player's camera instances:
// `_global.Camera`, its constructor, the static `get` and `names`, and one
// native routine for the methods and properties of the legacy Camera
// objects (kind 12) the instances own.
//
// Methods (on Camera.prototype): 0 setMode(width, height, fps [,
// favorArea]), 1 setQuality(bandwidth, quality), 2 setKeyFrameInterval(n),
// 3 setMotionLevel(level [, timeout]), 4 setLoopback(flag); each needs its
// leading arguments (3, 2, 1, 1, 1) or does nothing. Native properties,
// added to the prototype once (its flag bit 2 marks it): 100 nativeModes
// (undefined), 101 keyFrameInterval, 102 bandwidth, 103 motionLevel,
// 104 motionTimeout, 105 quality, 106 loopback, 107 width, 108 height,
// 109 fps, 110 activityLevel, 111 muted, 112 currentFps, 113 name,
// 114 index. Statics: 200 get([name]), 201 names.
//
// Numbers are rounded half away from zero with NaN and infinities as 0;
// on an object that is no camera of this player nothing happens.

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/NativeClass.h"
#include "player/core/legacy/LegacyObjectFwd.h"

#include <cstdint>

namespace coreplayer {

class CameraInstance;
class CameraInstanceManager;

class LegacyCameraClass final : public legacy::NativeHandler {
public:
    enum Id : int32_t {
        kSetMode = 0,
        kSetQuality = 1,
        kSetKeyFrameInterval = 2,
        kSetMotionLevel = 3,
        kSetLoopback = 4,
        kNativeModes = 100,
        kKeyFrameInterval = 101,
        kBandwidth = 102,
        kMotionLevel = 103,
        kMotionTimeout = 104,
        kQuality = 105,
        kLoopback = 106,
        kWidth = 107,
        kHeight = 108,
        kFps = 109,
        kActivityLevel = 110,
        kMuted = 111,
        kCurrentFps = 112,
        kName = 113,
        kIndex = 114,
        kGet = 200,
        kNames = 201,
        kConstructor = -1,
    };
    static constexpr uint32_t kPropertiesAdded = 1u << 2;

    // Installs `_global.Camera` in the manager's player's legacy heap.
    explicit LegacyCameraClass(CameraInstanceManager& manager);
    LegacyCameraClass(const LegacyCameraClass&) = delete;
    LegacyCameraClass& operator=(const LegacyCameraClass&) = delete;

    // A new instance's object: constructed by the class, given kind 12 and
    // the instance as its native data, its prototype the properties once.
    void initInstance(LegacyObject* object, CameraInstance* instance);

    void call(legacy::NativeCall& call) override;

private:
    void callMethod(legacy::NativeCall& call, CameraInstance& instance);
    void readProperty(legacy::NativeCall& call, CameraInstance& instance);

    CameraInstanceManager& m_manager;
    legacy::NativeClass m_class;
};

} // namespace coreplayer
