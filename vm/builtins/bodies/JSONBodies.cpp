// The compiled bodies of JSON: the class object's script methods.

#include "scriptblocks/builtin/classes/JSON.h"
#include "scriptblocks/builtin/classes/Walker.h"

#include "vm/builtins/json/JSONReviver.h"
#include "vm/core/functions/FunctionObject.h"

namespace qorex::scriptblocks::builtin {

static_assert(classes::JSON::static_slot_as3ns == JSONClass::kAs3nsSlot + 1, "JSONClass reads as3ns from its class slot");

// Never runs: JSON cannot be constructed.
void JSONBodies::instanceInit(script::Env, OxmObject*) { }

// 'reviver' is null or a function.
Atom JSONBodies::static_parse(script::Env, JSONClass* self, String* text, FunctionObject* reviver)
{
    return self->parse(text, reviver);
}

String* JSONBodies::static_stringify(script::Env, JSONClass* self, Atom value, Atom replacer, Atom space)
{
    return self->stringify(value, replacer, space);
}

ArrayObject* JSONBodies::static_computePropertyList(script::Env, JSONClass* self, ArrayObject* r)
{
    return self->computePropertyList(r);
}

// A script-made walker applies its reviver with the same walk JSON.parse uses.
void WalkerBodies::instanceInit(script::Env, OxmObject* self, FunctionObject* reviver)
{
    WalkerSlots::set_reviver(self, reviver);
}

Atom WalkerBodies::walk(script::Env env, OxmObject* self, Atom holder, String* name)
{
    return JSONReviver(env.toplevel(), WalkerSlots::get_reviver(self)).walk(holder, name);
}

} // namespace qorex::scriptblocks::builtin
