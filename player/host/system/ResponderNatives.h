#pragma once
// The native half of zolvo.net::Responder: the two callbacks of a remote
// call and the domain environment of the code that made it. Calling them
// belongs to remoting.

#include "gc/barriers/RCPtr.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex {

class DomainEnv;

class ResponderClass final : public ClassClosure {
public:
    explicit ResponderClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    ResponderClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }
};

class ResponderObject final : public OxmObject {
public:
    // Keeps the domain environment of the innermost running code, or null.
    ResponderObject(DispatchTable* vtable, OxmObject* delegate);
    ~ResponderObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    void ctor(OxmObject* result, OxmObject* status);

    OxmObject* result() const { return m_result.get(); }
    OxmObject* status() const { return m_status.get(); }
    DomainEnv* domainEnv() const { return m_domainEnv; }

private:
    KKgc::RCPtr<OxmObject> m_result;
    KKgc::RCPtr<OxmObject> m_status;
    DomainEnv* m_domainEnv = nullptr;
};

} // namespace qorex
