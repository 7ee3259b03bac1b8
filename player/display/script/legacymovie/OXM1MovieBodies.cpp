// The compiled half of OXM1Movie: the callback table, and the two
// directions of the call bridge. Arguments and results cross in a
// ByteArray through writeObject and readObject; a call into the legacy
// movie is refused while the bridge reports interoperation unavailable.

#include "player/display/script/legacymovie/OXM1MovieNatives.h"
#include "scriptblocks/player/PlayerCalledNames.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/OXM1Movie.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

using ids = classes::OXM1Movie;

// "Callback %1 is not registered."
constexpr int32_t kCallbackNotRegistered = 2133;
// The object encoding the legacy side reads: the legacy value format.
constexpr uint32_t kLegacyObjectEncoding = 0;

void requireInterop(script::Env env, OXM1MovieObject* self)
{
    if (!script::toBoolean(env, script::callMethod(env, self, ids::get__interopAvailable)))
        env.toplevel()->throwErrorOfClass(BuiltinClassId::IllegalOperationError, coreplayer::kFeatureNotAvailable);
}

// The callback table; TypeError 1009 when there is none.
OxmObject* callbackTable(script::Env env, OXM1MovieObject* self)
{
    const Atom table = OXM1MovieSlots::get__callbackTable(self);
    if (isNullOrUndefinedAtom(table) || !isObjectAtom(table))
        env.toplevel()->throwTypeError(kNullReference);
    return atomPointer<OxmObject>(table);
}

// The table's key for a name (interned, as the table's keys are): a null
// name is the key "null", as script code indexing the table would make it.
Atom nameKey(script::Env env, String* functionName)
{
    return CoreStrings::of(env.core()).internString(script::toString(env, script::toAtom(env, functionName)))->toAtom();
}

} // namespace

void OXM1MovieBodies::instanceInit(script::Env env, OXM1MovieObject* self)
{
    OXM1MovieSlots::set__callbackTable(self, script::newObject(env));
    eb::constructBase(env, self, {});
    const Atom callTV3 = script::coerce(env, script::getProperty(env, self->atom(), ids::names::_callTV3), BuiltinClassId::Function);
    script::callMethod(env, self, ids::_setCallTV3, {callTV3});
}

Atom OXM1MovieBodies::call(script::Env env, OXM1MovieObject* self, String* functionName, ArrayObject* rest)
{
    requireInterop(env, self);
    const Atom bytes = script::construct(env, env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray)->atom());
    script::setProperty(env, bytes, called::objectEncoding, script::toAtom(env, kLegacyObjectEncoding));
    script::callProperty(env, bytes, called::writeObject, {rest->atom()});
    script::callMethod(env, self, ids::_callTV2, {script::toAtom(env, functionName), bytes});
    if (script::toUint32(env, script::getProperty(env, bytes, called::length)) == 0)
        return kNullObjectAtom;
    return script::callProperty(env, bytes, called::readObject);
}

void OXM1MovieBodies::addCallback(script::Env env, OXM1MovieObject* self, String* functionName, OxmObject* closure)
{
    requireInterop(env, self);
    callbackTable(env, self)->setAtomProperty(nameKey(env, functionName), closure ? closure->atom() : kNullObjectAtom);
}

void OXM1MovieBodies::_callTV3(script::Env env, OXM1MovieObject* self, String* functionName, OxmObject* data)
{
    const Atom entry = callbackTable(env, self)->getAtomProperty(nameKey(env, functionName));
    const Atom function = script::coerce(env, entry, BuiltinClassId::Function);
    if (isNullOrUndefinedAtom(function))
        env.toplevel()->throwArgumentError(kCallbackNotRegistered, script::toString(env, script::toAtom(env, functionName)));
    if (!data)
        env.toplevel()->throwTypeError(kNullReference);
    const Atom arguments = script::coerce(env, script::callProperty(env, data->atom(), called::readObject), BuiltinClassId::Array);
    const Atom result = script::callProperty(env, function, called::apply, {kNullObjectAtom, arguments});
    script::setProperty(env, data->atom(), called::length, script::toAtom(env, uint32_t(0)));
    script::setProperty(env, data->atom(), called::position, script::toAtom(env, uint32_t(0)));
    script::callProperty(env, data->atom(), called::writeObject, {result});
}

} // namespace qorex::scriptblocks::player
