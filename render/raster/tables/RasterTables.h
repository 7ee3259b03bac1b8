#pragma once
// The rasteriser's process-wide tables, built once by rasterInitTables
// before any context exists and only read afterwards.

#include <cstdint>

namespace render {

// The most background workers a paint shares its bands with.
inline constexpr int32_t kMaxRasterWorkers = 15;

struct RasterTables {
    bool built = false;
    int32_t workerCount = 0;
    uint32_t unpremultiply[256];    // entry a: 65280 / a, entry 0: 0
    uint32_t fixedReciprocal[513];  // entry i: 0x1000000 / i, entry 0: 0
    float floatReciprocal[513];     // entry i: 1 / i, entry 0: 0
};

// Builds the tables on first call (thread-safe) and sets the vector flag.
const RasterTables& rasterInitTables();
// Null before rasterInitTables.
const RasterTables* rasterTables();
// min(processor count, kMaxRasterWorkers); the size of every per-worker copy array.
int32_t rasterWorkerCount();

} // namespace render
