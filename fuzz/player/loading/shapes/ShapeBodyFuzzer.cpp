// Shape, morph-shape and glyph-outline bodies over arbitrary bytes, with
// the colour sources finished for a raster context: every read stays in the
// body and every record loop ends.

#include "base/SpinLock.h"
#include "fuzz/support/FuzzRasterHost.h"
#include "player/loading/shapes/MorphShapeReader.h"
#include "player/loading/shapes/ShapeParser.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/context/RasterContext.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace coreplayer;

namespace {

base::SpinLock g_lock;

using FuzzHost = fuzz::FuzzRasterHost;

template <class Reader>
void drain(Reader& reader)
{
    render::QuadCurve q;
    // A record reads at least one bit: the loop is bounded by the body.
    while (reader.nextRecord(q) != ShapeParser::kEndRecord) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static FuzzHost host;
    static render::CpuPixelStore store(g_lock, 8, 8, 2);
    render::RasterContext context(&host);
    context.attachTarget(&store, nullptr, 4);
    uint8_t mode = data[0];
    // A copy of exactly the body, so that any read past it is caught.
    std::vector<uint8_t> body(data + 1, data + size);
    render::MATRIX matrix;
    render::MATRIX::setScaleFixed(0x10000 / 5, 0x10000 / 5, matrix);
    if ((mode & 3) == 0) {
        ShapeParser p(nullptr, body.data(), 0, int32_t(body.size()), matrix);
        p.colorsHaveAlpha = mode & 4;
        p.extendedLines = mode & 8;
        p.lenientIndices = mode & 16;
        p.rasterContext = &context;
        if (p.readStyles())
            drain(p);
    } else if ((mode & 3) == 1) {
        MorphShapeReader r(nullptr, body.data(), int32_t(body.size()), matrix, uint32_t(mode) << 9);
        r.styles().extendedLines = mode & 8;
        r.styles().rasterContext = &context;
        if (r.readStyles())
            drain(r);
    } else {
        ShapeParser p(nullptr, body.data(), 0, int32_t(body.size()), matrix);
        p.readIndexWidths();
        drain(p);
    }
    return 0;
}
