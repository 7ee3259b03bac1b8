/*
 * Creates and traces the environment of one pool: its method slots, stored at the end of the
 * object itself, and the side tables reached from it. The global cache is made in create, while
 * the class cache and the dispatch ids are allocated by their first store. Stores of collected
 * pointers into the object go through the write barrier with the environment as container.
 */
#include "vm/core/bytecodeenv/BytecodeEnv.h"

#include "gc/collector/GC.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolArray.h"
#include "vm/core/pool/PoolObject.h"

#include <algorithm>

namespace qorex {

using KKgc::GC;

BytecodeEnv::BytecodeEnv(PoolObject* pool, uint32_t methodCount)
    : m_pool(pool)
    , m_core(pool->core())
    , m_methodCount(methodCount)
{
}

BytecodeEnv* BytecodeEnv::create(PoolObject* pool, CodeContext* codeContext, DomainEnv* domainEnv)
{
    GC* gc = pool->gc();
    uint32_t methods = pool->methodCount();
    // sizeof already includes one slot, so 10 methods add 9 pointers; the max keeps the
    // subtraction from wrapping when the pool has no methods.
    size_t size = sizeof(BytecodeEnv) + (std::max<uint32_t>(methods, 1) - 1) * sizeof(MethodEnv*);
    void* memory = gc->alloc(size, GC::kZero | GC::kFinalize | GC::kContainsPointers | GC::kExactlyTraced);
    BytecodeEnv* env = new (memory) BytecodeEnv(pool, methods);
    GC::writeBarrier(gc, env, &env->m_codeContext, codeContext);
    GC::writeBarrier(gc, env, &env->m_domainEnv, domainEnv);
    GC::writeBarrier(gc, env, &env->m_globalCache, PoolArray::create(gc, pool->multinameCount(), PoolArray::Items::Plain));
    // Counters are allocated here only if a debugger is already attached; they are plain numbers,
    // so the block is not flagged as containing pointers.
    if (env->m_core->isDebuggerAttached()) {
        void* counts = gc->alloc(std::max<uint32_t>(methods, 1) * sizeof(uint64_t), GC::kZero);
        GC::writeBarrier(gc, env, &env->m_invocationCounts, counts);
    }
    pool->decodeAllMultinames();
    return env;
}

bool BytecodeEnv::gcTrace(GC* gc, size_t cursor)
{
    if (cursor == 0) {
        gc->markPointer(m_codeContext);
        gc->markPointer(m_domainEnv);
        gc->markPointer(m_globalCache);
        gc->markPointer(m_classCache);
        gc->markPointer(m_invocationCounts);
        gc->markPointer(m_dispatchIds);
        gc->markPointer(m_pool);
    }
    // With 2 * kSlotsPerTrace + 1 methods, cursors 0 and 1 return true, and cursor 2 marks the
    // last slot and returns false.
    size_t begin = cursor * kSlotsPerTrace;
    size_t end = std::min<size_t>(begin + kSlotsPerTrace, m_methodCount);
    for (size_t i = begin; i < end; ++i)
        gc->markPointer(m_methodEnvs[i]);
    return end < m_methodCount;
}

void* BytecodeEnv::globalDefinition(uint32_t index) const { return m_globalCache->get(index); }

void* const* BytecodeEnv::globalDefinitionSlots() const { return m_globalCache->data(); }

void BytecodeEnv::setGlobalDefinition(uint32_t index, void* global) { m_globalCache->set(index, global); }

// Goes through poolArrayItem because m_classCache stays null until setGlobalClass first runs.
void* BytecodeEnv::globalClass(uint32_t index) const { return poolArrayItem<void>(m_classCache, index); }

void BytecodeEnv::setGlobalClass(uint32_t index, void* cls)
{
    if (!m_classCache) {
        GC* gc = m_pool->gc();
        // Sized like the global cache, so both accept the same indexes.
        GC::writeBarrier(gc, this, &m_classCache, PoolArray::create(gc, m_globalCache->length(), PoolArray::Items::Plain));
    }
    m_classCache->set(index, cls);
}

void BytecodeEnv::setDispatchId(uint32_t methodId, uint32_t dispatchId)
{
    GC* gc = m_pool->gc();
    if (!m_dispatchIds) {
        void* ids = gc->alloc(std::max<uint32_t>(m_methodCount, 1) * sizeof(uint32_t), GC::kZero);
        GC::writeBarrier(gc, this, &m_dispatchIds, ids);
    }
    // Stored plus one, so that a zeroed entry means no id was set: dispatch id 0 is kept as 1.
    m_dispatchIds[methodId] = dispatchId + 1;
}

// methodId must be below the method count, as the slot is not range checked.
void BytecodeEnv::setMethodEnv(uint32_t methodId, MethodEnv* env)
{
    GC::writeBarrier(m_pool->gc(), this, &m_methodEnvs[methodId], env);
}

} // namespace qorex
