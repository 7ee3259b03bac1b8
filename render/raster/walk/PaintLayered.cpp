// Painting the colours of a layer stack: the colours of one group are
// painted together into a temporary buffer, which takes the level's colour
// transform and is blended into what lies below with the level's mode.

#include "render/raster/blend/BlendMode.h"
#include "render/raster/blend/BlendShader.h"
#include "render/raster/blend/BlendSpan.h"
#include "render/raster/blend/FilterList.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/kernels/ColorTable.h"

#include <algorithm>

namespace render {

namespace {

bool inGroup(const RColor* c, int32_t level, uint16_t id)
{
    return c->layerStack && c->layerStack->count > level && c->layerStack->layerIds[level] == id;
}

// The first level from 'from' inward whose mode is not normal; 'count' when
// every one is.
int32_t nextBlendLevel(const FilterList& stack, int32_t from)
{
    int32_t level = std::max(from, 0);
    while (level < stack.count && stack.modes[level] == kBlendNormal)
        ++level;
    return level;
}

bool hasAlphaOrEraseFrom(const FilterList& stack, int32_t from)
{
    for (int32_t i = std::max(from, 0); i < stack.count; ++i)
        if (stack.modes[i] == kBlendAlpha || stack.modes[i] == kBlendErase)
            return true;
    return false;
}

} // namespace

int32_t RasterContext::paintLayered(RColor* const* p, int32_t n, int32_t x0, int32_t x1, RPixel* buffer, int32_t depth)
{
    if (n <= 0 || !p[n - 1]->layerStack)
        return n;
    // The group of the bottom colour at this depth.
    int32_t groupLevel = std::max(depth, 0);
    if (p[n - 1]->layerStack->count <= groupLevel)
        return n;
    uint16_t group = p[n - 1]->layerStack->layerIds[groupLevel];
    // Its colours, bottom up.
    while (n > 0 && inGroup(p[n - 1], groupLevel, group)) {
        RColor& bottom = *p[n - 1];
        FilterList& stack = *bottom.layerStack;
        // The next level inward that blends.
        int32_t level = nextBlendLevel(stack, depth + 1);
        int32_t mode = level < stack.count ? int32_t(stack.modes[level]) : int32_t(kBlendNormal);
        BlendShaderInstance* shader = level < stack.count && mode == kBlendShader && stack.shaders[level]
            ? stack.shaders[level]->forWorker(m_workerIndex)
            : nullptr;
        // Alpha and erase act only inside a group.
        if (depth < 0 && hasAlphaOrEraseFrom(stack, level)) {
            --n;
            continue;
        }
        // A group of several colours at that level.
        if (level < stack.count && n >= 2 && inGroup(p[n - 2], level, stack.layerIds[level])) {
            SpanPixels pixels;
            int32_t width = x1 - x0;
            fillPixels(pixels, width, RPixel {});
            n = paintLayered(p, n, x0, x1, pixels, level);
            if (ColorTable* table = stack.tables[level])
                applyColorTable(*table, pixels, width);
            blendSpan(pixels, buffer, width, mode, false, shader);
            continue;
        }
        // A single colour paints itself with the level's mode.
        uint8_t savedSeeThrough = bottom.seeThrough;
        uint8_t savedCurrent = stack.current;
        bottom.seeThrough = uint8_t(mode);
        bottom.blendShaderInput = shader;
        stack.current = uint8_t(std::min(level, stack.count - 1)) | FilterList::kSingleColour;
        bottom.span(bottom, x0, x1, buffer);
        bottom.seeThrough = savedSeeThrough;
        bottom.blendShaderInput = nullptr;
        stack.current = savedCurrent;
        --n;
    }
    // What is left for the caller.
    return n;
}

} // namespace render
