// The hand-written compiled bodies of Event, EventDispatcher and TextEvent.

#include "scriptblocks/player/classes/Event.h"
#include "scriptblocks/player/classes/EventDispatcher.h"
#include "scriptblocks/player/classes/TextEvent.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptTry.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

EventObject* asEvent(OxmObject* object) { return dynamic_cast<EventObject*>(object); }
EventObject* asEvent(Atom value) { return isObjectAtom(value) ? asEvent(atomPointer<OxmObject>(value)) : nullptr; }

} // namespace

// ---- Event ----

void EventBodies::instanceInit(script::Env, EventObject* self, String* type, bool bubbles, bool cancelable)
{
    self->ctor(type, bubbles, cancelable);
}

String* EventBodies::formatToString(script::Env env, EventObject* self, String* className, ArrayObject* args)
{
    return eb::format(env, self, className, args);
}

EventObject* EventBodies::clone(script::Env env, EventObject* self)
{
    return asEvent(eb::cloneAs(env, self, classes::Event::names::self));
}

String* EventBodies::toString(script::Env env, EventObject* self) { return eb::formatEvent(env, self, "Event"); }

// ---- EventDispatcher ----

void EventDispatcherBodies::instanceInit(script::Env, EventDispatcherObject* self, OxmObject* target)
{
    self->ctor(target);
}

// Object.prototype.toString on the dispatcher: "[object <class name>]".
String* EventDispatcherBodies::toString(script::Env env, EventDispatcherObject* self)
{
    Toplevel* top = env.toplevel();
    Atom prototype = top->objectClass()->prototype()->atom();
    Atom function = top->getPublicProperty(prototype, env.core()->internStringLatin1("toString"));
    return script::toString(env, script::callFunction(env, function, self->atom()));
}

bool EventDispatcherBodies::dispatchEvent(script::Env env, EventDispatcherObject* self, EventObject* event)
{
    script::checkNotNull(env, event ? event->atom() : kNullObjectAtom);
    // An event dispatched before travels again as a fresh copy.
    if (event->target())
        event = asEvent(script::callMethod(env, event, classes::Event::clone));
    return self->dispatchEventFunction(event);
}

// ---- TextEvent ----

// The copy also carries the native text-input data of the original.
EventObject* TextEventBodies::clone(script::Env env, TextEventObject* self)
{
    auto* copy = dynamic_cast<TextEventObject*>(
        eb::cloneAs(env, self, classes::TextEvent::names::self, {script::toAtom(env, TextEventSlots::get_m_text(self))}));
    if (copy)
        copy->copyNativeData(self);
    return copy;
}

} // namespace qorex::scriptblocks::player
