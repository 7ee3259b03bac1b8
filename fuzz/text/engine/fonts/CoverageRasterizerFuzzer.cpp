// The coverage scan converter fed path elements from outside: each record
// is a kind byte and up to three points of two 32-bit 16.16 coordinates;
// the image is rendered when it is at most 4 MB. Coordinates at the limit
// must give error words, never a read or write outside the arrays, and
// every input must end in bounded time.

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/scaler/CoverageRasterizer.h"

#include <cstddef>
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
    uint32_t error = 0;
    CoverageRasterizer raster(systemHeapContext(), &error);
    bool wide = data[0] & 1;
    uint32_t options = data[0] >> 1;
    RenderMode mode = RenderMode((data[0] >> 5) % 3);
    raster.reset();
    PathPoint current{};
    for (size_t at = 1; at + 1 + 24 <= size; at += 25) {
        PathElement e;
        e.kind = PathKind(data[at] % 4 + 1);
        e.start = current;
        e.p1 = {coordinate(data + at + 1, wide), coordinate(data + at + 5, wide)};
        e.p2 = {coordinate(data + at + 9, wide), coordinate(data + at + 13, wide)};
        e.p3 = {coordinate(data + at + 17, wide), coordinate(data + at + 21, wide)};
        switch (e.kind) {
        case PathKind::Move: raster.move(e); current = e.p1; break;
        case PathKind::Line: raster.line(e); current = e.p1; break;
        case PathKind::Quadratic: raster.quadratic(e); current = e.p2; break;
        case PathKind::Cubic: raster.cubic(e); current = e.p3; break;
        }
    }
    raster.close();
    raster.pixelBounds(mode, options);
    uint64_t bytes = raster.imageSize();
    if (bytes > 0 && bytes <= (4u << 20)) {
        std::vector<uint8_t> pixels(bytes);
        raster.render(pixels.data(), pixels.size());
        g_sink = pixels[bytes / 2] + pixels[0] + pixels[bytes - 1];
    }
    g_sink = g_sink + error;
    return 0;
}
