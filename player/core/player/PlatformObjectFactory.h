#pragma once
// What a player makes its small platform objects with: the helpers behind
// the static members of Mouse (the cursor), Camera and Microphone, and the
// native half of every DatagramSocket. A player may hold one (setPlatformObjectFactory);
// without one, the factory of its kind serves (player/platformobjects/
// PlatformObjects.h): the main player's makes the working objects, a
// worker's inert ones, since a worker has no screen, cursor or camera.
// An application object's menu bridge and a NativeWindow's platform
// window come from here too, and the player's drag manager when the
// factory makes one (else the player makes the plain one, which starts no
// drags). A worker's player is given a fresh one of its own when it is
// set up (its companion), and that one attaches a cleared window options
// record to the worker's display list.

#include "player/core/drag/PlatformDragManager.h"

#include <memory>

namespace qorex {
class ClassClosure;
class DatagramSocketImpl;
class DatagramSocketObject;
}

namespace coreplayer {

class ApplicationMenuBridge;
class CameraHelper;
class CorePlayer;
class DisplayList;
class MicrophoneDevices;
class MicrophoneProvider;
class MouseCursorHelper;
class NativeWindowObject;
class PlatformWindow;
class PlayerToplevel;
struct WindowOptions;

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
    // The application menu of the application object of 'toplevel'.
    virtual std::unique_ptr<ApplicationMenuBridge> createMenuBridge(PlayerToplevel& toplevel) = 0;
    // The platform window that shows 'list' for 'window'; null when the
    // platform has none to give.
    virtual std::unique_ptr<PlatformWindow> createPlatformWindow(PlayerToplevel& toplevel, NativeWindowObject& window,
                                                                 const WindowOptions& options, DisplayList& list) = 0;
    // The drag manager of 'player' (made once per player); null: the plain one.
    virtual std::unique_ptr<PlatformDragManager> createDragManager(CorePlayer& player) { return nullptr; }
    // Attaches to 'list' (the player's main display list) the options
    // record of the window that shows it, replacing any attached before;
    // the factory keeps the record. The main player's window keeps the
    // options its NativeWindow was made with, so by default nothing is
    // attached.
    virtual void attachWindowOptions(const DisplayList& list) { }
    // The record attached to 'list' (null: none).
    virtual const WindowOptions* windowOptionsOf(const DisplayList& list) const { return nullptr; }
};

// The factory code of 'toplevel' makes its platform objects with: the
// player's own when it holds one (a worker's player holds its companion);
// else a worker's core uses the worker's kind, and other code the main
// player's. Defined with the two kinds (player/platformobjects/
// PlatformObjects.cpp), so the script classes that make platform objects
// name only this interface.
PlatformObjectFactory& platformObjectsOf(PlayerToplevel& toplevel);

} // namespace coreplayer
