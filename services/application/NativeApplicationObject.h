#pragma once
// The native half of NativeApplication's objects. Its first "networkChange"
// listener makes the player's network detector (one per player: later
// listeners, on this or another object, make none) and registers the object
// as a target of the detector's changes, which it dispatches as a plain
// "networkChange" event. The object leaves the player's targets when it
// goes.

#include "player/core/player/CorePlayer.h"
#include "player/events/dispatcher/EventDispatcherObject.h"

namespace coreplayer {

class NativeApplicationObject final : public EventDispatcherObject, public NetworkChangeTarget {
public:
    using EventDispatcherObject::EventDispatcherObject;
    ~NativeApplicationObject() override;

    void dispatchNetworkChange() override;

protected:
    void listenerAdded(qorex::String* type) override;

private:
    CorePlayer* m_registeredWith = nullptr;
};

} // namespace coreplayer

namespace qorex {
using coreplayer::NativeApplicationObject;
} // namespace qorex
