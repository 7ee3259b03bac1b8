#pragma once
// The native classes of the zolvo.events block classes, for the generated
// bindings (which name them inside namespace qorex).

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/event/EventObject.h"
#include "player/events/input/InputEventObjects.h"
#include "vm/builtins/bytes/ByteArrayClass.h"

namespace qorex {
using coreplayer::EventDispatcherObject;
using coreplayer::EventObject;
using coreplayer::GestureEventObject;
using coreplayer::KeyboardEventObject;
using coreplayer::MouseEventObject;
using coreplayer::TextEventObject;
using coreplayer::TimerEventObject;
using coreplayer::TouchEventObject;
} // namespace qorex
