/*
 * Keeps two mutex-guarded lists: a process-wide one of descriptor pointers, looked up by
 * identifier bytes, and a per-object one that pairs pools with their cores. Each operation holds
 * its list's lock for the whole scan or change, but a returned pointer is used after the lock is
 * released. Whoever registers an entry must therefore keep it alive until it is removed and no
 * caller still uses it.
 */
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include "vm/core/compiledblocks/CompiledBlockDescriptor.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace qorex {

namespace {

struct Registry {
    std::mutex lock;
    std::vector<const CompiledBlockDescriptor*> descriptors;
};

Registry& registry()
{
    // Built on the first call, and C++ makes that thread-safe, so a static initializer elsewhere
    // may already register a descriptor.
    static Registry instance;   // plain pointers only: no VM object is cached here
    return instance;
}

} // namespace

void CompiledBlockRegistry::add(const CompiledBlockDescriptor* descriptor)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.descriptors.push_back(descriptor);
}

void CompiledBlockRegistry::remove(const CompiledBlockDescriptor* descriptor)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // Erases one occurrence only: a descriptor added twice stays findable until it is removed
    // twice.
    auto it = std::find(r.descriptors.begin(), r.descriptors.end(), descriptor);
    if (it != r.descriptors.end())
        r.descriptors.erase(it);
}

const CompiledBlockDescriptor* CompiledBlockRegistry::find(const uint8_t* identifier)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (const CompiledBlockDescriptor* d : r.descriptors) {
        if (std::memcmp(d->identifier, identifier, kCompiledBlockIdLength) == 0)
            return d;
    }
    return nullptr;
}

void CompiledBlockPools::add(PoolObject* pool, OxmCore* core)
{
    std::lock_guard guard(m_lock);
    m_entries.push_back({pool, core});
}

void CompiledBlockPools::remove(const PoolObject* pool)
{
    std::lock_guard guard(m_lock);
    // Unlike the descriptor registry, this drops every entry of the pool, whichever core it was
    // added with.
    std::erase_if(m_entries, [pool](const Entry& e) { return e.pool == pool; });
}

bool CompiledBlockPools::contains(const PoolObject* pool) const
{
    std::lock_guard guard(m_lock);
    return std::any_of(m_entries.begin(), m_entries.end(), [pool](const Entry& e) { return e.pool == pool; });
}

PoolObject* CompiledBlockPools::findForCore(const OxmCore* core) const
{
    std::lock_guard guard(m_lock);
    // No early exit, so the latest added pool of the core wins: with entries (A, core) and (B,
    // core) the answer is B.
    PoolObject* found = nullptr;
    for (const Entry& e : m_entries)
        if (e.core == core)
            found = e.pool;
    return found;
}

size_t CompiledBlockPools::count() const
{
    std::lock_guard guard(m_lock);
    return m_entries.size();
}

} // namespace qorex
