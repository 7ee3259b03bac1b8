/*
 * Stores owned programs in a chained hash table keyed by kind, variant, owner and an optional
 * feature list. Inserting puts an entry at the head of its bucket's chain, after growing the table
 * when it is full enough; a lookup walks one chain. Pointers from find stay good through growth,
 * which moves entries without recreating programs, and end with reset, clear or destruction.
 */
#include "render/gpu/renderer/GpuProgramCache.h"

#include "base/vmpi/VMPIAlloc.h"

namespace render {

namespace {

constexpr size_t kMaxBuckets = 1073741823;

} // namespace

GpuProgramCache::GpuProgramCache(size_t buckets) { reset(buckets); }

GpuProgramCache::~GpuProgramCache() { free(); }

void GpuProgramCache::reset(size_t buckets)
{
    if (buckets > kMaxBuckets)
        VMPI_signalObjectTooLarge();
    free();
    m_buckets.resize(buckets);
}

uint32_t GpuProgramCache::hash(const GpuProgramKey& key)
{
    uint32_t h = key.kind ^ key.variant ^ key.owner;
    if (key.features) {
        const std::vector<uint32_t>& words = *key.features;
        for (size_t i = 0; i < words.size(); ++i) {
            const uint32_t shift = static_cast<uint32_t>(i % 16);
            h ^= (words[i] >> shift) ^ (words[i] << shift);
        }
    }
    // Folds the upper bytes into the low one: 0x12000000 becomes 0x12121212.
    return h ^ (h >> 16) ^ (h >> 24) ^ (h >> 8);
}

bool GpuProgramCache::matches(const Entry& entry, const GpuProgramKey& key)
{
    if (entry.kind != key.kind || entry.variant != key.variant || entry.owner != key.owner)
        return false;
    // An entry stored with an empty list counts as having no features, the same as one stored with
    // null.
    if (!entry.hasFeatures)
        return true;
    return key.features && *key.features == entry.features;
}

GpuProgram* GpuProgramCache::find(const GpuProgramKey& key) const
{
    // Leaves before bucketOf has to pick from an empty table.
    if (m_count == 0 || m_buckets.empty())
        return nullptr;
    ++m_hashes;
    for (const Entry* e = m_buckets[bucketOf(hash(key))].get(); e; e = e->next.get())
        if (matches(*e, key))
            return e->program.get();
    return nullptr;
}

bool GpuProgramCache::insert(std::unique_ptr<GpuProgram> program, const GpuProgramKey& key, int loadShift)
{
    // With 32 buckets and a loadShift of 1 the table grows at 16 entries. Zero buckets always
    // grow, so a chain exists below. An equal key already stored is not looked for.
    if (m_count >= (m_buckets.size() >> loadShift))
        grow();
    ++m_hashes;
    auto entry = std::make_unique<Entry>();
    entry->program = std::move(program);
    entry->kind = key.kind;
    entry->variant = key.variant;
    entry->owner = key.owner;
    entry->hasFeatures = key.features && !key.features->empty();
    if (key.features)
        entry->features = *key.features;
    std::unique_ptr<Entry>& head = m_buckets[bucketOf(hash(key))];
    entry->next = std::move(head);
    head = std::move(entry);
    ++m_count;
    return true;
}

void GpuProgramCache::grow()
{
    const size_t buckets = m_buckets.empty() ? 32 : m_buckets.size() * 2;
    if (buckets > kMaxBuckets)
        VMPI_signalObjectTooLarge();
    std::vector<std::unique_ptr<Entry>> old = std::move(m_buckets);
    m_buckets.clear();
    m_buckets.resize(buckets);
    for (std::unique_ptr<Entry>& chain : old) {
        while (chain) {
            std::unique_ptr<Entry> entry = std::move(chain);
            chain = std::move(entry->next);
            // A null list hashes like the empty one it may stand for, so the entry lands in the
            // bucket find will search.
            GpuProgramKey key {entry->kind, entry->variant, entry->owner, entry->hasFeatures ? &entry->features : nullptr};
            std::unique_ptr<Entry>& head = m_buckets[bucketOf(hash(key))];
            entry->next = std::move(head);
            head = std::move(entry);
        }
    }
}

void GpuProgramCache::clear() { reset(kInitialBuckets); }

void GpuProgramCache::free()
{
    // Chains are unlinked one entry at a time, so a long chain does not
    // recurse through the destructors.
    for (std::unique_ptr<Entry>& chain : m_buckets)
        while (chain)
            chain = std::move(chain->next);
    // No buckets remain: find then returns null and the next insert grows to 32.
    m_buckets.clear();
    m_count = 0;
}

} // namespace render
