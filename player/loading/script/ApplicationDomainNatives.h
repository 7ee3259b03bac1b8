#pragma once
// The native half of zolvo.system::ApplicationDomain: a wrapper of one VM
// domain environment with the toplevel whose globals serve its lookups and
// the code context that owns it. A wrapper without a toplevel or an owner
// answers every lookup with nothing; loading code binds an owner when
// content is loaded into the domain. Access from the running code is tested
// against the owner (code of one realm reaches its own realm).

#include "gc/barriers/RCPtr.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>

namespace coreplayer {
class PlayerCodeContext;
class PlayerToplevel;
}

namespace qorex {

class ApplicationDomainObject;
class DomainEnv;

class ApplicationDomainClass final : public ClassClosure {
public:
    explicit ApplicationDomainClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    ApplicationDomainClass(DispatchTable* cvtable, CreateInstanceProc createInstance)
        : ClassClosure(cvtable, createInstance)
    { }

    // A new wrapper of the running code's domain, owned by the running code.
    ApplicationDomainObject* get_currentDomain();
    uint32_t get_MIN_DOMAIN_MEMORY_LENGTH();

    // A new wrapper of 'env' with this class's toplevel, owned by 'owner' (may be null: unbound).
    ApplicationDomainObject* wrap(DomainEnv* env, coreplayer::PlayerCodeContext* owner);
};

class ApplicationDomainObject final : public OxmObject {
public:
    static constexpr uint32_t kMinDomainMemory = 1024;

    using OxmObject::OxmObject;
    ~ApplicationDomainObject() override { m_memory.clear(); }
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    // A new domain below the parent's, else below the player library's.
    void ctor(ApplicationDomainObject* parentDomain);
    ApplicationDomainObject* get_parentDomain();
    // SecurityError 2047 when the running code may not access the owner;
    // TypeError 2007 for a null name; ReferenceError 2131 when not found.
    Atom getDefinition(String* name);
    // False for refused access, a null name or a missing definition.
    bool hasDefinition(String* name);
    // "uri::name" (or "name" in the public namespace) for each named
    // definition of the domain's own scripts, in table order; empty for the
    // player library's domain, null for a domain no load has bound.
    OxmObject* getQualifiedDefinitionNames();
    // The array this wrapper set, while the domain still maps it; null otherwise.
    OxmObject* get_domainMemory();
    // Error 1504 for fewer than 1024 bytes; null returns to the domain's own block.
    // (ByteArray arguments come as plain objects; the binding checked the type.)
    void set_domainMemory(OxmObject* memory);

    // ---- What loading code sets ----
    DomainEnv* domainEnv() const { return m_domainEnv; }
    coreplayer::PlayerToplevel* boundToplevel() const { return m_toplevel; }
    // The wrapper is bound: its owner is set (the owner may be code of no movie).
    bool bound() const { return m_bound; }
    coreplayer::PlayerCodeContext* ownerContext() const { return m_owner; }
    void bind(coreplayer::PlayerToplevel* toplevel, coreplayer::PlayerCodeContext* owner);
    void setDomainEnv(DomainEnv* env);

private:
    // False without a toplevel or owner; SecurityError 2047 naming
    // 'operation' when the running code may not access the owner (refuse
    // false: answers false instead).
    bool usable(const char* operation, bool raise);

    DomainEnv* m_domainEnv = nullptr;
    coreplayer::PlayerToplevel* m_toplevel = nullptr;
    coreplayer::PlayerCodeContext* m_owner = nullptr;
    bool m_bound = false;
    // The array this wrapper made the domain's memory.
    KKgc::RCPtr<ByteArrayObject> m_memory;
};

} // namespace qorex
