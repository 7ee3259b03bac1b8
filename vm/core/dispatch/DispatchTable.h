#pragma once
// The per-type table every script object points at: its Toplevel, its
// type, the instance creation procedure and, once resolved, one method
// environment per dispatch id. A class object's table (class table) names
// the table of its instances (instance table).
//
// This holds the table's data; resolving it (method environments made from
// a scope chain) belongs to the environments that fill 'methods'. The
// method array is traced kTraceSlice entries per call.

#include "gc/collector/GCObject.h"

#include <cstddef>
#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class ClassClosure;
class MethodEnv;
class OxmObject;
class Toplevel;
class Traits;

// Makes a new, not yet initialized instance of the class's instance type.
using CreateInstanceProc = OxmObject* (*)(ClassClosure* cls);

class DispatchTable final : public KKgc::GCTraceableObject {
public:
    static constexpr uint32_t kTraceSlice = 500;
    static constexpr uint32_t kImtSize = 7;

    // One entry per dispatch id of the type's bindings. The creation
    // procedure is the base table's, else ClassClosure::corruptCreateInstance.
    static DispatchTable* create(KKgc::GC* gc, Traits* traits, DispatchTable* base, Toplevel* toplevel);
    // Tables of an explicit size (tests, tables without bindings).
    static DispatchTable* create(KKgc::GC* gc, Traits* traits, DispatchTable* base, Toplevel* toplevel,
                                 uint32_t methodCount);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    Toplevel* toplevel() const { return m_toplevel; }
    Traits* traits() const { return m_traits; }
    DispatchTable* base() const { return m_base; }
    DispatchTable* ivtable() const { return m_ivtable; }
    void setIvtable(DispatchTable* ivtable);
    MethodEnv* init() const { return m_init; }
    void setInit(MethodEnv* env);
    CreateInstanceProc createInstance() const { return m_createInstance; }
    void setCreateInstance(CreateInstanceProc proc) { m_createInstance = proc; }
    bool isLinked() const { return m_linked; }
    void setLinked() { m_linked = true; }

    // Interface method table: slot i holds a MethodEnv, or an IMT stub
    // tagged with kImtStubTag (vm/exec/execmgr), or 0 before the table is ready.
    static constexpr uintptr_t kImtStubTag = 1;
    uintptr_t imtSlot(uint32_t i) const { return m_imt[i]; }
    void setImtSlot(uint32_t i, uintptr_t word);

    uint32_t methodCount() const { return m_methodCount; }
    // 'dispatchId' < methodCount(); null until resolved.
    MethodEnv* methodEnv(uint32_t dispatchId) const { return m_methods[dispatchId]; }
    void setMethodEnv(uint32_t dispatchId, MethodEnv* env);

private:
    DispatchTable(DispatchTable* base, uint32_t methodCount);

    Toplevel* m_toplevel = nullptr;
    MethodEnv* m_init = nullptr;
    DispatchTable* m_base = nullptr;
    DispatchTable* m_ivtable = nullptr;
    Traits* m_traits = nullptr;
    CreateInstanceProc m_createInstance;
    bool m_linked = false;
    uintptr_t m_imt[kImtSize] = {};
    uint32_t m_methodCount;
    MethodEnv* m_methods[1];
};

} // namespace qorex
