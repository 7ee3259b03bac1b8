/*
 * Keeps meshes in a hash table that owns its entries, and lets an entry's destruction notify the
 * renderer's list.
 */
#include "player/display/character/CharacterMeshCache.h"

#include "player/display/character/SCharacter.h"

#include <algorithm>

namespace coreplayer {

MeshCacheEntry::~MeshCacheEntry()
{
    // The mesh goes first, so forgetEntry sees a null mesh and can rely only on 'size'.
    mesh.reset();
    if (owner)
        owner->forgetEntry(*this);
}

void MeshCacheEntry::release(MeshCacheEntry& entry)
{
    if (entry.character)
        entry.character->dropMesh(entry.key);
}

bool CharacterMeshCache::insert(std::unique_ptr<MeshCacheEntry> entry)
{
    if (find(entry->key))
        return false;
    m_buckets[bucketOf(entry->key)].push_back(std::move(entry));
    return true;
}

MeshCacheEntry* CharacterMeshCache::find(int32_t key) const
{
    // Keys 1 and 128 share a bucket, hence the comparison.
    for (const auto& e : m_buckets[bucketOf(key)]) {
        if (e->key == key)
            return e.get();
    }
    return nullptr;
}

bool CharacterMeshCache::erase(int32_t key)
{
    auto& bucket = m_buckets[bucketOf(key)];
    auto it = std::find_if(bucket.begin(), bucket.end(), [&](const auto& e) { return e->key == key; });
    if (it == bucket.end())
        return false;
    // Held until return, so the entry's destructor runs after its slot has left the bucket.
    std::unique_ptr<MeshCacheEntry> gone = std::move(*it);
    bucket.erase(it);
    return true;
}

size_t CharacterMeshCache::size() const
{
    size_t n = 0;
    for (const auto& b : m_buckets)
        n += b.size();
    return n;
}

} // namespace coreplayer
