#pragma once
// The native half of zolvo.net::NetMonitor. A monitor joins its player's
// registry as it is made and keeps the security context of the code that
// made it: the streams made later by code that context may reach are
// announced to it ("netStreamCreate"). listStreams answers a new
// Vector.<NetStream> (a caller that changes it changes nothing here): the
// streams of the player's connections in the connection list's order, the
// streams of each in their connection's order, less the connections made
// by code the caller may not reach (and script-VM streams whose makers it
// may not); a stream older content made stands as null. A player without
// a connection service lists the live script-VM streams its registry
// holds, in the order they were made.

#include "gc/barriers/GCMember.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "vm/core/classes/ClassClosure.h"

namespace coreplayer { class SecurityContext; }

namespace qorex {

class NetMonitorClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

class NetMonitorObject final : public coreplayer::EventDispatcherObject {
public:
    NetMonitorObject(DispatchTable* ivtable, OxmObject* delegate);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    OxmObject* listStreams();

    // The context of the code that made the monitor; null when none ran.
    coreplayer::SecurityContext* securityContext() const { return m_securityContext.get(); }

private:
    KKgc::GCMember<coreplayer::SecurityContext> m_securityContext;
};

} // namespace qorex

namespace coreplayer { using qorex::NetMonitorObject; }
