// The hand-written compiled bodies of the notification event classes whose
// constructors or clones do more than store their arguments.

#include "scriptblocks/player/classes/AsyncErrorEvent.h"
#include "scriptblocks/player/classes/HTMLUncaughtScriptExceptionEvent.h"
#include "scriptblocks/player/classes/HTTPStatusEvent.h"
#include "scriptblocks/player/classes/SQLErrorEvent.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

constinit script::Literal kErrorID {"errorID"};
constinit script::Literal kMessage {"message"};
constinit script::Literal kResponseURL {"responseURL"};
constinit script::Literal kResponseHeaders {"responseHeaders"};
constinit script::Literal kStackTrace {"stackTrace"};
constinit script::Literal kUncaughtScriptException {"UNCAUGHT_SCRIPT_EXCEPTION"};



} // namespace

// ---- HTTPStatusEvent ----

void HTTPStatusEventBodies::instanceInit(script::Env env, OxmObject* self, String* type, bool bubbles, bool cancelable,
                                         int32_t status, bool redirected)
{
    eb::constructBase(env, self, {script::toAtom(env, type), script::toAtom(env, bubbles), script::toAtom(env, cancelable)});
    HTTPStatusEventSlots::set_m_status(self, status);
    HTTPStatusEventSlots::set_m_redirected(self, redirected);
    HTTPStatusEventSlots::set_m_responseHeaders(self, atomPointer<OxmObject>(script::newArray(env)));
}

// The copy gets the URL and the same headers Array through its setters.
EventObject* HTTPStatusEventBodies::clone(script::Env env, OxmObject* self)
{
    OxmObject* copy = eb::cloneAs(env, self, classes::HTTPStatusEvent::names::self,
                                  {script::toAtom(env, HTTPStatusEventSlots::get_m_status(self)),
                                   script::toAtom(env, HTTPStatusEventSlots::get_m_redirected(self))});
    script::setProperty(env, copy->atom(), kResponseURL, script::toAtom(env, HTTPStatusEventSlots::get_m_responseURL(self)));
    script::setProperty(env, copy->atom(), kResponseHeaders, atomOrNull(HTTPStatusEventSlots::get_m_responseHeaders(self)));
    return dynamic_cast<EventObject*>(copy);
}

// ---- AsyncErrorEvent ----

void AsyncErrorEventBodies::instanceInit(script::Env env, OxmObject* self, String* type, bool bubbles, bool cancelable,
                                         String* text, OxmObject* error)
{
    AsyncErrorEventSlots::set_error(self, error);
    int32_t errorID = error ? script::toInt32(env, script::getProperty(env, error->atom(), kErrorID)) : 0;
    eb::constructBase(env, self, {script::toAtom(env, type), script::toAtom(env, bubbles), script::toAtom(env, cancelable),
                                  script::toAtom(env, text), script::toAtom(env, errorID)});
}

// ---- SQLErrorEvent ----

void SQLErrorEventBodies::instanceInit(script::Env env, OxmObject* self, String* type, bool bubbles, bool cancelable,
                                       Atom error)
{
    bool given = !isNullOrUndefinedAtom(error);
    Atom text = given ? script::toAtom(env, script::toString(env, script::getProperty(env, error, kMessage)))
                      : script::toAtom(env, CoreStrings::of(env.core()).emptyString());
    int32_t errorID = given ? script::toInt32(env, script::getProperty(env, error, kErrorID)) : 0;
    eb::constructBase(env, self, {script::toAtom(env, type), script::toAtom(env, bubbles), script::toAtom(env, cancelable), text,
                                  script::toAtom(env, errorID)});
    SQLErrorEventSlots::set_m_error(self, error);
}

// ---- HTMLUncaughtScriptExceptionEvent ----

// The "in" test raises 1009 or 1010 for a null or undefined value, the
// coercion 1034 for a stackTrace that is no Array.
void HTMLUncaughtScriptExceptionEventBodies::instanceInit(script::Env env, OxmObject* self, Atom exceptionValue)
{
    Atom type = script::getProperty(env, script::global(env, classes::HTMLUncaughtScriptExceptionEvent::names::self),
                                    kUncaughtScriptException);
    eb::constructBase(env, self, {type, kFalseAtom, kTrueAtom});
    HTMLUncaughtScriptExceptionEventSlots::set_exceptionValue(self, exceptionValue);
    Atom name = script::toAtom(env, script::literal(env, kStackTrace));
    if (script::hasProperty(env, exceptionValue, name)) {
        Atom trace = script::coerce(env, script::getProperty(env, exceptionValue, kStackTrace), BuiltinClassId::Array);
        HTMLUncaughtScriptExceptionEventSlots::set_m_stackTraceToCopy(self, isObjectAtom(trace) ? atomPointer<OxmObject>(trace) : nullptr);
        HTMLUncaughtScriptExceptionEventSlots::set_m_stackTrace(self, nullptr);
    } else {
        script::setProperty(env, self->atom(), kStackTrace, kNullObjectAtom);
    }
}

// The first read after the constructor found a trace copies it, element by element.
OxmObject* HTMLUncaughtScriptExceptionEventBodies::get_stackTrace(script::Env env, OxmObject* self)
{
    if (auto* pending = dynamic_cast<ArrayObject*>(HTMLUncaughtScriptExceptionEventSlots::get_m_stackTraceToCopy(self))) {
        HTMLUncaughtScriptExceptionEventSlots::set_m_stackTraceToCopy(self, nullptr);
        auto* copy = atomPointer<ArrayObject>(script::newArray(env));
        HTMLUncaughtScriptExceptionEventSlots::set_m_stackTrace(self, copy);
        for (uint32_t i = 0, n = pending->getLength(); i < n; ++i) {
            Atom element = pending->getUintProperty(i);
            copy->push(&element, 1);
        }
    }
    return HTMLUncaughtScriptExceptionEventSlots::get_m_stackTrace(self);
}

void HTMLUncaughtScriptExceptionEventBodies::set_stackTrace(script::Env, OxmObject* self, OxmObject* value)
{
    HTMLUncaughtScriptExceptionEventSlots::set_m_stackTrace(self, value);
    HTMLUncaughtScriptExceptionEventSlots::set_m_stackTraceToCopy(self, nullptr);
}

} // namespace qorex::scriptblocks::player
