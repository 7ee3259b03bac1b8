// The hand-written compiled bodies of AccessibilityImplementation: the two
// members a subclass must override, and the selection indexes read by name
// from the receiver.

#include "scriptblocks/player/classes/AccessibilityImplementation.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace {

constinit script::Literal kSelectionAnchorIndex {"selectionAnchorIndex"};
constinit script::Literal kSelectionActiveIndex {"selectionActiveIndex"};

} // namespace

uint32_t AccessibilityImplementationBodies::get_accRole(script::Env env, OxmObject*, uint32_t)
{
    env.toplevel()->throwError(coreplayer::kAccRoleNotOverridden);
}

uint32_t AccessibilityImplementationBodies::get_accState(script::Env env, OxmObject*, uint32_t)
{
    env.toplevel()->throwError(coreplayer::kAccStateNotOverridden);
}

Atom AccessibilityImplementationBodies::get_selectionAnchorIndex(script::Env env, OxmObject* self)
{
    return script::getProperty(env, self->atom(), kSelectionAnchorIndex);
}

Atom AccessibilityImplementationBodies::get_selectionActiveIndex(script::Env env, OxmObject* self)
{
    return script::getProperty(env, self->atom(), kSelectionActiveIndex);
}

} // namespace qorex::scriptblocks::player
