#pragma once
// The interfaces through which the player calls out to what registers with
// it: listeners of its ticks and platform events, the targets of the
// network detector's change, and the slots for its camera instances, file
// references and network monitors that higher folders fill. A class that
// implements one includes this, not CorePlayer.h (CorePlayer names them as
// its nested EventListener, CameraInstances, FileReferences and NetMonitors).

namespace coreplayer {

class CorePlayer;

// Told of platform events (kinds 5..8, 10..12, 13 with data), ticks and
// URL variables that name a click tag.
class PlayerEventListener {
public:
    virtual ~PlayerEventListener() = default;
    virtual void tick(CorePlayer&) { }
    virtual void platformEvent(CorePlayer&, int kind, const void* data) { }
    virtual void clickTag(CorePlayer&, const char* text) { }
};

// What the network detector's change reaches: the application object.
class NetworkChangeTarget {
public:
    virtual ~NetworkChangeTarget() = default;
    virtual void dispatchNetworkChange() = 0;
};

// The player's camera instances, made on the first request for a camera:
// polled once per tick, emptied by a reset and at teardown.
class PlayerCameraInstances {
public:
    virtual ~PlayerCameraInstances() = default;
    // True when any instance delivered a frame.
    virtual bool pollAll() = 0;
    virtual void clear() = 0;
};

// The player's file references (player/files: the manager of their dialogs
// and transfers, and the older engine's classes of them), made on first
// need; they go as the player closes.
class FileReferenceSlot {
public:
    virtual ~FileReferenceSlot() = default;
};

// The player's network monitors (net/script: the registry that tells them
// of each new stream), made on the first monitor; it goes as the player
// closes.
class NetMonitorSlot {
public:
    virtual ~NetMonitorSlot() = default;
};

} // namespace coreplayer
