/*
 * Looks up each registry entry by a key built from its id and hands the live ones to the caller's
 * function; with MassId at 3, the keys tried are "M2" and "M3".
 */
#include "lab/shell/main/PieceWalk.h"

#include "scriptblocks/lab/classes/main.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <string>

namespace lab {

namespace ids = qorex::scriptblocks::lab;

namespace {
constinit qorex::script::Literal kLife {"Life"};
// Also the loop's second bound: if MassId were the largest uint32_t, ++id would wrap to 0, fall
// below this and end the walk.
constexpr uint32_t kFirstId = 2;
}

void forEachLivePiece(qorex::script::Env env, const std::function<void(qorex::Atom piece)>& visit)
{
    qorex::ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
    qorex::OxmObject* registry = ids::mainStaticSlots::get_MassLib(main);
    if (!registry)
        return;
    // MassId is read again after each visit: a visit may register pieces.
    for (uint32_t id = kFirstId; id <= ids::mainStaticSlots::get_MassId(main) && id >= kFirstId; ++id) {
        qorex::Atom piece = script::getIndexed(env, registry->atom(), script::textAtom(env, "M" + std::to_string(id)));
        if (!qorex::script::toBoolean(env, piece) || !qorex::script::toBoolean(env, qorex::script::getProperty(env, piece, kLife)))
            continue;
        visit(piece);
    }
}

} // namespace lab
