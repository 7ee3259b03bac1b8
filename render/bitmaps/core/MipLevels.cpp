// Mip levels of a bitmap core: each half the size of the one above, format
// 5, accounted in the cache as a MipLevelItem, built from the nearest larger
// level that has bits or decoded straight from the bitmap's character at a
// reduced scale.

#include "render/bitmaps/core/MipLevels.h"

#include "base/vmpi/VMPIAlloc.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/BitmapCacheItem.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>
#include <cstring>

namespace render {

namespace {

// Returns one source pixel as a format-5 word. A palette index at or beyond the count in the
// table's first word gives 0, transparent black, as does a missing table.
uint32_t sourceWord(const uint8_t* row, int32_t x, int32_t format, const uint32_t* colorTable)
{
    switch (format) {
    case kBitmap8: {
        uint32_t index = row[x];
        return colorTable && index < colorTable[0] ? colorTable[1 + index] : 0;
    }
    case kBitmap16: {
        uint16_t v;
        memcpy(&v, row + int64_t(x) * 2, 2);
        // The 16-bit formats carry no alpha, so the word is made opaque: 0x7c00 has red 31, which
        // widens to 255, and becomes 0xffff0000.
        return 0xff000000u | uint32_t(expand5To8((v >> 10) & 31)) << 16 | uint32_t(expand5To8((v >> 5) & 31)) << 8
            | expand5To8(v & 31);
    }
    default: {
        uint32_t v;
        memcpy(&v, row + int64_t(x) * 4, 4);
        return v;
    }
    }
}

} // namespace

void downsample2x2(const uint8_t* source, int32_t sourceRowBytes, int32_t sourceFormat, uint8_t* destination,
                   int32_t destinationRowBytes, const PixelRect& rect, const uint32_t* colorTable)
{
    if (sourceFormat != kBitmap8 && sourceFormat != kBitmap16 && sourceFormat != kBitmap32)
        return;
    int64_t step = destinationRowBytes & ~3;
    for (int32_t y = rect.y0; y < rect.y1; ++y) {
        const uint8_t* top = source + int64_t(2 * y) * sourceRowBytes;
        const uint8_t* bottom = top + sourceRowBytes;
        auto* out = reinterpret_cast<uint8_t*>(destination + (y - rect.y0) * step);
        for (int32_t x = rect.x0; x < rect.x1; ++x) {
            // All four words are read before the result is stored. With a rect starting at 0, the
            // write position is not ahead of the block being read, which is what makes working in
            // place possible.
            uint32_t p[4] = { sourceWord(top, 2 * x, sourceFormat, colorTable),
                              sourceWord(top, 2 * x + 1, sourceFormat, colorTable),
                              sourceWord(bottom, 2 * x, sourceFormat, colorTable),
                              sourceWord(bottom, 2 * x + 1, sourceFormat, colorTable) };
            uint32_t word = 0;
            // One pass per 8-bit channel. The sum reaches at most 1020 and the division truncates:
            // 255, 255, 255 and 254 add up to 1019 and give 254.
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                for (uint32_t v : p)
                    sum += (v >> shift) & 0xff;
                word |= (sum / 4) << shift;
            }
            memcpy(out + int64_t(x - rect.x0) * 4, &word, 4);
        }
    }
}

uint32_t MipLevelItem::byteSize() const
{
    return bitsByteSize(*m_level);
}

bool MipLevelItem::canPurge() const
{
    if (cache() && cache()->processorCount() > 1)
        return m_level->lockCount() == 0;
    return m_level->hasBits();
}

// Drops this level's pixels but leaves the smaller levels alone, since they have cache items of
// their own. Format and size stay on the level, so rebuild can make the bits again.
void MipLevelItem::purge()
{
    m_level->freeBits(false);
}

void MipLevelItem::rebuild()
{
    // A nested call made while the level is already being built returns at once instead of
    // recursing.
    if (m_rebuilding)
        return;
    m_rebuilding = true;
    m_level->buildLevel(nullptr);
    m_rebuilding = false;
}

