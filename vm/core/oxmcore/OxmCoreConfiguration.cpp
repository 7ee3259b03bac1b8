// Verbose words, the configuration and the lookup caches.

#include "vm/core/oxmcore/OxmCore.h"

#include "gc/heap/GCHeap.h"
#include "vm/core/boundedcache/BoundedCache.h"
#include "vm/core/oxmcore/VerboseFlags.h"
#include "vm/core/printer/ValuePrinter.h"

namespace qorex {

uint32_t OxmCore::parseVerboseFlags(std::string_view text, std::string* unmatched)
{
    VerboseWords words = parseVerboseWords(text);
    if (words.memStats)
        KKgc::GCHeap::instance()->config().memStats = true;
    if (unmatched)
        *unmatched = words.unmatched;
    m_verboseFlags = words.flags;
    return words.flags;
}

void OxmCore::makeCaches()
{
    m_roots->bindingsCache = BoundedCache::create(m_gc, 32);
    m_roots->metadataCache = BoundedCache::create(m_gc, 1);
    m_roots->signatureCache = BoundedCache::create(m_gc, 32);
}

void OxmCore::setCacheSize(const CacheSizes& sizes)
{
    if (m_verboseFlags & VerboseFlag::kTraits) {
        m_console->writeCString("setCacheSize: bindings ").writeUint(sizes.bindings);
        m_console->writeCString(" metadata ").writeUint(sizes.metadata).writeChar('\n');
    }
    bindingsCache()->setCapacity(sizes.bindings);
    metadataCache()->setCapacity(sizes.metadata);
    signatureCache()->setCapacity(sizes.signatures);
}

void OxmCore::clearCaches()
{
    bindingsCache()->clear();
    metadataCache()->clear();
    signatureCache()->clear();
}

} // namespace qorex
