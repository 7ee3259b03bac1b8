// The coverage scan converter fed path elements from outside: each record
// is a kind byte and up to three points of two 32-bit 16.16 coordinates;
// the image is rendered when it is at most 4 MB. Coordinates at the limit
// must give error words, never a read or write outside the arrays, and
// every input must end in bounded time. The same outline drawn with every
// row through the per-row method must give the same image and error.

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/scaler/CoverageRasterizer.h"

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace fontengine;

namespace {

volatile uint32_t g_sink;

int32_t coordinate(const uint8_t* p, bool wide)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    // Mostly within a few hundred pixels, sometimes anywhere.
    return wide ? int32_t(v) : int32_t(v % (600u << 16)) - (300 << 16);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    uint32_t error = 0, rowError = 0;
    CoverageRasterizer raster(systemHeapContext(), &error);
    CoverageRasterizer rowByRow(systemHeapContext(), &rowError);
    rowByRow.setNestedContourPath(false);
    bool wide = data[0] & 1;
    uint32_t options = data[0] >> 1;
    RenderMode mode = RenderMode((data[0] >> 5) % 3);
    raster.reset();
    rowByRow.reset();
    PathPoint current{};
    for (size_t at = 1; at + 1 + 24 <= size; at += 25) {
        PathElement e;
        e.kind = PathKind(data[at] % 4 + 1);
        e.start = current;
        e.p1 = {coordinate(data + at + 1, wide), coordinate(data + at + 5, wide)};
        e.p2 = {coordinate(data + at + 9, wide), coordinate(data + at + 13, wide)};
        e.p3 = {coordinate(data + at + 17, wide), coordinate(data + at + 21, wide)};
        for (CoverageRasterizer* r : {&raster, &rowByRow}) {
            switch (e.kind) {
            case PathKind::Move: r->move(e); break;
            case PathKind::Line: r->line(e); break;
            case PathKind::Quadratic: r->quadratic(e); break;
            case PathKind::Cubic: r->cubic(e); break;
            }
        }
        current = e.kind == PathKind::Quadratic ? e.p2 : e.kind == PathKind::Cubic ? e.p3 : e.p1;
    }
    raster.close();
    rowByRow.close();
    raster.pixelBounds(mode, options);
    rowByRow.pixelBounds(mode, options);
    uint64_t bytes = raster.imageSize();
    if (bytes != rowByRow.imageSize())
        std::abort();
    if (bytes > 0 && bytes <= (4u << 20)) {
        std::vector<uint8_t> pixels(bytes), rowPixels(bytes);
        bool drawn = raster.render(pixels.data(), pixels.size());
        bool rowDrawn = rowByRow.render(rowPixels.data(), rowPixels.size());
        if (drawn != rowDrawn || error != rowError || (drawn && pixels != rowPixels))
            std::abort();
        g_sink = pixels[bytes / 2] + pixels[0] + pixels[bytes - 1];
    }
    g_sink = g_sink + error;
    return 0;
}
