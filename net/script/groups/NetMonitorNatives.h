#pragma once
// The native half of zolvo.net::NetMonitor. No stream engine runs in this
// player yet, so it has no streams to list: listStreams answers an empty
// Vector.<Object> each time (a new one, so a caller that changes it changes
// nothing here).

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class NetMonitorClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

class NetMonitorObject final : public coreplayer::EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    OxmObject* listStreams();
};

} // namespace qorex
