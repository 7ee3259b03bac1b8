#pragma once
// How the Microphone class finds microphones: one by index, or the list of
// their names. The player's microphone manager answers with values of the
// older engine (legacy/objects); the provider turns them
// into script objects of this engine, with the calling code's security
// context current while the manager is asked.
//
// The manager and its microphone instances are the sound subsystem's; the
// provider reaches them through MicrophoneDevices (the Microphone class
// answers for the player's instance manager). The provider is the class
// object's support object, made once per class object by the platform
// object factory; the class object owns it and it does not outlive it.
// Main thread only.

#include "legacy/objects/ScriptAtom.h"
#include "player/core/legacy/LegacyObjectFwd.h"
#include "player/core/microphone/MicrophoneInstance.h"

#include <cstdint>

namespace qorex {
class ArrayObject;
class ClassClosure;
class OxmObject;
}

namespace coreplayer {

// The player's microphone manager.
class MicrophoneDevices {
public:
    virtual ~MicrophoneDevices() = default;
    // The microphone at 'index' (anything but an object: none).
    virtual legacy::ScriptAtom microphoneAt(int32_t index) = 0;
    // The array of names (anything but an object: none).
    virtual legacy::ScriptAtom names() = 0;
    // The instance behind a value microphoneAt answered; null when none.
    virtual MicrophoneScriptLink* findMicrophone(const legacy::ScriptAtom& microphone) = 0;
    // 'made' (a new Microphone) gets 'native' as its native microphone.
    virtual void setNativeMicrophone(qorex::OxmObject* made, LegacyObject* native) = 0;
};

class MicrophoneProvider {
public:
    // 'microphoneClass' is the class it serves; 'devices' outlives it.
    MicrophoneProvider(qorex::ClassClosure* microphoneClass, MicrophoneDevices& devices)
        : m_class(microphoneClass), m_devices(devices)
    { }
    virtual ~MicrophoneProvider() = default;
    MicrophoneProvider(const MicrophoneProvider&) = delete;
    MicrophoneProvider& operator=(const MicrophoneProvider&) = delete;

    virtual bool isSupported() const { return true; }
    // A new Microphone for the microphone at 'index' (made the script
    // owner of its instance, which is activated with 0); null when there
    // is none.
    virtual qorex::OxmObject* getMicrophone(int32_t index);
    // The names in order, up to the first element that is not a string;
    // null when the manager has no list.
    virtual qorex::ArrayObject* names();
    virtual qorex::OxmObject* getEnhancedMicrophone(int32_t) { return nullptr; }

private:
    qorex::ClassClosure* m_class;
    MicrophoneDevices& m_devices;
};

} // namespace coreplayer
