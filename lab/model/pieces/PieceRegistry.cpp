/*
 * Walks main.MassLib by building each key from a counter that runs up to main.MassId, with both
 * slots read again at every step so that a visit may change them.
 */
#include "lab/model/pieces/PieceRegistry.h"

#include "scriptblocks/lab/classes/main.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

namespace lab::pieces {

std::string pieceKey(uint32_t number) { return "M" + std::to_string(number); }

void forEachPiece(qorex::script::Env env, qorex::ClassClosure* main, const std::function<bool(qorex::Atom)>& visit)
{
    using namespace qorex;
    namespace ids = qorex::scriptblocks::lab;
    // The first piece of a run is number 2 (MassId starts at 1 and grows before use).
    for (uint32_t n = 2; n <= ids::mainStaticSlots::get_MassId(main); ++n) {
        OxmObject* registry = ids::mainStaticSlots::get_MassLib(main);
        if (!registry)
            return;
        // A removed piece and a number never registered both come back null or undefined and are
        // skipped: with M3 removed, the walk goes from M2 to M4.
        Atom piece = ::lab::script::getIndexed(env, registry->atom(), ::lab::script::textAtom(env, pieceKey(n)));
        if (isNullOrUndefinedAtom(piece))
            continue;
        if (!visit(piece))
            return;
    }
}

} // namespace lab::pieces
