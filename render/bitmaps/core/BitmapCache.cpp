/*
 * Keeps droppable bitmap items in a doubly linked list ordered by last use, with running byte and
 * item totals. Adding or touching an item stamps it with the frame counter at the head, so until
 * the counter wraps the stamps never rise toward the tail, and an age purge can stop at the first
 * item that is recent enough. Purging an item may take it or others off the list in the middle of
 * a walk; remove therefore corrects the cursor of each walk in progress.
 */
#include "render/bitmaps/core/BitmapCache.h"

#include "base/Saturating.h"
#include "gc/heap/Sampler.h"
#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "render/bitmaps/core/BitmapCacheItem.h"

#include <unistd.h>

namespace render {

uint32_t BitmapCache::machineProcessorCount()
{
    // Asked once, on first use; a failed query (-1) counts as one processor.
    static const uint32_t count = [] {
        long n = sysconf(_SC_NPROCESSORS_ONLN);
        return n > 0 ? uint32_t(n) : 1u;
    }();
    return count;
}

BitmapCache::BitmapCache() : BitmapCache(machineProcessorCount()) { }

BitmapCache::BitmapCache(uint32_t processorCount) : m_processorCount(processorCount ? processorCount : 1) { }

BitmapCache::~BitmapCache()
{
    // Items outlive the cache only in teardown (purged ones too); they forget it.
    for (BitmapCacheItem* item : m_items) {
        item->m_newer = item->m_older = nullptr;
        item->m_cache = nullptr;
    }
    m_lock.leaveAll();
}

// Slot 0 is the grand total, so 0 here means "no slot of its own": callers then skip the category
// count, or the bytes would be counted twice. 18 stays 18, 19 becomes 0.
int32_t BitmapCache::slotOf(int32_t category)
{
    return category >= 1 && category < BitmapMemoryTotals::kSlots ? category : 0;
}

void BitmapCache::add(BitmapCacheItem* item)
{
    // An item already in the list is re-linked and re-counted silently.
    if (item->isLinked()) {
        // Set before detach because remove reports to the sampler unless it is set; it stays set
        // until the end of add, which covers the new linking too.
        m_silent = true;
        item->detach();
    }
    // The newest item heads the list.
    item->m_newer = nullptr;
    item->m_older = m_head;
    if (m_head)
        m_head->m_newer = item;
    m_head = item;
    if (!m_tail)
        m_tail = item;
    item->m_stamp = m_useCounter;
    // Its bytes count in the total and in its category's slot.
    uint32_t size = item->byteSize();
    // The counted size is remembered because byteSize() may differ by the time of removal. The
    // category is not remembered, so it must not change while the item is listed.
    item->m_accountedBytes = size;
    m_bytes[0] += size;
    if (int32_t c = slotOf(item->category())) {
        m_bytes[c] += size;
        m_counts[c] += 1;
    }
    // The sampler sees the item's bytes unless it was only re-linked.
    if (!m_silent)
        KKgc::Sampler::recordAllocation(item, size);
    m_silent = false;
}

void BitmapCache::unlink(BitmapCacheItem* item)
{
    if (item->m_newer)
        item->m_newer->m_older = item->m_older;
    else
        m_head = item->m_older;
    if (item->m_older)
        item->m_older->m_newer = item->m_newer;
    else
        m_tail = item->m_newer;
    item->m_newer = item->m_older = nullptr;
}

void BitmapCache::remove(BitmapCacheItem* item)
{
    if (!item || !item->isLinked())
        return;
    // Must come before unlink, which clears m_newer. Walks can be nested, and more than one may
    // have this item as its next.
    for (PurgeWalk* w = m_walks; w; w = w->outer)
        if (w->next == item)
            w->next = item->m_newer;
    unlink(item);
    // What add counted, so the totals always equal the listed items.
    uint32_t size = item->m_accountedBytes;
    item->m_accountedBytes = 0;
    m_bytes[0] -= size;
    if (int32_t c = slotOf(item->category())) {
        m_bytes[c] -= size;
        m_counts[c] -= 1;
    }
    if (!m_silent)
        KKgc::Sampler::recordDeallocation(item, size);
}

uint32_t BitmapCache::touch(BitmapCacheItem* item)
{
    if (!item)
        return m_useCounter;
    // A null m_newer means the item is already the head or is not listed; both are only stamped.
    // Moving it directly leaves the totals and the sampler untouched.
    if (item->m_newer) {
        unlink(item);
        item->m_older = m_head;
        m_head->m_newer = item;
        m_head = item;
        if (!m_tail)
            m_tail = item;
    }
    item->m_stamp = m_useCounter;
    return m_useCounter;
}

void BitmapCache::tick()
{
    // After the wrap to 0, older stamps look newer than the counter and ages mean nothing, so the
    // purge uses the highest limit instead.
    if (++m_useCounter == 0) {
        purgeOlderThan(kPurgeAll);
        return;
    }
    // With counter 1000 and limit 300, a tail stamped 699 is 301 behind and starts a purge below
    // 700; an item stamped 700 stays. Checking the tail alone is enough, as it is the oldest.
    if (m_tail && m_useCounter - m_tail->m_stamp > m_ageLimit)
        purgeOlderThan(m_useCounter - m_ageLimit);
}

uint32_t BitmapCache::walk(uint32_t limit, uint32_t amount, bool byStamp)
{
    uint32_t freed = 0;
    // The cursor lives on the stack and is chained to any outer walk, so it has to be taken off
    // m_walks before returning.
    PurgeWalk w { nullptr, m_walks };
    m_walks = &w;
    BitmapCacheItem* item = m_tail;
    while (item && (byStamp ? item->m_stamp < limit : freed < amount)) {
        w.next = item->m_newer;
        if (item->canPurge()) {
            // The size is read before purge, which may change it. Whole items are freed, so the
            // result can exceed 'amount': asking for 100 with two 80-byte items frees 160.
            freed += item->byteSize();
            item->purge();
        }
        item = w.next;
    }
    m_walks = w.outer;
    return freed;
}

uint32_t BitmapCache::purgeOlderThan(uint32_t limit)
{
    KKgc::PlatformCriticalSectionLock hold(m_lock);
    return walk(limit, 0, true);
}

uint32_t BitmapCache::purgeBytes(uint32_t amount)
{
    return walk(0, amount, false);
}

void BitmapCache::setAgeLimitForFrameRate(double framesPerSecond)
{
    // 24 frames per second give a limit of 240.
    m_ageLimit = base::saturatingToUInt32(framesPerSecond * 10.0);
}

uint32_t BitmapCache::bytesOf(int32_t category) const
{
    // Does not go through slotOf: an unknown category must give 0, not the grand total that slot 0
    // holds.
    return category >= 0 && category < BitmapMemoryTotals::kSlots ? m_bytes[category] : 0;
}

uint32_t BitmapCache::countOf(int32_t category) const
{
    // Slot 0 has no item count, so category 0 gives 0 here although bytesOf(0) is the total.
    int32_t c = slotOf(category);
    return c ? m_counts[c] : 0;
}

BitmapMemoryTotals BitmapCache::totals() const
{
    BitmapMemoryTotals t;
    for (int i = 0; i < BitmapMemoryTotals::kSlots; ++i) {
        t.bytes[i] = m_bytes[i];
        t.counts[i] = m_counts[i];
    }
    return t;
}

const char* BitmapCache::categoryLabel(int32_t category)
{
    switch (category) {
    case 1:
    case 2:
    case 4: return ".mem.bitmap.image";
    case 3: return ".mem.bitmap.data";
    case 5:
    case 6:
    case 10: return ".mem.bitmap.filter";
    case 11: return ".mem.bitmap.display";
    case 12: return ".mem.bitmap.cache";
    case 15: return ".mem.script";
    case 17: return ".mem.bitmap.source";
    default: return "";
    }
}

} // namespace render
