// Solid sources (kind 0): set-up, the per-target build, the fills and the span.

#include "render/raster/color/RColor.h"

#include "render/raster/blend/BlendSpan.h"
#include "render/raster/blend/FilterList.h"
#include "render/raster/kernels/SpanKernels.h"
#include "render/raster/rows/RowProcs.h"

#include <algorithm>
#include <cstring>

namespace render {

void RColor::setupSolid(RColor& source, const ColorTransform* transform, int32_t red, int32_t green, int32_t blue,
    int32_t alpha)
{
    uint32_t word = uint32_t(alpha & 0xff) << 24 | uint32_t(red & 0xff) << 16 | uint32_t(green & 0xff) << 8 | uint32_t(blue & 0xff);
    if (transform && transform->kind != ColorTransform::kIdentity)
        word = ColorTransform::applyToColor(*transform, word);
    RPixel c = RPixel::fromWord(word);
    if (c.alpha > 254) {
        source.seeThrough = 0;
    } else {
        uint32_t a1 = c.alpha + 1u;
        c.blue = uint16_t((c.blue * a1) >> 8);
        c.green = uint16_t((c.green * a1) >> 8);
        c.red = uint16_t((c.red * a1) >> 8);
        source.seeThrough = 1;
    }
    source.color = c;
    setKind(source, ColorKind::Solid);
}

void solidFill16(RColor& source, int32_t x0, int32_t x1, bool);
void solidFill32(RColor& source, int32_t x0, int32_t x1, bool opaque);
void solidSpan(RColor& source, int32_t x0, int32_t x1, RPixel* buffer);

// The procedures for the row's format and the kind data (allocated by the
// caller): a 4x4 pattern of 16-bit pixels or one 32-bit word.
void buildSolid(RColor& source, const RasterRow& row)
{
    source.fill = row.format == kRasterFormat16 ? solidFill16 : solidFill32;
    source.span = solidSpan;
    source.pixel = defaultPixel;
    uint32_t v = source.color.toWord();
    if (row.format != kRasterFormat16) {
        std::memcpy(source.kindData, &v, 4);
        return;
    }
    auto q = [](uint32_t s) { return std::min<uint32_t>(s >> 3, 31); };
    uint16_t pattern[16];
    uint32_t r = (v >> 16) & 0xff, g = (v >> 8) & 0xff, b = v & 0xff;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            uint32_t d = kDitherMatrix[row][col];
            pattern[row * 4 + col] = uint16_t(q(r + d) << 10 | q(g + d) << 5 | q(b + d));
        }
    std::memcpy(source.kindData, pattern, sizeof(pattern));
}

void solidFill16(RColor& source, int32_t x0, int32_t x1, bool)
{
    const RasterRow& target = *source.row;
    const uint16_t* pattern = static_cast<const uint16_t*>(source.kindData) + (target.y & 3) * 4;
    uint16_t* row = reinterpret_cast<uint16_t*>(target.pixels);
    for (int32_t x = x0; x < x1; ++x)
        row[x] = pattern[(x + target.xOffset) & 3];
}

void solidFill32(RColor& source, int32_t x0, int32_t x1, bool opaque)
{
    uint32_t v;
    std::memcpy(&v, source.kindData, 4);
    if (opaque)
        v |= 0xff000000u;
    fillRow32(reinterpret_cast<uint32_t*>(source.row->pixels) + x0, x1 - x0, v);
}

// See-through values of 2 and above are a layer level's blend mode: the
// level tables take the colour once and the constant colour is blended.
void solidSpan(RColor& source, int32_t x0, int32_t x1, RPixel* buffer)
{
    if (source.seeThrough < 2) {
        compositeSolidSpan(source.color, buffer, x1 - x0);
        return;
    }
    RPixel colour = source.color;
    if (source.layerStack)
        applyLevelTables(*source.layerStack, &colour, 1);
    blendSpan(&colour, buffer, x1 - x0, source.seeThrough, true, source.blendShaderInput);
}

} // namespace render
