#include "render/bitmaps/core/BitmapCacheItem.h"

#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/SBitmapCore.h"

namespace coreplayer {

BitmapCacheItem::~BitmapCacheItem()
{
    detach();
}

bool BitmapCacheItem::isLinked() const
{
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

uint32_t BitmapCharacterItem::byteSize() const
{
    // A purged bitmap keeps its format and size but not its stride: the
    // size it needs then comes from the format's row rule.
    int32_t rowBytes = m_bitmap->rowBytes();
    if (!rowBytes)
        rowBytes = rowBytesOfFormat(m_bitmap->format(), m_bitmap->width());
    int64_t size = int64_t(rowBytes) * m_bitmap->height();
    return size > 0 ? uint32_t(size) : 0;
}

bool BitmapCharacterItem::canPurge() const
{
    const SBitmapCore& b = *m_bitmap;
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
    if (m_rebuilding || !m_builder)
        return;
    m_rebuilding = true;
    m_builder->buildBits(*m_bitmap);
    m_rebuilding = false;
}

} // namespace coreplayer
