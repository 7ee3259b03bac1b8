/*
 * Fills one static set of division tables, together with the worker count, and registers the body
 * of the band jobs. The first call of rasterInitTables or rasterWorkerCount does the work under a
 * once flag, and concurrent first callers wait for it. rasterTables only looks and does not build.
 */
#include "render/raster/tables/RasterTables.h"

#include "platform/threads/BackgroundJob.h"
#include "platform/threads/ProcessorCount.h"
#include "render/raster/primitives/RasterFlags.h"

#include <algorithm>
#include <mutex>

namespace render {

void rasterBandJob(void* data);

namespace {

RasterTables g_tables;
std::once_flag g_once;

void build(RasterTables& t)
{
    // Worker count, then the vector flag (never cleared).
    t.workerCount = std::min(platform::PlatformGetProcessorCount(), kMaxRasterWorkers);
    setSimdAvailable(true);
    // The arithmetic tables.
    t.unpremultiply[0] = 0;
    // Integer division truncates: entry 128 is 510, entry 255 is 256, and entry 7 is 9325.
    for (uint32_t a = 1; a < 256; ++a)
        t.unpremultiply[a] = 65280 / a;
    t.fixedReciprocal[0] = 0;
    t.floatReciprocal[0] = 0;
    for (uint32_t i = 1; i <= 512; ++i) {
        t.fixedReciprocal[i] = 0x1000000u / i;
        t.floatReciprocal[i] = 1.0f / float(i);
    }
    // The body of the background workers' band jobs.
    platform::setBackgroundJobBody(platform::BackgroundJobType::RasterBand, rasterBandJob);
    t.built = true;
}

} // namespace

const RasterTables& rasterInitTables()
{
    std::call_once(g_once, [] { build(g_tables); });
    return g_tables;
}

const RasterTables* rasterTables() { return g_tables.built ? &g_tables : nullptr; }

int32_t rasterWorkerCount() { return rasterInitTables().workerCount; }

} // namespace render
