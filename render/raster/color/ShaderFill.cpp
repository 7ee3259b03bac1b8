/*
 * Paints runs of pixels by having a pixel-shader instance evaluate them at points mapped through
 * the inverse matrix. The build derives the biases and the colour table from the stored inverse
 * and transform, so both must be set before it; the span and pixel procedures then share one
 * kernel. That kernel keeps its coordinates and output pointer in the instance, so two runs must
 * not use one instance at the same time.
 */
#include "render/raster/color/ShaderFill.h"

#include "render/raster/color/PointTransform.h"
#include "render/raster/color/RColor.h"
#include "render/raster/kernels/ColorTable.h"
#include "render/raster/rows/RasterRow.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

constexpr float kUnit = 1.0f / 65536.0f;

// Takes the lowest of p, q and 0, less half of what the length of (p, q) lacks of 65536. With p =
// 32768 and q = 0 that is 0 - 16384 = -16384; with p = -65536 and q = 0 it is -65536.
int32_t centreBias(int32_t p, int32_t q)
{
    double length = std::sqrt(double(p) * p + double(q) * q);
    return std::min({ p, q, 0 }) - int32_t(std::nearbyint((65536.0 - length) * 0.5));
}

void setLanes(PixelShaderInstance& instance, float x, float y, float ux, float uy)
{
    for (ShaderCoordinates& set : instance.coordinates) {
        for (int k = 0; k < 4; ++k) {
            set.laneX[k] = x + float(k) * ux;
            set.laneY[k] = y + float(k) * uy;
        }
    }
}

ShaderRecord& recordOf(const RColor& source) { return *static_cast<ShaderRecord*>(source.kindData); }

} // namespace

void RColor::setupShader(RColor& source, const ColorTransform* transform, const MATRIX& fillMatrix,
    PixelShaderInstance* instance)
{
    setKind(source, ColorKind::Shader);
    ShaderRecord& d = recordOf(source);
    d.fillMatrix = fillMatrix;
    if (instance) {
        instance->outputWidth = kMaxSpan;
        instance->outputHeight = 1;
        instance->outputFormat = PixelShaderInstance::kSpanOutputFormat;
        instance->outputReserved = 0;
        for (ShaderInputSlot& slot : instance->inputs) {
            slot = ShaderInputSlot {};
            slot.offsetX = slot.offsetY = -0.5f;
            slot.flags &= ~2u;
        }
    }
    d.shaderInstance = instance;
    if (transform)
        d.colorTransform = *transform;
    // The fill procedure of this kind does nothing, so the source has to count as see-through to
    // be painted by its span.
    source.seeThrough = 1;
}

bool shaderFillSpan(const RColor& source, int32_t x0, int32_t x1, RPixel* out)
{
    const ShaderRecord& d = recordOf(source);
    PixelShaderInstance* instance = d.shaderInstance;
    if (!instance)
        return false;
    const int32_t n = x1 - x0;
    // The shader point of the span's first pixel.
    int32_t px, py;
    transformPointSaturated(d.inverse, int32_t(uint32_t(x0) << 16), int32_t(uint32_t(source.row->y) << 16),
        px, py);
    px += d.biasX;
    py += d.biasY;
    // Every coordinate set steps one pixel along the row.
    const float ux = float(d.inverse.fx.a) * kUnit;
    const float uy = float(d.inverse.fx.b) * kUnit;
    for (ShaderCoordinates& set : instance->coordinates) {
        set.stepX = ux;
        set.stepY = uy;
        set.zero = 0;
        set.one = 1.0f;
        set.centreX = set.centreY = -0.5f;
    }
    // Whole blocks of four.
    setLanes(*instance, float(px) * kUnit + 0.5f, float(py) * kUnit + 0.5f, ux, uy);
    instance->output = out;
    // For n = 7 this is 4: one block of four runs, then three pixels go to out + 4 with the lanes
    // moved on by four steps.
    const int32_t whole = n & ~3;
    if (n > 3)
        instance->runSpan(whole, 1, 4);
    // The partial block.
    if (n & 3) {
        // Unsigned arithmetic lets these sums wrap without undefined overflow.
        int32_t hx = int32_t(uint32_t(px) + uint32_t(d.inverse.fx.a) * uint32_t(whole));
        int32_t hy = int32_t(uint32_t(py) + uint32_t(d.inverse.fx.b) * uint32_t(whole));
        setLanes(*instance, float(hx) * kUnit + 0.5f, float(hy) * kUnit + 0.5f, ux, uy);
        instance->output = out + whole;
        instance->runSpan(n & 3, 1, n & 3);
    }
    if (d.colorTable)
        applyColorTable(*d.colorTable, out, n);
    return true;
}

void buildShader(RColor& source, const RasterSettings& settings)
{
    ShaderRecord& d = recordOf(source);
    const MATRIX::Fixed& m = d.inverse.fx;
    d.biasX = centreBias(m.a, m.c);
    d.biasY = centreBias(m.b, m.d);
    delete d.colorTable;
    d.colorTable = makeColorTable(settings.contentVersion, d.colorTransform, source.seeThrough != 0);
    source.fill = noopFill;
    source.span = shaderSpan;
    source.pixel = shaderPixel;
}

void releaseShader(RColor& source)
{
    ShaderRecord& d = recordOf(source);
    // The instance is let go of, not deleted; the colour table belongs to the record.
    d.shaderInstance = nullptr;
    delete d.colorTable;
    d.colorTable = nullptr;
}

void shaderSpan(RColor& source, int32_t x0, int32_t x1, RPixel* buffer)
{
    // A run may not exceed kMaxSpan pixels, the size of this buffer.
    RPixel local[kMaxSpan] = {};
    if (shaderFillSpan(source, x0, x1, local))
        RColor::mixSpan(source, local, buffer, x1 - x0);
}

void shaderPixel(RColor& source, int32_t x)
{
    // Cleared first, so without an instance the colour is zero, not the previous pixel's.
    source.color = {};
    shaderFillSpan(source, x, x + 1, &source.color);
}

} // namespace render
