#pragma once
// The run-time environment of one pool in one code context: a cache of
// global definitions with one slot per multiname index of the pool, and one
// method-environment slot per method id, inline at the end of the object.
// Making one decodes all of the pool's multinames. Compiled bodies that look
// up classes by name keep what they found in a second cache of the same
// shape, made on its first use.

#include "gc/collector/GCObject.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class CodeContext;
class DomainEnv;
class MethodEnv;
class OxmCore;
class PoolArray;
class PoolObject;

class BytecodeEnv final : public KKgc::GCTraceableObject {
public:
    static constexpr uint32_t kSlotsPerTrace = 500;

    // 'codeContext' and its domain environment are collected objects of the
    // embedding, or null.
    static BytecodeEnv* create(PoolObject* pool, CodeContext* codeContext, DomainEnv* domainEnv);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    PoolObject* pool() const { return m_pool; }
    OxmCore* core() const { return m_core; }
    CodeContext* codeContext() const { return m_codeContext; }
    DomainEnv* domainEnv() const { return m_domainEnv; }
    uint32_t methodCount() const { return m_methodCount; }

    // Global definition of multiname 'index' (< the pool's multiname count), null until cached.
    void* globalDefinition(uint32_t index) const;
    void setGlobalDefinition(uint32_t index, void* global);
    // The slot of multiname 0; compiled code holds slot addresses (slot - this is the index).
    void* const* globalDefinitionSlots() const;
    // The class a global class definition of multiname 'index' holds, null
    // until recorded. A class definition is a constant of its script, so a
    // recorded class never goes stale; the cache is traced with this object.
    void* globalClass(uint32_t index) const;
    void setGlobalClass(uint32_t index, void* cls);
    // Method environment of 'methodId' (< methodCount()), null until recorded.
    MethodEnv* methodEnv(uint32_t methodId) const { return m_methodEnvs[methodId]; }
    void setMethodEnv(uint32_t methodId, MethodEnv* env);
    // The dispatch id of 'methodId' (< methodCount()) in its declaring
    // type's tables, as compiled bodies' virtual calls recorded it; -1 until then.
    int64_t dispatchId(uint32_t methodId) const { return m_dispatchIds ? int64_t(m_dispatchIds[methodId]) - 1 : -1; }
    void setDispatchId(uint32_t methodId, uint32_t dispatchId);
    // Invocation counts per method id: null unless a debugger is attached.
    uint64_t* invocationCounts() const { return m_invocationCounts; }

private:
    BytecodeEnv(PoolObject* pool, uint32_t methodCount);

    PoolObject* m_pool;
    DomainEnv* m_domainEnv = nullptr;
    CodeContext* m_codeContext = nullptr;
    uint64_t* m_invocationCounts = nullptr;   // collected, pointer-free
    uint32_t* m_dispatchIds = nullptr;        // collected, pointer-free: id + 1, made on first record
    OxmCore* m_core;
    PoolArray* m_globalCache = nullptr;
    PoolArray* m_classCache = nullptr;       // made on the first setGlobalClass
    uint32_t m_methodCount;
    MethodEnv* m_methodEnvs[1];
};

} // namespace qorex
