#include "net/script/requests/CommandHandler.h"

#include "vm/core/objects/OxmObject.h"
#include "vm/core/methodenv/ArgumentBlock.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

namespace coreplayer {

using namespace qorex;

Atom invokeCommand(CommandHandler* handler, Toplevel* top, uint32_t command, OxmObject* args)
{
    if (!handler)
        return kUndefinedAtom;
    const uint32_t count = args ? args->getLengthProperty() : 0;
    ArgumentBlock block(top->core()->gc(), int32_t(count));
    Atom* values = block.argv() + 1;   // past the receiver's place
    for (uint32_t i = 0; i < count; ++i)
        values[i] = args->getUintProperty(i);
    return handler->runCommand(top, command, values, count);
}

} // namespace coreplayer
