// Writer-made style tables followed by arbitrary shape records, read by the
// shape parser and built into edges and strokes: plain, as a clip layer,
// for hit testing, as a glyph outline and through a scale-nine mapping.
// Every read stays in the body, every record loop ends, and every edge a
// build makes runs top to bottom with a colour source.

#include "base/SpinLock.h"
#include "fuzz/player/display/draw/ShapeEdgesFuzzStyles.h"
#include "fuzz/support/FuzzRasterHost.h"
#include "player/display/nodedraw/Scale9Mapping.h"
#include "player/display/nodedraw/ShapeEdges.h"
#include "player/loading/shapes/ShapeParser.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "render/raster/primitives/RasterPool.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace coreplayer;

namespace {

base::SpinLock g_lock;

using FuzzHost = fuzz::FuzzRasterHost;

void checkEdges(const render::REdge* e)
{
    for (int n = 0; e; e = e->next, ++n) {
        if (e->anchor1.y >= e->anchor2.y || !e->color1 || n > 50000000)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static FuzzHost host;
    static render::CpuPixelStore store(g_lock, 8, 8, 2);
    static const std::vector<uint8_t> prefixes[4] = { fuzzStylePrefix(0), fuzzStylePrefix(1), fuzzStylePrefix(2), fuzzStylePrefix(3) };
    const uint8_t mode = data[0];
    std::vector<uint8_t> body = prefixes[mode & 3];
    const bool extended = fuzzStyleVersion(mode & 3) == 4;
    body.insert(body.end(), data + 1, data + size);

    render::RasterContext context(&host);
    context.attachTarget(&store, nullptr, 4);
    render::MATRIX matrix;
    render::MATRIX::setScaleFixed(0x10000 / 5, 0x10000 / 5, matrix);
    if (mode & 0x40)
        render::MATRIX::set(matrix, 0.1, 0.15, -0.15, 0.1, 40, 40);
    Scale9Mapping nine;
    nine.init(false, matrix);
    render::MATRIX half;
    render::MATRIX::setScaleFixed(0x8000, 0x8000, half);
    const bool scale9 = (mode & 4) && nine.build(half, { 0, 4000, 0, 4000 }, { 1000, 3000, 1000, 3000 });

    render::RColor* colors = nullptr;
    {
        ShapeParser p(nullptr, body.data(), 0, int32_t(body.size()), matrix);
        p.colorsHaveAlpha = true;
        p.extendedLines = extended;
        p.rasterContext = &context;
        p.colorList = &colors;
        p.scale9 = scale9 ? &nine : nullptr;
        p.fillRuleFlag = mode & 0x80;
        render::RasterPool pool;
        render::EdgeDisplayState display;
        display.antialias = 4;
        ShapeEdgeRequest r;
        r.pool = &pool;
        r.host = &host;
        r.display = &display;
        r.mask = mode & 8;
        r.hitTestOnly = mode & 16;
        r.styleTables = !(mode & 32);
        render::RColor glyph;
        r.glyphColor = &glyph;
        render::REdge* edges = nullptr;
        buildShapeEdges(p, r, edges);
        checkEdges(edges);
    }
    freeColorList(colors);
    return 0;
}
