#pragma once
// What a player makes its small platform objects with: the helpers behind
// the static members of Mouse (the cursor), Camera and Microphone, and the
// native half of every DatagramSocket. A player may hold one (setPlatformObjectFactory);
// without one, the factory of its kind serves (player/net/platform/
// PlatformObjects.h): the main player's makes the working objects, a
// worker's inert ones, since a worker has no screen, cursor or camera.

#include <memory>

namespace qorex {
class ClassClosure;
class DatagramSocketImpl;
class DatagramSocketObject;
}

namespace coreplayer {

class CameraHelper;
class MicrophoneDevices;
class MicrophoneProvider;
class MouseCursorHelper;
class PlayerToplevel;

class PlatformObjectFactory {
public:
    virtual ~PlatformObjectFactory() = default;

    virtual std::unique_ptr<CameraHelper> createCameraHelper(PlayerToplevel& toplevel) = 0;
    // The helper of the Mouse class of 'toplevel'.
    virtual std::unique_ptr<MouseCursorHelper> createMouseCursorHelper(PlayerToplevel& toplevel) = 0;
    // The native half of a DatagramSocket ('owner' null: the class's own,
    // which only answers isSupported).
    virtual std::unique_ptr<qorex::DatagramSocketImpl> createDatagramSocket(qorex::DatagramSocketObject* owner) = 0;
    // The support object of a Microphone class object, answering its
    // static members over 'devices' (the class object's own view of the
    // player's microphones).
    virtual std::unique_ptr<MicrophoneProvider> createMicrophoneSupport(qorex::ClassClosure* microphoneClass,
                                                                        MicrophoneDevices& devices) = 0;
};

} // namespace coreplayer
