/*
 * Ties pixel buffers to a BitmapCache: an item enrolls when constructed, enters and leaves the
 * cache's list through attach and detach, and withdraws when destroyed. The cache pointer may be
 * null, and these calls then do nothing. The character item takes its size and purge test from its
 * bitmap and rebuilds through a builder it may own.
 */
#include "render/bitmaps/core/BitmapCacheItem.h"

#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/SBitmapCore.h"

namespace render {

BitmapCacheItem::BitmapCacheItem(BitmapCache* cache, int32_t category) : m_cache(cache), m_category(category)
{
    if (m_cache)
        m_cache->enroll(this);
}

BitmapCacheItem::~BitmapCacheItem()
{
    // Unlinked first, so the item is out of the list before the cache drops its enrollment.
    detach();
    if (m_cache)
        m_cache->withdraw(this);
}

bool BitmapCacheItem::isLinked() const
{
    // A sole item has no neighbours, so only the head comparison finds it.
    return m_newer || m_older || (m_cache && m_cache->head() == this);
}

void BitmapCacheItem::attach()
{
    if (m_cache)
        m_cache->add(this);
}

void BitmapCacheItem::detach()
{
    if (m_cache)
        m_cache->remove(this);
}

uint32_t BitmapCacheItem::touch()
{
    return m_cache ? m_cache->touch(this) : 0;
}

BitmapCharacterItem::BitmapCharacterItem(BitmapCache* cache, SBitmapCore* bitmap, BitsBuilder* builder)
    : BitmapCacheItem(cache, kCacheBitmapCharacter)
    , m_bitmap(bitmap)
    , m_builder(builder)
{
}

BitmapCharacterItem::BitmapCharacterItem(BitmapCache* cache, SBitmapCore* bitmap,
                                         std::unique_ptr<BitsBuilder> builder)
    : BitmapCharacterItem(cache, bitmap, builder.get())
{
    // m_builder already holds the raw pointer; moving the unique_ptr leaves the builder at the
    // same address.
    m_ownedBuilder = std::move(builder);
}

BitmapCharacterItem::~BitmapCharacterItem() = default;

uint32_t BitmapCharacterItem::byteSize() const
{
    return bitsByteSize(*m_bitmap);
}

MipLevelItem::MipLevelItem(BitmapCache* cache, SBitmapCore* level)
    : BitmapCacheItem(cache, kCacheMipLevel)
    , m_level(level)
{
}

bool BitmapCharacterItem::canPurge() const
{
    const SBitmapCore& b = *m_bitmap;
    // Tested first, so it refuses even when the rule below for this processor count would allow
    // the purge.
    if (b.sharedJpegTables() && (b.pinCount() || b.lockCount() || b.texture() || b.nextLevel()))
        return false;
    if (cache() && cache()->processorCount() > 1)
        return b.lockCount() == 0;
    return b.hasBits();
}

void BitmapCharacterItem::purge()
{
    m_bitmap->freeBits(false);
}

void BitmapCharacterItem::rebuild()
{
    // A rebuild reached again from inside buildBits returns at once instead of recursing.
    if (m_rebuilding || !m_builder)
        return;
    m_rebuilding = true;
    m_builder->buildBits(*m_bitmap);
    m_rebuilding = false;
}

} // namespace render
