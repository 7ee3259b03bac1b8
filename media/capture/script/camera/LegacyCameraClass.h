#pragma once
// The legacy engine's Camera class over the player's camera instances (a
// LegacyDeviceClass): `_global.Camera`, its constructor, the static `get`
// and `names`, and the methods and properties of the legacy Camera objects
// (kind 12) the instances own.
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

#include "player/core/legacy/LegacyDeviceClass.h"

#include <cstdint>

namespace coreplayer {

class CameraInstance;
class CameraInstanceManager;

class LegacyCameraClass final : public LegacyDeviceClass<CameraInstance> {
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
    };

    // Installs `_global.Camera` in the manager's player's legacy heap.
    explicit LegacyCameraClass(CameraInstanceManager& manager);

    // A new instance's object: constructed by the class, given kind 12 and
    // the instance as its native data, its prototype the properties once.
    void initInstance(LegacyObject* object, CameraInstance* instance);

private:
    legacy::ScriptAtom get(legacy::NativeCall& call) override;
    legacy::ScriptAtom names() override;
    CameraInstance* findInstance(LegacyObject* object) override;
    void callMethod(legacy::NativeCall& call, CameraInstance& instance) override;
    void readProperty(legacy::NativeCall& call, CameraInstance& instance) override;

    CameraInstanceManager& m_manager;
};

} // namespace coreplayer
