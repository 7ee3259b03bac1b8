/*
 * Creates the runtime side of a domain: its script environments, its toplevel and the memory block
 * its code addresses. That block is either a private default one, owned for the environment's
 * whole life, or the bytes of a subscribed source. setDomainMemory switches sources, and
 * setMemoryRange and useDefaultMemory update base and size together so that they describe the same
 * block.
 */
#include "vm/core/domain/DomainEnv.h"

#include "base/RangeCheck.h"
#include "base/vmpi/VMPIAlloc.h"
#include "gc/collector/GC.h"
#include "gc/containers/WeakRefList.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/heaptable/HeapHashtable.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/telemetry/Telemetry.h"

#include <algorithm>

namespace qorex {

using KKgc::GC;

namespace {

constexpr const char* kMemoryTelemetryLabel = ".mem.bytearray.cinnabar";
constexpr uint32_t kScriptEnvTableWords = 4;

// The double tag does not mean a number here: the atom wraps a MethodInfo or ScriptEnv address.
// Use it only as a key or value of m_scriptEnvs and unwrap it with atomPointer.
Atom identityAtom(const void* p) { return reinterpret_cast<uintptr_t>(p) | AtomTag::kDouble; }

} // namespace

DomainEnv::DomainEnv(OxmCore* core, Domain* domain, DomainEnv* base, uint8_t* defaultMemory)
    : m_core(core)
    , m_domain(domain)
    , m_defaultMemory(defaultMemory)
    , m_memoryBase(defaultMemory)
    , m_memorySize(kDefaultDomainMemorySize)
    , m_count(base ? base->m_count + 1 : 1)
{
}

DomainEnv* DomainEnv::create(OxmCore* core, Domain* domain, DomainEnv* base)
{
    GC* gc = core->gc();
    int32_t count = base ? base->m_count + 1 : 1;
    auto* defaultMemory = static_cast<uint8_t*>(VMPI_alloc(kDefaultDomainMemorySize, base::kAllocZero));
    size_t size = sizeof(DomainEnv) + size_t(count - 1) * sizeof(DomainEnv*);
    void* memory = gc->alloc(size, GC::kZero | GC::kFinalize | GC::kContainsPointers | GC::kExactlyTraced);
    DomainEnv* env = new (memory) DomainEnv(core, nullptr, base, defaultMemory);
    GC::writeBarrier(gc, env, &env->m_domain, domain);
    GC::writeBarrier(gc, env, &env->m_scriptEnvs, HeapHashtable::create(gc, kScriptEnvTableWords));
    GC::writeBarrier(gc, env, &env->m_chain[0], env);
    for (int32_t i = 1; i < count; ++i)
        GC::writeBarrier(gc, env, &env->m_chain[i], base->m_chain[i - 1]);
    KKgc::WeakRefList<DomainEnv>& envs = core->domainEnvs();
    // The core's list is weak; dropping dead entries before each add keeps it from growing with
    // every environment ever made.
    envs.removeCollected();
    envs.add(env);
    return env;
}

// Frees the default block only. m_memoryBase may point into a source's bytes, which this object
// does not own.
DomainEnv::~DomainEnv()
{
    VMPI_free(m_defaultMemory);
    m_defaultMemory = m_memoryBase = nullptr;
    m_memoryObject = nullptr;
}

bool DomainEnv::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_scriptEnvs);
    gc->markPointer(m_domain);
    gc->markPointer(m_toplevel);
    gc->markPointer(m_memoryObject);
    for (int32_t i = 1; i < m_count; ++i)
        gc->markPointer(m_chain[i]);
    return false;
}

// The nearest environment in the chain that has a toplevel answers, so one set on a base also
// serves those derived from it.
Toplevel* DomainEnv::toplevel() const
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (Toplevel* t = m_chain[i]->m_toplevel)
            return t;
    }
    return nullptr;
}

void DomainEnv::setToplevel(Toplevel* toplevel)
{
    GC::writeBarrier(m_core->gc(), this, &m_toplevel, toplevel);
}

ScriptEnv* DomainEnv::scriptEnv(MethodInfo* initializer) const
{
    Atom found = m_scriptEnvs->get(identityAtom(initializer));
    return found == kUndefinedAtom ? nullptr : atomPointer<ScriptEnv>(found);
}

void DomainEnv::addScriptEnv(MethodInfo* initializer, ScriptEnv* env)
{
    m_scriptEnvs->add(identityAtom(initializer), identityAtom(env));
}

bool DomainEnv::setDomainMemory(DomainMemorySource* source)
{
    DomainMemorySource* previous = m_memoryObject;
    if (source) {
        // Subscribing comes first: a refusal returns with the old source still mapped and
        // subscribed. On success the source reports its current bytes during this call.
        if (!source->addMemorySubscriber(this))
            return false;
    } else {
        useDefaultMemory();
    }
    // Setting the same source again must not unsubscribe it, or later moves of its bytes would go
    // unnoticed.
    if (previous && previous != source)
        previous->removeMemorySubscriber(this);
    GC::writeBarrier(m_core->gc(), this, &m_memoryObject, source);
    return true;
}

void DomainEnv::useDefaultMemory()
{
    m_memoryBase = m_defaultMemory;
    m_memorySize = kDefaultDomainMemorySize;
}

void DomainEnv::setMemoryRange(uint8_t* base, uint32_t size)
{
    // A block below the minimum is not mapped, so m_memorySize never drops under
    // kDefaultDomainMemorySize; larger ones are capped at the maximum.
    if (size < kDefaultDomainMemorySize) {
        useDefaultMemory();
    } else {
        m_memoryBase = base;
        m_memorySize = std::min(size, kMaxDomainMemorySize);
    }
    Telemetry* telemetry = m_core->telemetry();
    if (telemetry && telemetry->isActive())
        telemetry->writeValue(kMemoryTelemetryLabel, int64_t(size / 1024));
}

// The answer holds only until the mapped range next changes.
bool DomainEnv::memoryRangeFits(uint32_t address, uint32_t width) const
{
    return base::rangeFits(address, width, m_memorySize);
}

} // namespace qorex
