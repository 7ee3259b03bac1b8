// The anti-aliased record of one pixel row and its resolution into pixels.
// A pixel's colour is the sum over its size x size sub-samples of the
// composited stack of each (sub-samples outside every stack add nothing),
// divided by size squared.

#include "render/raster/context/RasterContext.h"
#include "render/raster/context/StackChange.h"

#include "render/raster/context/PixelRun.h"
#include "render/raster/rows/RowProcs.h"
#include "render/raster/walk/StackAfterChange.h"
#include "render/raster/walk/PlainSolids.h"

#include <algorithm>
#include <cstring>

namespace render {

// Writes one finished value to pixels x0 up to, not including, x1; coordinates here are whole
// pixels, not sub-samples.
void RasterContext::paintConstant(int32_t x0, int32_t x1, const RPixel& value)
{
    if (m_row.writer == writeRow32) {
        // writeRow32's word for every pixel, stored at once.
        uint32_t word = value.toWord();
        fillRow32(reinterpret_cast<uint32_t*>(m_row.pixels) + x0, x1 - x0, word);
        return;
    }
    SpanPixels pixels;
    // One filled buffer serves every chunk, since all pixels are equal; a shorter last chunk uses
    // only its start.
    fillPixels(pixels, std::min(x1 - x0, kMaxSpan), value);
    for (int32_t at = x0; at < x1; at += kMaxSpan) {
        int32_t end = std::min(x1, at + kMaxSpan);
        m_row.writer(m_row, at, end, pixels, false);
    }
}

// paintConstant of one pixel, inline for the resolver's partial pixels.
[[gnu::always_inline]] inline void RasterContext::paintPixel(int32_t x, const RPixel& value)
{
    if (m_row.writer == writeRow32)
        reinterpret_cast<uint32_t*>(m_row.pixels)[x] = value.toWord();
    else
        m_row.writer(m_row, x, x + 1, &value, false);
}

// Drops all records together, because the pool can only be rewound whole. The table, emptyStack
// and shownRecord point into that pool, so each is reset here; emptyStack is null if its
// allocation fails.
void RasterContext::forgetStackRecords()
{
    std::fill(std::begin(recordTable), std::end(recordTable), nullptr);
    recordPool.rewind();
    recordBytes = 0;
    void* memory = recordPool.allocateUninitialized(sizeof(StackRecord));
    emptyStack = memory ? new (memory) StackRecord : nullptr;
    shownRecord = nullptr;
    // The changes learnt so far name records that are gone.
    if (!stackChanges)
        stackChanges.reset(new StackChange[kStackChangeTableSize]());
    // followShownStack accepts an entry only if its band matches, so the increment retires them
    // all without touching the table. When the counter wraps to 0, old bands could match again, so
    // the table is cleared and counting restarts at 1.
    if (++stackChangeBand == 0) {
        std::fill(stackChanges.get(), stackChanges.get() + kStackChangeTableSize, StackChange {});
        stackChangeBand = 1;
    }
}

// The size is tested only between pixel rows, so within a row the pool may grow past
// kRecordPoolBytes.
void RasterContext::startRuns()
{
    // The previous row is resolved: nothing refers to the records any more.
    if (recordBytes > kRecordPoolBytes)
        forgetStackRecords();
    spans.startRow(m_target.clip.xmin, m_target.clip.xmax);
}

// Each slot remembers one record. A different stack landing in the slot replaces the pointer, but
// the older record stays in the pool, so runs that hold it remain valid. The same stack can
// therefore have two records, which is why addPixelStack compares with sameStack and not by
// address. Returns null when the pool gives no memory.
StackRecord* RasterContext::makeStackRecord(RColor* const* stack, int32_t n, uint32_t hash)
{
    StackRecord*& known = recordTable[stackSlot(hash, n, kRecordTableBits)];
    if (known && holdsStack(*known, stack, n))
        return known;
    // StackRecord already has room for one colour pointer, so n must be at least 1; count keeps it
    // in eight bits.
    size_t bytes = sizeof(StackRecord) + sizeof(RColor*) * size_t(n - 1);
    void* memory = recordPool.allocateUninitialized(bytes);
    if (!memory)
        return nullptr;
    recordBytes += bytes;
    auto* r = new (memory) StackRecord;
    r->count = uint8_t(n);
    r->hash = hash;
    std::memcpy(r->colors, stack, sizeof(RColor*) * size_t(n));
    bool solidOnly = true;
    for (int32_t i = 0; i < n; ++i) {
        const RColor& c = *stack[i];
        if (c.seeThrough)
            r->flags |= StackRecord::kSeeThrough;
        if (!isPlainSolid(c))
            solidOnly = false;
    }
    const RColor& bottom = *stack[n - 1];
    if (bottom.seeThrough && (bottom.layerStack || bottom.kind == ColorKind::SubpixelGlyphs))
        r->flags |= StackRecord::kNeedsBackdrop;
    // With every colour a plain solid, the fold runs from just above the bottom up to index 0, and
    // 'solid' is the whole stack's value. Setting kFoldKnown makes learnBottomFold return at once.
    // kFoldsBottom is kept for an opaque bottom.
    if (solidOnly) {
        RPixel value = bottom.color;
        foldPlainSolids(stack, n - 2, value);
        r->solid = value;
        r->flags |= StackRecord::kSolidOnly | StackRecord::kFoldKnown;
        if (bottom.seeThrough == 0)
            r->flags |= StackRecord::kFoldsBottom;
    }
    known = r;
    return r;
}

const StackRecord* RasterContext::stackRecordAt(const PixelRun& run, RColor* const* stack, int32_t n)
{
    // A sub-row showing the run's first stack again (the common case) takes
    // that record without looking it up.
    return run.len && holdsStack(*run.first, stack, n) ? run.first : makeStackRecord(stack, n, stackHash(stack, n));
}

// ---- Resolution

void RasterContext::runColorSums(const PixelRun& run, int32_t x0, int32_t x1, uint16_t (*sums)[4])
{
    // run.sum is the same for every column, so each starts from it; the stacks in run.others may
    // vary along x and are composited per pixel, then added 'count' times. The span must fit
    // kMaxSpan.
    for (int32_t i = 0; i < x1 - x0; ++i)
        std::memcpy(sums[i], run.sum, sizeof(run.sum));
    SpanPixels pixels;
    for (const StackList* l = run.others; l; l = l->next) {
        const StackRecord& r = *l->record;
        compositeRecord(r, x0, x1, pixels);
        for (int32_t i = 0; i < x1 - x0; ++i)
            addLanes(sums[i], pixels[i], l->count);
    }
}

// Gathers stacks by weight so that one shared by neighbouring runs in a pixel is composited once:
// weights 3 and 5 become a single entry of 8. A full list is composited early to make room.
void RasterContext::addPixelStack(const StackRecord& record, uint32_t weight)
{
    for (int32_t i = 0; i < pixelStackCount; ++i) {
        if (sameStack(*pixelStacks[i].record, record)) {
            pixelStacks[i].weight += weight;
            return;
        }
    }
    if (pixelStackCount == kMaxPixelStacks)
        compositePixelStacks();
    pixelStacks[pixelStackCount++] = { &record, weight };
}

// Inline in resolveRuns: it runs before every run's whole pixels and at
// every partial pixel.
[[gnu::always_inline]] inline void RasterContext::flushAccumulator()
{
    // A negative accumulatorX means that no pixel is pending.
    if (accumulatorX < 0)
        return;
    if (pixelStackCount)
        compositePixelStacks();
    // The sum covers size x size sub-samples, hence twice sizeShift: at size 4, ten sub-samples of
    // 255 give 2550 >> 4 = 159.
    int32_t shift = 2 * sizeShift;
    RPixel value = { uint16_t(accumulator[0] >> shift), uint16_t(accumulator[1] >> shift),
        uint16_t(accumulator[2] >> shift), uint16_t(accumulator[3] >> shift) };
    int32_t x = accumulatorX;
    accumulatorX = -1;
    if (value.alpha < 255 && m_settings.blendWithTarget) {
        RPixel target;
        m_row.reader(m_row, x, x + 1, &target);
        compositeOver(&value, &target, 1);
        value = target;
    }
    paintPixel(x, value);
}

// Inline in resolveRuns: every run has one or two partial pixels.
[[gnu::always_inline]] inline void RasterContext::addPartialPixel(const PixelRun& run, int32_t x, int32_t width, bool vector)
{
    // Successive runs may share a pixel, so the sums are kept until a run reaches another x. This
    // relies on runs arriving from left to right.
    if (accumulatorX != x) {
        flushAccumulator();
        accumulatorX = x;
        std::memset(accumulator, 0, sizeof(accumulator));
    }
    uint32_t w = uint32_t(width);
    // run.sum covers one sub-sample column over the sub-rows, so it counts once for each column
    // the run has in this pixel.
    addWeightedLanes(accumulator, run.sum, w, vector);
    for (const StackList* l = run.others; l; l = l->next)
        addPixelStack(*l->record, l->count * w);
}

void RasterContext::paintWholePixels(const PixelRun& run, int32_t x0, int32_t x1)
{
    // The same stack over every sub-row: exactly as without anti-aliasing.
    if (!(run.flags & PixelRun::kDiffers) && run.len == paintSize) {
        const StackRecord& s = *run.first;
        if (s.count == 1 && s.colors[0]->seeThrough == 0)
            s.colors[0]->fill(*s.colors[0], x0, x1, true);
        else
            paintRecordSpan(x0, x1, s);
        return;
    }
    // Sub-rows without a stack, or see-through colours, leave part of the pixel to the target.
    bool overTarget = run.len < paintSize || (run.flags & PixelRun::kSeeThrough);
    if (!overTarget && !(run.flags & PixelRun::kNotSolid)) {
        // All columns of a whole pixel are alike, so dividing by size once is enough: at size 4,
        // two sub-rows of 200 sum to 400, and 400 >> 2 = 100.
        paintConstant(x0, x1, { uint16_t(run.sum[0] >> sizeShift), uint16_t(run.sum[1] >> sizeShift),
            uint16_t(run.sum[2] >> sizeShift), uint16_t(run.sum[3] >> sizeShift) });
        return;
    }
    SpanPixels pixels;
    uint16_t sums[kMaxSpan][4];
    for (int32_t at = x0; at < x1; at += kMaxSpan) {
        int32_t end = std::min(x1, at + kMaxSpan);
        int32_t n = end - at;
        if (!(run.flags & PixelRun::kNotSolid)) {
            RPixel value = { uint16_t(run.sum[0] >> sizeShift), uint16_t(run.sum[1] >> sizeShift),
                uint16_t(run.sum[2] >> sizeShift), uint16_t(run.sum[3] >> sizeShift) };
            fillPixels(pixels, n, value);
        } else {
            runColorSums(run, at, end, sums);
            for (int32_t i = 0; i < n; ++i)
                pixels[i] = { uint16_t(sums[i][0] >> sizeShift), uint16_t(sums[i][1] >> sizeShift),
                    uint16_t(sums[i][2] >> sizeShift), uint16_t(sums[i][3] >> sizeShift) };
        }
        if (overTarget)
            writeSpanPreservingTarget(m_row, at, end, pixels);
        else
            m_row.writer(m_row, at, end, pixels, false);
    }
}

// Splits each run into a partial pixel at either end and the whole pixels between them.
void RasterContext::resolveRuns()
{
    accumulatorX = -1;
    pixelStackCount = 0;
    int32_t size = paintSize;
    const bool vector = simdAvailable();
    for (const PixelRun* r = spans.runs(); r; r = r->next) {
        if (r->len == 0 || r->x1 <= r->x0)
            continue;
        // At size 4, a run from 6 to 17 gives first 1, wholeStart 2 and wholeEnd 4: two columns of
        // pixel 1, whole pixels 2 and 3, and one column of pixel 4.
        int32_t first = r->x0 >> sizeShift;
        int32_t wholeStart = (r->x0 + size - 1) >> sizeShift;
        int32_t wholeEnd = r->x1 >> sizeShift;
        // The run begins and ends inside one pixel: 5 to 7 at size 4 gives wholeStart 2 and
        // wholeEnd 1, and adds two columns to pixel 1.
        if (wholeStart > wholeEnd) {
            addPartialPixel(*r, first, r->x1 - r->x0, vector);
            continue;
        }
        if (r->x0 & (size - 1))
            addPartialPixel(*r, first, (wholeStart << sizeShift) - r->x0, vector);
        if (wholeEnd > wholeStart) {
            flushAccumulator();
            paintWholePixels(*r, wholeStart, wholeEnd);
        }
        if (r->x1 & (size - 1))
            addPartialPixel(*r, wholeEnd, r->x1 - (wholeEnd << sizeShift), vector);
    }
    // The last partial pixel has no later run to push it out.
    flushAccumulator();
}

} // namespace render
