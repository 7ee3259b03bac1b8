#pragma once
// Pixel-shader fills (kind 7): the shader instance the fill runs, and the
// kernel that evaluates it at the centres of a run's pixels, four pixels at
// a time with one partial block at the end. The interpreter lies above the
// rasteriser and implements the instance (render/bitmaps/shader); a fill
// without an instance paints nothing.

#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/RPixel.h"

#include <cstdint>

namespace render {

class RColor;
struct RasterSettings;
struct ColorTable;

// One coordinate set of an instance: the per-pixel steps, 0 and 1, the
// pixel-centre offset and the input coordinate of each of four lanes.
struct ShaderCoordinates {
    float stepX = 0, stepY = 0, zero = 0, one = 1.0f;
    float centreX = 0, centreY = 0;
    float laneX[4] = {};
    float laneY[4] = {};
};

struct ShaderInputSlot {
    float matrix[4] = { 1, 0, 0, 1 };
    float offsetX = 0, offsetY = 0;
    uint32_t flags = 0;
};

class PixelShaderInstance {
public:
    static constexpr uint32_t kSpanOutputFormat = 0x80041;
    static constexpr int32_t kInputSlots = 16;

    virtual ~PixelShaderInstance() = default;
    // Runs the program over 'count' pixels ('rows' rows), 'lanes' pixels per
    // step, from the lanes' coordinates; results from 'output' onward.
    virtual void runSpan(int32_t count, int32_t rows, int32_t lanes) = 0;
    // The instance of rasterising worker 'workerIndex' (from 0), starting
    // from this one's output and input set-up; null when there is none.
    // Called while other workers paint: it changes no state of this one.
    virtual PixelShaderInstance* forWorker(int32_t workerIndex) = 0;

    uint16_t outputWidth = 0;
    uint16_t outputHeight = 0;
    uint32_t outputFormat = 0;
    uint32_t outputReserved = 0;
    ShaderInputSlot inputs[kInputSlots];
    ShaderCoordinates coordinates[2];
    RPixel* output = nullptr;
};

// Kind 7's data block, in this order. The owner stores the inverse.
struct ShaderRecord {
    MATRIX fillMatrix;
    MATRIX inverse;   // fixed form
    ColorTransform colorTransform;
    ColorTable* colorTable = nullptr;
    int32_t biasX = 0;
    int32_t biasY = 0;
    PixelShaderInstance* shaderInstance = nullptr;
};

// The run x0 .. x1 - 1 of the source's current row into 'out'; false,
// writing nothing, without an instance.
bool shaderFillSpan(const RColor& source, int32_t x0, int32_t x1, RPixel* out);

// The build of kind 7 (part of RColor::buildCache) and its release.
void buildShader(RColor& source, const RasterSettings& settings);
void releaseShader(RColor& source);
void shaderSpan(RColor& source, int32_t x0, int32_t x1, RPixel* buffer);
void shaderPixel(RColor& source, int32_t x);

} // namespace render