// Makes only the description of the next level; no pixel memory is allocated here. The bits come
// when the level is first locked: lockBits, requireBits, the item's rebuild, then buildLevel. The
// new level belongs to this bitmap and is deleted by freeMipChain.
SBitmapCore* SBitmapCore::makeNextLevel(BitmapCache* cache)
{
    if (m_noMips)
        return nullptr;
    if (m_nextLevel)
        return m_nextLevel;
    int32_t w = width();
    int32_t h = height();
    // Both sides must halve exactly, and 0 is even, so it needs its own test. A 12 x 8 bitmap gets
    // levels of 6 x 4 and 3 x 2, and the chain ends there because 3 is odd.
    if ((w & 1) || (h & 1) || w < 2 || h < 2)
        return nullptr;
    auto* level = new SBitmapCore;
    uint32_t cookie = guardCookie();
    level->m_format.set(kBitmap32, cookie);
    level->m_width.set(w / 2, cookie);
    level->m_height.set(h / 2, cookie);
    level->m_rowBytes.set(4 * (w / 2), cookie);
    level->m_reader = pixelReaderOfFormat(kBitmap32);
    level->m_hasAlpha = m_hasAlpha;
    level->m_transparentBorder = m_transparentBorder;
    level->m_borderChecked = m_borderChecked;
    level->setCacheItem(new MipLevelItem(cache, level));
    // This also sets the level's parent link, without which buildLevel would produce nothing.
    setNextLevel(level);
    return level;
}

void SBitmapCore::freeMipChain()
{
    // Each level's destructor frees the levels below it first.
    delete m_nextLevel;
    m_nextLevel = nullptr;
}

// Refreshes the smaller levels after pixels of this bitmap changed; the bounds are inclusive.
// Columns 5 to 9 become 2 to 4 on the next level and 1 to 2 on the one after. Going from large to
// small matters, because a level is built from the nearest larger one with bits, which must be up
// to date by then.
void SBitmapCore::invalidateMips(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    for (SBitmapCore* level = m_nextLevel; level; level = level->m_nextLevel) {
        x0 /= 2;
        x1 /= 2;
        y0 /= 2;
        y1 /= 2;
        // A level without bits needs no refresh: it is built whole when it is next required.
        if (level->hasBits()) {
            PixelRect inclusive { x0, x1, y0, y1 };
            level->buildLevel(&inclusive);
        }
    }
}

void SBitmapCore::buildLevel(const PixelRect* rect)
{
    // The area; rect's x1 and y1 are inclusive.
    int32_t w = width();
    int32_t h = height();
    PixelRect area { 0, w, 0, h };
    // Adding 1 turns the inclusive ends into exclusive ones, clamped to the level: columns 2 to 4
    // on a level 4 wide become 2 up to 4.
    if (rect)
        area = { std::max(rect->x0, 0), std::min(w, rect->x1 + 1), std::max(rect->y0, 0), std::min(h, rect->y1 + 1) };
    if (!area.isEmpty() && m_parentLevel)
        buildArea(area);
    // A level with bits goes back into the cache.
    if (m_cacheItem && hasBits())
        m_cacheItem->attach();
}

void SBitmapCore::buildArea(const PixelRect& area)
{
    // The nearest larger level with bits, 'distance' steps up.
    SBitmapCore* source = m_parentLevel;
    int32_t distance = 1;
    // Ends at the full-size bitmap at the latest, since that one has no parent.
    while (!source->hasBits() && source->m_parentLevel) {
        source = source->m_parentLevel;
        ++distance;
    }
    // The full-size bitmap has no bits either.
    if (!source->hasBits()) {
        // Reduced decoding goes no further than one eighth. A level further down first has the
        // level three below the top built, then halves from that: at distance 5 the remaining
        // distance is 2.
        if (distance > 3) {
            SBitmapCore* eighth = source->m_nextLevel->m_nextLevel->m_nextLevel;
            eighth->buildLevel(nullptr);
            source = eighth;
            distance -= 3;
        } else {
            // The counts belong to whoever holds this level locked, so they are put back whatever
            // the decode does to them.
            int32_t lockCount = m_lockCount;
            int32_t pinCount = m_pinCount;
            bool decoded = decodeReduced(*source, 1 << distance);
            m_lockCount = lockCount;
            m_pinCount = pinCount;
            if (decoded) {
                // setup clears the locked pointer, so a holder of a lock has to be given the new
                // bits here.
                if (m_lockCount > 0)
                    m_lockedBits.set(m_bits.get());
                return;
            }
        }
    }
    // The parent level's bits.
    source->lockBits(false);
    const uint8_t* sourceBits = source->getBits();
    if (!sourceBits) {
        source->unlockBits();
        return;
    }
    // This level's bits, made on first use with the source's alpha.
    if (!hasBits()) {
        int32_t lockCount = m_lockCount;
        bool sourceAlpha = source->m_hasAlpha;
        bool made = setup(kBitmap32, width(), height(), nullptr, true, false);
        // setup without a colour table leaves the alpha flag false, so the source's flag is stored
        // after it.
        m_hasAlpha = sourceAlpha;
        m_lockCount = lockCount;
        if (!made) {
            source->unlockBits();
            return;
        }
        if (m_lockCount > 0)
            m_lockedBits.set(m_bits.get());
    }
    halveRows(*source, sourceBits, distance, area);
    source->unlockBits();
}

