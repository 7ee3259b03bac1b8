// The compiled bodies of JSON: the class object's script methods.

#include "scriptblocks/builtin/classes/JSON.h"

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

} // namespace qorex::scriptblocks::builtin
