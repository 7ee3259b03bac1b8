// DebugTrace's constructor: after Sprite's, trace("x") through the
// package function the scripts call.

#include "scriptblocks/docclass/DocclassScriptBodies.h"
#include "scriptblocks/docclass/classes/DebugTrace.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/library/packages/PackageFunctions.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::docclass {

// Runs the base constructor first, then puts the string "x", given with its length of 1, into a
// one-element script array, because the native trace is called with its variable arguments
// gathered in an ArrayObject, which atomPointer unwraps from the atom that newArray returns.
void DebugTraceBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    String* text = env.core()->strings().newStringUTF8("x", 1);
    const Atom rest = script::newArray(env, { text->toAtom() });
    coreplayer::ZolvoUtilScript::trace(self, atomPointer<ArrayObject>(rest));
}

} // namespace qorex::scriptblocks::docclass
