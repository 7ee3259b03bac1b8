/*
 * Collects the glyphs of a run and finds, row by row, those a painter must composite. Glyphs are
 * added first, then sortForPainting orders the index by top row, and prepareRow builds the active
 * list that the span loops search from left to right. Missing images are rendered when a row first
 * needs them, under the glyph context's lock, because worker copies share the records.
 * releaseImages hands the images back and empties the run but keeps its arrays for the next use.
 */
#include "render/raster/glyphs/GlyphImageRun.h"

#include "base/SpinLock.h"
#include "base/vmpi/VMPIAlloc.h"
#include "render/raster/glyphs/GlyphImage.h"
#include "render/raster/primitives/RasterPool.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <new>

namespace render {

namespace {

// With both row limits at this value, lowestRow <= y && y < highestRow holds for no row, so the
// next prepareRow rebuilds.
constexpr int32_t kEmptyRange = -0x7fff;

// Moves the first 'used' entries of 'array' into a new heap array of
// 'grown' entries.
template<typename T>
void regrow(T*& array, int32_t used, int32_t& capacity, int32_t grown)
{
    auto* larger = new T[size_t(grown)];
    std::copy(array, array + used, larger);
    // Heap arrays only: a list that lives in a pool must not come here.
    delete[] array;
    array = larger;
    capacity = grown;
}

// xmin 3 and xmax 10 give 0x0003000a. Sorting the signed key orders by xmin, negative ones first;
// both edges must fit 16 bits.
int32_t activeKey(const GlyphRecord& r) { return int32_t(uint32_t(r.xmin) << 16 | (uint32_t(r.xmax) & 0xffff)); }

} // namespace

GlyphRenderSettings GlyphRenderSettings::defaults()
{
    GlyphRenderSettings s;
    const float values[7] = { 16.0f, 0, 0.5f, -0.56f, 1.0f, 0, 0 };
    for (int i = 0; i < 7; ++i)
        s.words[i] = std::bit_cast<uint32_t>(values[i]);
    return s;
}

bool GlyphRenderSettings::equals(const GlyphRenderSettings& other) const
{
    for (int i = 0; i < 7; ++i) {
        // Word 3 is compared as a float, so 0 and -0 match and a NaN matches nothing, itself
        // included. The others must match bit for bit.
        bool same = i == 3 ? std::bit_cast<float>(words[i]) == std::bit_cast<float>(other.words[i])
                           : words[i] == other.words[i];
        if (!same)
            return false;
    }
    return true;
}

GlyphImageRun::GlyphImageRun()
    : lowestRow(kEmptyRange)
    , highestRow(kEmptyRange)
{
    growRecords(kInitialCapacity);
    activeCapacity = kInitialActive;
    active = new ActiveGlyphEntry[size_t(activeCapacity)];
    settingsCapacity = kInitialSettings;
    settings = new GlyphRenderSettings[size_t(settingsCapacity)];
    for (int32_t i = 0; i < settingsCapacity; ++i)
        settings[i] = GlyphRenderSettings::defaults();
}

GlyphImageRun::~GlyphImageRun()
{
    // A worker's copy borrows records, index and settings and has its active list in the pool, so
    // it must free none of them.
    if (!isCopy)
        releaseAll();
}

// Each copy has its own active list, row band and cursor, so workers can be on different rows at
// once. The records stay shared, and the original must outlive the copy. Outline glyphs are not
// passed on.
GlyphImageRun* GlyphImageRun::copyForWorker(RasterPool& pool, const GlyphImageRun& run)
{
    auto* copy = new (pool.allocateUninitialized(sizeof(GlyphImageRun))) GlyphImageRun(Borrowed {});
    copy->pool = &pool;
    copy->ownerKey = run.ownerKey;
    copy->sorted = run.sorted;
    copy->count = run.count;
    copy->capacity = run.capacity;
    copy->records = run.records;
    copy->index = run.index;
    copy->settings = run.settings;
    copy->settingsCount = run.settingsCount;
    copy->settingsCapacity = run.settingsCapacity;
    copy->glyphContext = run.glyphContext;
    copy->activeCapacity = kInitialActive;
    void* active = pool.allocate(sizeof(ActiveGlyphEntry) * kInitialActive);
    copy->active = static_cast<ActiveGlyphEntry*>(active);
    return copy;
}

GlyphImageRun::GlyphImageRun(Borrowed)
    : lowestRow(kEmptyRange)
    , highestRow(kEmptyRange)
    , isCopy(true)
{
}

void GlyphImageRun::growRecords(int32_t newCapacity)
{
    if (capacity >= newCapacity)
        return;
    if (newCapacity >= kMaxRecords)
        VMPI_signalObjectTooLarge();
    auto* newRecords = new GlyphRecord[size_t(newCapacity)];
    auto* newIndex = new GlyphIndexEntry[size_t(newCapacity)];
    std::copy(records, records + capacity, newRecords);
    delete[] records;
    delete[] index;
    records = newRecords;
    index = newIndex;
    capacity = newCapacity;
    // The records have moved, so each index entry is pointed at its record again. This undoes any
    // sorting, which is why addGlyph leaves the sorted state before it grows.
    for (int32_t i = 0; i < capacity; ++i) {
        index[i].record = &records[i];
        if (i < count) {
            index[i].key = records[i].ymin;
        } else {
            index[i].key = 0;
            records[i].image = nullptr;
            records[i].imageState = 0;
        }
    }
}

// Sorting shuffles the record pointers. Appending writes records[count] and index[count] as a
// pair, so entry i must point at record i again first.
void GlyphImageRun::resetIndexMapping()
{
    for (int32_t i = 0; i < capacity; ++i)
        index[i].record = &records[i];
}

void GlyphImageRun::addGlyph(const GlyphRecord& record, uint16_t settingsIndex)
{
    // A sorted run is finished: the next glyph starts a new list at slot 0.
    if (sorted) {
        sorted = 0;
        count = 0;
        resetIndexMapping();
    }
    if (count == capacity)
        growRecords(capacity ? capacity * 2 : kRegrowCapacity);
    GlyphRecord& r = records[count];
    r = record;
    r.settingsIndex = settingsIndex;
    index[count].key = r.ymin;
    ++count;
}

void GlyphImageRun::addGlyphWithSettings(const GlyphRecord& record, const GlyphRenderSettings& wanted)
{
    // Equal settings share one entry, found by a linear search. Records hold the position in 16
    // bits, hence the limit on the count.
    int32_t at = 0;
    while (at < settingsCount && !settings[at].equals(wanted))
        ++at;
    if (at == settingsCount) {
        if (settingsCount == UINT16_MAX)
            VMPI_signalObjectTooLarge();
        if (settingsCount == settingsCapacity)
            regrow(settings, settingsCount, settingsCapacity,
                settingsCapacity ? settingsCapacity * 2 : kInitialSettings);
        settings[settingsCount++] = wanted;
    }
    addGlyph(record, uint16_t(at));
}

void GlyphImageRun::addOutlineGlyph(const OutlineGlyph& outline)
{
    if (outlineCount == outlineCapacity) {
        if (outlineCount >= kMaxOutlines)
            VMPI_signalObjectTooLarge();
        // Doubles, but not past kMaxOutlines, so the last growth may be smaller.
        regrow(outlines, outlineCount, outlineCapacity,
            outlineCount ? std::min(outlineCount * 2, kMaxOutlines) : kInitialOutlines);
    }
    outlines[outlineCount++] = outline;
}

void GlyphImageRun::sortForPainting()
{
    sorted = 1;
    std::sort(index, index + count, [](const GlyphIndexEntry& a, const GlyphIndexEntry& b) { return a.key < b.key; });
    firstIndex = 0;
    // The active list belongs to the order before the sort, so its band is emptied and the first
    // painted row builds a new one.
    lowestRow = highestRow = kEmptyRange;
    currentRow = kNoRow;
}

// Meant for rows in increasing order. With glyphs on rows 10..20 and 30..40, row 12 builds a list
// of the first and sets the band to 10..29; rows up to 29 reuse it and row 30 rebuilds. A move
// upward starts again from the first glyph.
void GlyphImageRun::prepareRow(int32_t y)
{
    // The same row, a move upward, a row the list still serves.
    if (y == currentRow)
        return;
    if (y < currentRow) {
        lowestRow = highestRow = kEmptyRange;
        firstIndex = 0;
    }
    currentRow = y;
    if (lowestRow <= y && y < highestRow) {
        cursor = 0;
        return;
    }
    // Rebuild from the first glyph that can still reach this row.
    if (activeCapacity == 0) {
        activeCapacity = kInitialActive;
        active = new ActiveGlyphEntry[size_t(activeCapacity)];
    }
    activeLength = 0;
    int32_t i = firstIndex;
    // Stops at the first glyph that still reaches the row. The order is by ymin, so shorter glyphs
    // behind a tall one may have ended and still be listed; the span scan checks each glyph's
    // rows.
    while (i < count && index[i].record->ymax < y)
        ++i;
    firstIndex = i;
    bool added = false;
    bool reachedEnd = true;
    for (; i < count; ++i) {
        GlyphRecord& r = *index[i].record;
        if (!added)
            lowestRow = r.ymin;
        // The next glyph's top row ends the band, because the list must then take that glyph in.
        if (r.ymin > y) {
            highestRow = r.ymin;
            reachedEnd = false;
            break;
        }
        // One slot is kept free for the end entry: at capacity 4 the list grows when it holds 3.
        if (activeLength + 1 >= activeCapacity) {
            int32_t grown = activeCapacity * 2;
            if (pool) {
                // A worker's copy grows in the worker's pool.
                void* memory = pool->allocate(sizeof(ActiveGlyphEntry) * size_t(grown));
                auto* list = static_cast<ActiveGlyphEntry*>(memory);
                std::copy(active, active + activeLength, list);
                // The old list is not deleted, as its memory belongs to the pool.
                active = list;
                activeCapacity = grown;
            } else {
                regrow(active, activeLength, activeCapacity, grown);
            }
        }
        if (r.imageState != 1 && glyphContext) {
            std::lock_guard<base::SpinLock> hold(glyphContext->imageLock());
            // Looked at again under the lock: another worker may have rendered the shared record
            // meanwhile.
            if (!r.image)
                glyphContext->renderImage(*this, r);
        }
        if (r.image) {
            // The key is taken after rendering, since renderImage writes the record's bounds.
            active[activeLength++] = { activeKey(r), &r };
            added = true;
        }
    }
    // Past the last glyph the list serves every later row.
    if (reachedEnd)
        highestRow = kNoRow;
    // Sorted by key for the span searches.
    std::sort(active, active + activeLength,
        [](const ActiveGlyphEntry& a, const ActiveGlyphEntry& b) { return a.key < b.key; });
    // The null record stops the span searches, which do not look at activeLength while scanning.
    active[activeLength] = { kNoRow, nullptr };
    cursor = 0;
}

void GlyphImageRun::releaseImages()
{
    if (count != 0 && glyphContext) {
        std::lock_guard<base::SpinLock> hold(glyphContext->imageLock());
        for (int32_t i = 0; i < count; ++i) {
            GlyphRecord& r = records[i];
            if (r.image) {
                glyphContext->releaseImage(r.image);
                // Cleared so that a second release cannot give the same reference back twice.
                r.image = nullptr;
                r.imageState = 0;
            }
        }
    }
    resetIndexMapping();
    count = 0;
    activeLength = 0;
    sorted = 0;
    outlineCount = 0;
}

// Images go first, while the records that hold them still exist. With the pointers null and the
// capacities 0 the run can be filled again, as the adding methods and prepareRow allocate anew
// from capacity 0. Not for a worker's copy, whose arrays are borrowed.
void GlyphImageRun::releaseAll()
{
    releaseImages();
    delete[] records;
    delete[] index;
    delete[] outlines;
    delete[] active;
    delete[] settings;
    records = nullptr;
    index = nullptr;
    outlines = nullptr;
    active = nullptr;
    settings = nullptr;
    capacity = outlineCapacity = activeCapacity = settingsCapacity = 0;
    settingsCount = 0;
}

} // namespace render
