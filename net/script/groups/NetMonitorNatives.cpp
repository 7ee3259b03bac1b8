#include "net/script/groups/NetMonitorNatives.h"

#include "net/script/groups/NetMonitorRegistry.h"

#include "gc/containers/GCList.h"
#include "gc/roots/ObjectHold.h"
#include "player/core/player/CorePlayer.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/NetStreamIds.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "player/core/security/SecurityContext.h"
#include "player/vm/caller/CallerContext.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/toplevel/Toplevel.h"

#include <algorithm>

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
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::SecurityContext* caller = coreplayer::callerSecurityContext(playerToplevel());
    auto* vectors = static_cast<VectorClass*>(top->getBuiltinClass(BuiltinClassId::Vector));
    OxmObject* out = vectors->newVector(top->playerClass(scriptblocks::player::classes::NetStream::id), 0);
    coreplayer::CorePlayer* player = coreplayer::corePlayerOf(core());
    coreplayer::NetMonitorRegistry* registry = player ? coreplayer::NetMonitorRegistry::existing(*player) : nullptr;
    if (!out || !registry || !caller)
        return out;
    // The list, known only to this frame, is a root from here on: what
    // follows allocates, and so may collect.
    const KKgc::ObjectHold<OxmObject> holdOut(out);
    // The live streams are held strongly too (the checks and the pushes may
    // allocate). The list is made before they are read: its allocation may
    // collect too, and collections only take streams away, so they fit.
    KKgc::GCList<OxmObject> held(player->gc(), uint32_t(registry->liveStreams().size()));
    const std::vector<OxmObject*> live = registry->liveStreams();
    for (OxmObject* stream : live)
        held.add(stream);
    auto reachable = [&](OxmObject* stream) {
        auto* monitored = dynamic_cast<coreplayer::MonitoredStream*>(stream);
        coreplayer::SecurityContext* creator = monitored ? monitored->creatorContext() : nullptr;
        return creator && caller->allowsAccess(creator, false);
    };
    // What goes in, in order; null for a stream of older content.
    std::vector<OxmObject*> entries;
    std::vector<coreplayer::MonitoredConnection> connections;
    if (coreplayer::monitoredConnections(*playerCore(), connections)) {
        for (const coreplayer::MonitoredConnection& connection : connections) {
            if (!connection.context || !caller->allowsAccess(connection.context, false))
                continue;
            for (OxmObject* stream : connection.streams) {
                // A core's object is listed only while the collector still
                // has it.
                if (!stream || (std::find(live.begin(), live.end(), stream) != live.end() && reachable(stream)))
                    entries.push_back(stream);
            }
        }
    } else {
        // No connection service: the script-VM streams the registry holds.
        for (OxmObject* stream : live)
            if (reachable(stream))
                entries.push_back(stream);
    }
    const Multiname push(core()->namespaces().publicNamespaceSet(), core()->strings().internStringLatin1("push"));
    for (OxmObject* stream : entries) {
        Atom argv[2] = {out->atom(), stream ? stream->atom() : kNullObjectAtom};
        out->callProperty(push, 1, argv);
    }
    return out;
}

} // namespace qorex
