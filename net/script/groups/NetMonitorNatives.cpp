#include "net/script/groups/NetMonitorNatives.h"

#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

OxmObject* NetMonitorObject::listStreams()
{
    Toplevel* top = toplevel();
    auto* vectors = static_cast<VectorClass*>(top->getBuiltinClass(BuiltinClassId::Vector));
    return vectors->newVector(top->getBuiltinClass(BuiltinClassId::Object), 0);
}

} // namespace qorex
