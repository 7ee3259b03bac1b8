// The hand-written compiled bodies of Event, EventDispatcher and TextEvent.

#include "scriptblocks/player/classes/Event.h"
#include "scriptblocks/player/classes/EventDispatcher.h"
#include "scriptblocks/player/classes/HTTPStatusEvent.h"
#include "scriptblocks/player/classes/TextEvent.h"
#include "scriptblocks/player/classes/URLRequestHeader.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptTry.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

// Gives null for a null object as well as for one that is no event.
EventObject* asEvent(OxmObject* object) { return dynamic_cast<EventObject*>(object); }
// The tag is tested before the pointer is unpacked, so numbers, strings and other non-object atoms
// give null.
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
    // The copy is built by running the Event constructor on the type, bubbles and cancelable that
    // the original reports, so its target and other dispatch state aren't passed on.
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
    // Read from Object.prototype and not from the dispatcher, so a toString defined by a subclass
    // isn't the one called. The dispatcher is then passed as the receiver.
    Atom function = top->getPublicProperty(prototype, CoreStrings::of(env.core()).internStringLatin1("toString"));
    return script::toString(env, script::callFunction(env, function, self->atom()));
}

bool EventDispatcherBodies::dispatchEvent(script::Env env, EventDispatcherObject* self, EventObject* event)
{
    // Has to come before event->target(), which would dereference a null event.
    script::checkNotNull(env, event ? event->atom() : kNullObjectAtom);
    // An event dispatched before travels again as a fresh copy.
    if (event->target())
        event = asEvent(script::callMethod(env, event, classes::Event::clone));
    // The native side gets the copy when one was made, so the caller's own event keeps the target
    // of its earlier dispatch.
    return self->dispatchEventFunction(event);
}

namespace {

constinit script::Literal kResponseURL {"responseURL"};
constinit script::Literal kResponseHeaders {"responseHeaders"};
constinit script::Literal kPush {"push"};

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

} // namespace

// Spaces and tabs only; other white space stays.
String* EventDispatcherBodies::static_trimHeaderValue(script::Env env, ClassClosure*, String* value)
{
    script::checkNotNull(env, value ? value->toAtom() : kNullObjectAtom);
    // Start is inclusive and end exclusive. For a space, a tab, "ab" and a space, start stops at 2
    // and end at 4, leaving "ab". In an all-blank value start reaches end, the second loop doesn't
    // run and the result is empty.
    int32_t start = 0, end = value->length();
    while (start < end && isBlank(value->codeUnitAt(start)))
        ++start;
    while (end > start && isBlank(value->codeUnitAt(end - 1)))
        --end;
    return String::makeSubstring(env.core(), value, start, end);
}

// An "httpResponseStatus" event whose headers are the block's lines that
// hold a colon: the name before the first one as it stands, the value after
// it trimmed. Nothing escapes: an error anywhere, a listener's too, ends it.
void EventDispatcherBodies::dispatchHttpStatusEvent(script::Env env, EventDispatcherObject* self, uint32_t status, bool redirected,
                                                    String* responseURL, String* headers)
{
    // Everything from building the event to dispatching it runs inside the one try, so an error
    // halfway through the headers means that no event is sent.
    script::tryCatch(env, [&] {
        OxmCore* core = env.core();
        Atom type = script::getProperty(env, script::global(env, classes::HTTPStatusEvent::names::self),
                                        classes::HTTPStatusEvent::names::HTTP_RESPONSE_STATUS);
        Atom event = eb::constructClass(env, classes::HTTPStatusEvent::names::self,
                                        {type, kFalseAtom, kFalseAtom, script::toAtom(env, status), script::toAtom(env, redirected)})
                         ->atom();
        script::setProperty(env, event, kResponseURL, script::toAtom(env, responseURL));
        // Null headers raise the error here, inside the try, so the call ends quietly without
        // dispatching. An empty string passes and gives an event without added headers.
        script::checkNotNull(env, headers ? headers->toAtom() : kNullObjectAtom);
        Atom list = script::getProperty(env, event, kResponseHeaders);
        int32_t length = headers->length();
        // For "A: 1\r\nB:2" (length 9) the first pass has cut 4 and colon 1, adding "A" with "1";
        // from becomes 6, where no further break is found, so to is 9 and "B" with "2" is added.
        // The test is <= because a closing line break leaves from equal to length; that last empty
        // line has no colon and ends the loop.
        for (int32_t from = 0; from <= length;) {
            int32_t cut = String::indexOfLatin1(headers, "\r\n", 2, from, length);
            int32_t to = cut < 0 ? length : cut;
            // The search stops at the line's end, so a line without a colon can't borrow one from
            // the next line. Only the first colon splits: "Host: a:80" keeps "a:80" as its value.
            int32_t colon = String::indexOfCharCode(headers, u':', from, to);
            if (colon >= 0) {
                String* name = String::makeSubstring(core, headers, from, colon);
                // A colon at the end of the line makes colon + 1 equal to to, which gives an empty
                // value. The class argument is unused by the trimming, so null will do.
                String* value = static_trimHeaderValue(env, nullptr, String::makeSubstring(core, headers, colon + 1, to));
                Atom header = eb::constructClass(env, classes::URLRequestHeader::names::self, {name->toAtom(), value->toAtom()})->atom();
                script::callProperty(env, list, kPush, {header});
            }
            if (cut < 0)
                break;
            from = cut + 2;
        }
        // Sent only once the whole block has been read, so listeners see the full list.
        script::callMethod(env, self, classes::EventDispatcher::dispatchEvent, {event});
    }, {script::CatchClause(script::CatchClause::kCatchAll, [](Atom) { })});
}

// ---- TextEvent ----

// The copy also carries the native text-input data of the original.
EventObject* TextEventBodies::clone(script::Env env, TextEventObject* self)
{
    // The text is the fourth constructor argument, after the three that cloneAs reads itself.
    auto* copy = dynamic_cast<TextEventObject*>(
        eb::cloneAs(env, self, classes::TextEvent::names::self, {script::toAtom(env, TextEventSlots::get_m_text(self))}));
    // The native data isn't a constructor argument, so it has to be copied after construction.
    if (copy)
        copy->copyNativeData(self);
    return copy;
}

} // namespace qorex::scriptblocks::player
