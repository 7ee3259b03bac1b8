#pragma once
// The least pixels of a band a paint is cut into (RasterContext::bandCount,
// 32768 unless set). A test that proves a small scene paints the same
// bytes in bands as alone lowers it for its paints and puts it back.

#include <cstdint>

namespace render {

void setMinimumBandPixels(int64_t pixels);
int64_t minimumBandPixels();

} // namespace render
