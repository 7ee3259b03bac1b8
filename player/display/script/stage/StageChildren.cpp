// The Stage's child operations that hand out or move a child: the running
// code must reach the child.

#include "player/display/list/SObject.h"
#include "player/display/script/stage/StageObject.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

namespace coreplayer {

using namespace qorex;

namespace {

// Without a context, or with a context that has no movie, the text is empty, so building the error
// message cannot fail on a null pointer.
String* urlOf(OxmCore* core, const PlayerCodeContext* context)
{
    const ScriptMovie* movie = context ? context->movie() : nullptr;
    return CoreStrings::of(core).newStringUTF8(movie ? movie->url().c_str() : "");
}

}

DisplayObject* StageObject::reachableChild(int32_t index, const char* operation)
{
    // Both ends are tested before the walk, so with 3 children the indexes 0 to 2 pass and -1 or 3
    // throws.
    if (index < 0 || index >= get_numChildren())
        top()->throwRangeError(kIndexOutOfBounds);
    SObject* child = node()->firstChild();
    // Siblings are linked, so the cost grows with the index: index 2 takes two steps from the
    // first child.
    for (int32_t i = 0; child && i < index; ++i)
        child = child->nextSibling();
    DisplayObject* object = child ? DisplayObject::ofNode(child) : nullptr;
    if (!object)
        return nullptr;
    PlayerCodeContext* running = top()->currentCodeContext();
    // The child's own origin counts here, not the Stage's owner.
    if (!mayAccess(running, object->origin()))
        top()->throwErrorOfClass(BuiltinClassId::SecurityError, kSandboxViolation, CoreStrings::of(core()).newStringUTF8(operation),
                                 urlOf(core(), running), urlOf(core(), object->origin()));
    return object;
}

DisplayObject* StageObject::removeChildAt(int32_t index)
{
    if (!node())
        return nullptr;
    // A child without a display object gives null and stays in the list.
    return reachableChild(index, "Stage.removeChildAt") ? ContainerObject::removeChildAt(index) : nullptr;
}

void StageObject::swapChildrenAt(int32_t index1, int32_t index2)
{
    if (!node())
        return;
    // Testing index2 first makes a bad index2 a RangeError even when the child at index1 is out of
    // the caller's reach.
    if (index2 < 0 || index2 >= get_numChildren())
        top()->throwRangeError(kIndexOutOfBounds);
    // Both children are checked before either moves, so a failure leaves the order intact.
    if (!reachableChild(index1, "Stage.swapChildrenAt") || !reachableChild(index2, "Stage.swapChildrenAt"))
        return;
    ContainerObject::swapChildrenAt(index1, index2);
}

} // namespace coreplayer
