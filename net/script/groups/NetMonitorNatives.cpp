#include "net/script/groups/NetMonitorNatives.h"

#include "net/script/groups/NetMonitorRegistry.h"
#include "player/core/security/SecurityContext.h"
#include "player/vm/caller/CallerContext.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

NetMonitorObject::NetMonitorObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate)
{
    coreplayer::CorePlayer* player = coreplayer::corePlayerOf(core());
    if (!player)
        return;
    m_securityContext = coreplayer::callerSecurityContext(playerToplevel());
    coreplayer::NetMonitorRegistry::of(*player).add(this);
}

bool NetMonitorObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_securityContext.get());
    return false;
}

OxmObject* NetMonitorObject::listStreams()
{
    Toplevel* top = toplevel();
    auto* vectors = static_cast<VectorClass*>(top->getBuiltinClass(BuiltinClassId::Vector));
    return vectors->newVector(top->getBuiltinClass(BuiltinClassId::Object), 0);
}

} // namespace qorex
