#pragma once
// The native half of zolvo.net::Responder: the two callbacks of a remote
// call, and the domain environment and security context of the code that
// made it. Remoting hands the responder its answer through invoke; an error
// the callback raises never reaches the remoting code, it becomes an
// uncaught error of the content that made the responder.

#include "gc/barriers/RCPtr.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

namespace coreplayer {
class SecurityContext;
}

namespace qorex {

class DomainEnv;

class ResponderClass final : public ClassClosure {
public:
    explicit ResponderClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    ResponderClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }
};

class ResponderObject final : public OxmObject {
public:
    // Keeps the domain environment and security context of the innermost
    // running code (null when none runs or, for the context, without a player).
    ResponderObject(DispatchTable* vtable, OxmObject* delegate);
    ~ResponderObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    void ctor(OxmObject* result, OxmObject* status);

    OxmObject* result() const { return m_result.get(); }
    OxmObject* status() const { return m_status.get(); }
    DomainEnv* domainEnv() const { return m_domainEnv; }
    coreplayer::SecurityContext* creatorContext() const { return m_creatorContext; }

    // Calls 'function' (the responder's result or status function, as the
    // caller chose; null calls nothing) with the null receiver and 'value',
    // inside the span ".as.respondercall" of the core's telemetry. True when
    // it was called and returned; false for null or when it raised, the error
    // then going to the uncaught report of the responder's toplevel.
    static bool invoke(ResponderObject* responder, OxmObject* function, Atom value);

private:
    KKgc::RCPtr<OxmObject> m_result;
    KKgc::RCPtr<OxmObject> m_status;
    DomainEnv* m_domainEnv = nullptr;
    coreplayer::SecurityContext* m_creatorContext = nullptr;   // the player's table owns it
};

} // namespace qorex
