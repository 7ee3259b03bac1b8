/*
 * Allocates the three lookup caches and resizes or empties them together. Their pointers sit in
 * one root-memory block that the constructor allocates and the destructor frees, and the accessors
 * read through it, so no cache may be used once that block is gone.
 */
#include "vm/core/coreservices/CoreCaches.h"

#include "gc/collector/GC.h"
#include "vm/core/boundedcache/BoundedCache.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/oxmcore/VerboseFlags.h"
#include "vm/core/printer/ValuePrinter.h"

#include <new>

namespace qorex {

// The initializers run in member order, and m_gc must be set before m_roots allocates from it.
// Roots() zeroes the three pointers, so the block holds nulls until each create returns.
CoreCaches::CoreCaches(OxmCore& core)
    : m_core(core)
    , m_gc(core.gc())
    , m_roots(new (m_gc->allocRootMemory(sizeof(Roots))) Roots())
{
    m_roots->bindings = BoundedCache::create(m_gc, 32);
    m_roots->metadata = BoundedCache::create(m_gc, 1);
    m_roots->signatures = BoundedCache::create(m_gc, 32);
}

CoreCaches::~CoreCaches()
{
    // Must come before the free, because clearing reaches the caches through m_roots.
    clearCaches();
    m_gc->freeRootMemory(m_roots);
}

void CoreCaches::setCacheSize(const CacheSizes& sizes)
{
    if (m_core.isVerbose(VerboseFlag::kTraits)) {
        m_core.console().writeCString("setCacheSize: bindings ").writeUint(sizes.bindings);
        m_core.console().writeCString(" metadata ").writeUint(sizes.metadata).writeChar('\n');
    }
    bindingsCache()->setCapacity(sizes.bindings);
    metadataCache()->setCapacity(sizes.metadata);
    signatureCache()->setCapacity(sizes.signatures);
}

void CoreCaches::clearCaches()
{
    bindingsCache()->clear();
    metadataCache()->clear();
    signatureCache()->clear();
}

} // namespace qorex
