#pragma once
// The rasteriser's process-wide tables, built once by rasterInitTables
// before any context exists and only read afterwards.

#include "render/raster/context/RasterContext.h"

#include <cstdint>

namespace coreplayer {

struct RasterTables {
    bool built = false;
    int32_t workerCount = 0;
    uint32_t unpremultiply[256];    // entry a: 65280 / a, entry 0: 0
    uint32_t fixedReciprocal[513];  // entry i: 0x1000000 / i, entry 0: 0
    float floatReciprocal[513];     // entry i: 1 / i, entry 0: 0
    RowWriter rowWriters[3];
    RowReader rowReaders[3];
    FillProc solidFills[3];
};

// Builds the tables on first call (thread-safe) and sets the vector flag.
const RasterTables& rasterInitTables();
// Null before rasterInitTables.
const RasterTables* rasterTables();
// min(processor count, 15); the size of every per-worker copy array.
int32_t rasterWorkerCount();

} // namespace coreplayer
