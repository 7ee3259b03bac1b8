#pragma once
// What the anti-aliased walk writes its spans through: each span of a
// sub-row, with the stack it shows, goes into the runs of the pixel row
// (PixelRun.h), which the resolver reads back once the row's sub-rows are
// done. A span splits the runs at its ends and adds its stack to every run
// it covers. It is written at every change of the active colours, so the
// writing is inline here; the runs and their lists come from the writer's
// pool, rewound after each pixel row.

#include "render/raster/context/PixelRun.h"
#include "render/raster/primitives/RasterPool.h"

#include <cstdint>
#include <new>

namespace render {

class SpanWriter {
public:
    // One run over x0..x1 (sub-samples) for a new pixel row.
    void startRow(int32_t x0, int32_t x1)
    {
        m_runs = m_cursor = nullptr;
        void* memory = m_pool.allocateUninitialized(sizeof(PixelRun));
        if (!memory)
            return;
        m_runs = new (memory) PixelRun;
        m_runs->x0 = x0;
        m_runs->x1 = x1;
    }
    // The sub-row's spans go in from its first run on.
    void startSubRow() { m_cursor = m_runs; }
    // The run that holds x, looked for from the last span's run (spans of a
    // sub-row go left to right); null past the last run.
    PixelRun* runAt(int32_t x) const
    {
        PixelRun* r = m_cursor ? m_cursor : m_runs;
        while (r && r->x1 <= x)
            r = r->next;
        return r;
    }
    // 'record' over x0..x1 of the current sub-row, from 'run' = runAt(x0).
    // Out of memory, the span ends where the runs could not be split.
    void write(PixelRun* run, int32_t x0, int32_t x1, const StackRecord& record)
    {
        if (run->x0 < x0) {
            if (!split(*run, x0))
                return;
            run = run->next;
        }
        if (m_vector)
            writeRuns<true>(run, x1, record);
        else
            writeRuns<false>(run, x1, record);
    }
    // The pixel row's runs, left to right.
    const PixelRun* runs() const { return m_runs; }
    // The row is resolved: its runs are given back (their memory kept).
    void endRow()
    {
        m_pool.rewind();
        m_runs = m_cursor = nullptr;
    }
    // The paint is done: the pool keeps its first block only.
    void release()
    {
        m_pool.reset();
        m_runs = m_cursor = nullptr;
    }
    // The vector flag, asked once for a band.
    void setVector(bool vector) { m_vector = vector; }

private:
    bool split(PixelRun& run, int32_t x)
    {
        void* memory = m_pool.allocateUninitialized(sizeof(PixelRun));
        if (!memory)
            return false;
        // The halves share the record list from here on.
        run.flags &= uint8_t(~PixelRun::kOwnsHead);
        auto* second = new (memory) PixelRun(run);
        second->x0 = x;
        run.x1 = x;
        run.next = second;
        return true;
    }

    template<bool Vector>
    void writeRuns(PixelRun* r, int32_t x1, const StackRecord& record)
    {
        while (r && r->x0 < x1) {
            if (r->x1 > x1 && !split(*r, x1))
                return;
            if (r->len == 0)
                r->first = &record;
            else if (!sameStack(*r->first, record))
                r->flags |= PixelRun::kDiffers;
            if (r->len < 255)
                ++r->len;
            if (record.flags & StackRecord::kSolidOnly) {
                addLanesOnce(r->sum, record.solid, Vector);
            } else if ((r->flags & PixelRun::kOwnsHead) && sameStack(*r->others->record, record)) {
                ++r->others->count;
            } else {
                void* memory = m_pool.allocateUninitialized(sizeof(StackList));
                if (!memory)
                    return;
                r->others = new (memory) StackList { &record, r->others, 1 };
                r->flags |= PixelRun::kNotSolid | PixelRun::kOwnsHead;
            }
            if (record.flags & StackRecord::kSeeThrough)
                r->flags |= PixelRun::kSeeThrough;
            m_cursor = r;
            r = r->next;
        }
    }

    PixelRun* m_runs = nullptr;
    PixelRun* m_cursor = nullptr;
    RasterPool m_pool;
    bool m_vector = false;
};

} // namespace render