void SBitmapCore::halveRows(SBitmapCore& source, const uint8_t* sourceBits, int32_t distance, const PixelRect& area)
{
    // The number of source rows, and source columns, behind one pixel of this level: 8 at distance
    // 3.
    int32_t factor = 1 << distance;
    int32_t sourceStride = source.rowBytes();
    int32_t sourceFormat = source.format();
    const uint32_t* table = source.m_colorTable;
    uint8_t* bits = m_bits.get();
    int32_t stride = rowBytes();
    // Intermediate halvings of one row go through a scratch band.
    uint8_t* scratch = nullptr;
    int64_t scratchStride = int64_t(factor / 2) * 4 * width();
    if (distance > 1) {
        // Room for factor / 2 rows of first-pass output. If the allocation fails, the level keeps
        // the pixels it has.
        scratch = static_cast<uint8_t*>(VMPI_alloc(size_t(scratchStride * (factor / 2)), base::kAllocZero));
        if (!scratch)
            return;
    }
    // Each row of the area from 'factor' source rows.
    for (int32_t y = area.y0; y < area.y1; ++y) {
        uint8_t* out = bits + int64_t(y) * stride + int64_t(area.x0) * 4;
        if (distance == 1) {
            downsample2x2(sourceBits, sourceStride, sourceFormat, out, stride, { area.x0, area.x1, y, y + 1 }, table);
            continue;
        }
        int32_t half = factor / 2;
        // The first pass reads the source's own format and leaves format 5 in the scratch band,
        // with the area's first column at scratch column 0. Later passes therefore start at 0.
        downsample2x2(sourceBits, sourceStride, sourceFormat, scratch, int32_t(scratchStride),
                      { area.x0 * half, area.x1 * half, y * half, y * half + half }, table);
        int32_t columns = (area.x1 - area.x0) * half;
        // At distance 3, eight source rows become 4 scratch rows, then 2 in place, and the last
        // pass writes 1 row to the level. An area 3 pixels wide goes through 12, 6 and 3 columns.
        for (int32_t rows = half / 2; rows >= 1; rows /= 2) {
            columns /= 2;
            if (rows == 1)
                downsample2x2(scratch, int32_t(scratchStride), kBitmap32, out, stride, { 0, columns, 0, 1 }, nullptr);
            else
                downsample2x2(scratch, int32_t(scratchStride), kBitmap32, scratch, int32_t(scratchStride),
                              { 0, columns, 0, rows }, nullptr);
        }
    }
    VMPI_free(scratch);
}

bool SBitmapCore::decodeReduced(SBitmapCore& top, int32_t factor)
{
    // Factors 2, 4 and 8 match distances 1 to 3. False sends buildArea on to halving the source's
    // bits.
    if (factor != 2 && factor != 4 && factor != 8)
        return false;
    BitsBuilder* builder = top.m_cacheItem ? top.m_cacheItem->builder() : nullptr;
    return builder && builder->decodeReduced(*this, top, factor);
}

uint32_t bitsByteSize(const SBitmapCore& bitmap)
{
    // A purged bitmap keeps its format and size but not its stride: the
    // size it needs then comes from the format's row rule.
    int32_t rowBytes = bitmap.rowBytes();
    // The row rule leaves out the 32-byte alignment: a format-5 level 6 wide counts 24 bytes a row
    // here, but 32 once setup has built it aligned.
    if (!rowBytes)
        rowBytes = rowBytesOfFormat(bitmap.format(), bitmap.width());
    int64_t size = int64_t(rowBytes) * bitmap.height();
    return size > 0 ? uint32_t(std::min<int64_t>(size, UINT32_MAX)) : 0;
}

} // namespace render
