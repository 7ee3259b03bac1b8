#pragma once
// The least pixels of a band a paint is cut into (RasterContext::bandCount,
// 32768 unless set). A test that proves a small scene paints the same
// bytes in bands as alone lowers it for its paints and puts it back. And
// how many paints of the process were cut into bands, for the benchmarks
// that weigh what the render workers cost against what they save.

#include <cstdint>

namespace render {

void setMinimumBandPixels(int64_t pixels);
int64_t minimumBandPixels();
// The paints of this process so far that workers took part in (each paint
// counts once, whatever its number of bands).
int64_t splitPaintCount();

} // namespace render
