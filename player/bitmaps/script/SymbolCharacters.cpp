/*
 * Looks the character up by the object's traits in its player core; without a core, or with
 * another kind than the one asked for, it answers null.
 */
#include "player/bitmaps/script/SymbolCharacters.h"

#include "player/display/character/SCharacter.h"
#include "player/vm/oxmcore/CharacterClassLookups.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/objects/OxmObject.h"

namespace coreplayer {

SCharacter* boundCharacter(qorex::OxmObject& object, int32_t kind)
{
    auto* core = static_cast<PlayerOxmCore*>(object.core());
    SCharacter* c = core ? characterForClass(core, object.traits()) : nullptr;
    return c && (kind < 0 || c->kind == kind) ? c : nullptr;
}

} // namespace coreplayer
