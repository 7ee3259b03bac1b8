#include "vm/core/methodinfo/MethodInfo.h"

#include "gc/collector/GC.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/tvx/TvxFormat.h"

namespace qorex {

using KKgc::GC;

MethodInfo* MethodInfo::create(GC* gc, int32_t methodId, PoolObject* pool, const uint8_t* infoPosition,
                               uint8_t blockFlags, const NativeMethodEntry* native, void (*compiled)())
{
    void* memory = gc->alloc(sizeof(MethodInfo), GC::kZero | GC::kFinalize | GC::kContainsPointers | GC::kExactlyTraced);
    MethodInfo* m = new (memory) MethodInfo();
    m->m_methodId = methodId;
    GC::writeBarrier(gc, m, &m->m_pool, pool);
    m->m_infoPosition = infoPosition;
    m->m_flags = blockFlags;
    if (native) {
        m->m_flags |= kNative | kNeedsDxns;
        m->m_implementation = reinterpret_cast<uintptr_t>(native->implementation);
        m->m_secondWord = native->extra;
    } else if (compiled) {
        m->m_flags |= NATIVE_METHOD;   // entered like a native method
        m->m_flagsByte |= kCompiled;
        m->m_implementation = reinterpret_cast<uintptr_t>(compiled);
    } else {
        m->m_flags |= kBodyExpected;
    }
    return m;
}

bool MethodInfo::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_declarer);
    gc->markPointer(m_activation);
    gc->markPointer(m_pool);
    return false;
}

void MethodInfo::setActivationTraits(Traits* traits)
{
    GC::writeBarrierFindContainer(&m_activation, traits);
}

bool MethodInfo::bindToType(Traits* traits)
{
    m_flagsByte |= kAskedToBind;
    if (m_declarer)
        return false;
    GC::writeBarrierFindContainer(&m_declarer, traits);
    m_flags |= kBound;
    return true;
}

void MethodInfo::setBodyPosition(const uint8_t* position)
{
    m_bodyPosition = position;
    m_flags &= ~kBodyExpected;
}

void MethodInfo::setOsrThreshold(uint32_t threshold)
{
    m_secondWord = threshold;
    if (threshold)
        m_flagsByte |= kHasOsrThreshold;
}

} // namespace qorex
