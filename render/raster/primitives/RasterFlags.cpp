/*
 * Stores the flag atomically, without ordering other memory writes around it.
 */
#include "render/raster/primitives/RasterFlags.h"

namespace render {

void setSimdAvailable(bool available) { rasterflags::simd.store(available, std::memory_order_relaxed); }

} // namespace render
