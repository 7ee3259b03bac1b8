/*
 * Builds a stack array with the class object in slot 0 and the arguments after it, then runs the
 * class's construct over it.
 */
#include "player/vm/toplevel/PlayerClassInstances.h"

#include "base/FatalStop.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

#include <algorithm>

namespace coreplayer {

using namespace qorex;

OxmObject* constructPlayerClass(PlayerToplevel& top, uint32_t classId, const Atom* args, size_t count)
{
    if (count > kMaxPlayerClassArguments)
        base::fatalStopWithMessage("constructPlayerClass: more arguments than kMaxPlayerClassArguments");
    ClassClosure* cls = top.playerClass(classId);
    // With 2 arguments, argv[1] and argv[2] hold them and construct is told 2: the class slot is
    // not counted.
    Atom argv[kMaxPlayerClassArguments + 1] = { cls->atom() };
    std::copy(args, args + count, argv + 1);
    return atomPointer<OxmObject>(cls->construct(int32_t(count), argv));
}

} // namespace coreplayer
