#pragma once
// The legacy engine's Microphone class over the player's microphone
// instances (a LegacyDeviceClass): `_global.Microphone`, its constructor,
// the static `get` and `names`, and the methods and properties of the
// legacy Microphone objects the instances own.
//
// Methods (on Microphone.prototype): 0 setSilenceLevel(level [, timeout]),
// 1 setRate, 2 setGain, 3 setUseEchoSuppression, 4 setCodec,
// 5 setFramesPerPacket, 6 setEncodeQuality. Native properties, added to
// the prototype when the first instance is built: 100 index,
// 101 activityLevel, 102 name, 103 silenceLevel, 104 silenceTimeout,
// 105 rate, 106 gain, 107 useEchoSuppression, 108 muted and, for content
// of version 10 on (or with no movie), 109 codec, 110 framesPerPacket,
// 111 encodeQuality. Statics: 200 get([index]), 201 names.
//
// Numbers follow the engine's rules: NaN and infinities count as 0 and
// integer arguments are rounded half away from zero. A method or property
// on an object that is no instance of this player does nothing.

#include "player/core/legacy/LegacyDeviceClass.h"

#include <cstdint>

namespace coreplayer {

class MicrophoneInstance;
class MicrophoneInstanceManager;

class LegacyMicrophoneClass final : public LegacyDeviceClass<MicrophoneInstance> {
public:
    enum Id : int32_t {
        kSetSilenceLevel = 0,
        kSetRate = 1,
        kSetGain = 2,
        kSetUseEchoSuppression = 3,
        kSetCodec = 4,
        kSetFramesPerPacket = 5,
        kSetEncodeQuality = 6,
        kIndex = 100,
        kActivityLevel = 101,
        kName = 102,
        kSilenceLevel = 103,
        kSilenceTimeout = 104,
        kRate = 105,
        kGain = 106,
        kUseEchoSuppression = 107,
        kMuted = 108,
        kCodec = 109,
        kFramesPerPacket = 110,
        kEncodeQuality = 111,
    };

    // Installs `_global.Microphone` in the player's legacy heap.
    explicit LegacyMicrophoneClass(MicrophoneInstanceManager& manager);

    // A new instance's object: constructed by the class, given its kind and
    // payload, and its prototype given the native properties once.
    void initInstance(LegacyObject* object, MicrophoneInstance* instance);

private:
    legacy::ScriptAtom get(legacy::NativeCall& call) override;
    legacy::ScriptAtom names() override;
    MicrophoneInstance* findInstance(LegacyObject* object) override;
    void callMethod(legacy::NativeCall& call, MicrophoneInstance& instance) override;
    void readProperty(legacy::NativeCall& call, MicrophoneInstance& instance) override;

    MicrophoneInstanceManager& m_manager;
};

} // namespace coreplayer
