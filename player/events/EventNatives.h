#pragma once
// The native classes of the zolvo.events block classes, for the generated
// bindings (which name them inside namespace qorex).

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/event/EventObject.h"

namespace qorex {
using coreplayer::EventDispatcherObject;
using coreplayer::EventObject;
using coreplayer::TextEventObject;
using coreplayer::TimerEventObject;
} // namespace qorex
