// Outlines and placement requests from outside through the distance-field
// rasterizer: the first bytes choose the request (font size, resolution,
// scales, rotation and pivot, origin, modes, cutoffs, LCD settings; any
// float bits, NaN, infinities and zero included), the rest are outline
// elements of five words (type, end point, control point), sometimes put on
// a coarse grid so that it has the straight edges and stems that outline
// hinting (alignment mode 3) works on. The outline is
// sometimes analysed (as every reference glyph of a font, then as a glyph),
// then prepared, placed and, when its image is below 1024 pixels a side,
// rendered into a glyph image whose extra words carry a pattern: the
// render must not touch them (nor anything past the pixels, which the
// sanitizer sees), and every input must end in bounded time.

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/distance/DistanceFieldRasterizer.h"
#include "text/engine/fonts/distance/GlyphImage.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace fontengine;
using namespace fontengine::distance;

namespace {

struct Reader {
    const uint8_t* p;
    size_t left;
    uint32_t word()
    {
        uint32_t v = 0;
        const size_t n = left < 4 ? left : 4;
        std::memcpy(&v, p, n);
        p += n;
        left -= n;
        return v;
    }
    float anyFloat()
    {
        uint32_t v = word();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    // Mostly ordinary values, sometimes any bits.
    double value(double range)
    {
        uint32_t v = word();
        if ((v & 0xF) == 0) {
            float f;
            std::memcpy(&f, &v, 4);
            return f;
        }
        return (double(v >> 4) / double(1u << 28) - 0.5) * 2 * range;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 64 || size > 8192)
        return 0;
    Reader in{data, size};
    PlacementRequest q;
    q.fontSize = in.value(200);
    q.dpi = (in.word() & 1) ? 72 : in.value(600);
    q.xScale = in.value(4);
    q.yScale = in.value(4);
    q.angle = (in.word() & 3) ? 0 : in.value(7);
    q.pivotX = in.value(100);
    q.pivotY = in.value(100);
    q.originX = in.value(100);
    q.originY = in.value(100);
    const uint32_t modes = in.word();
    q.subPixelMode = int32_t(modes % 6);
    q.alignmentMode = int32_t((modes >> 3) % 4);
    q.fringeFilter = (modes >> 5) & 1;
    const bool pixelCentre = (modes >> 6) & 1;
    const bool stroked = (modes >> 7) & 1;
    const bool onGrid = (modes >> 9) & 1;
    q.lowCutoff = float(in.value(3));
    q.highCutoff = float(in.value(3));
    q.lcdSharpness = in.anyFloat();

    GlyphOutline outline;
    outline.kind = stroked ? OutlineKind::Stroked : OutlineKind::Filled;
    outline.strokeWidth = float(in.value(200));
    outline.emScale = float(in.value(4000));
    outline.character = int32_t(in.word() & 0xFFFF);
    for (uint16_t& v : outline.alignment.values)
        v = uint16_t(in.word());
    outline.alignment.flags = in.word() & 3;
    std::vector<OutlineElement> elements;
    bool first = true;
    while (in.left >= 20) {
        OutlineElement e;
        e.type = ElementType(in.word() % 4);
        e.x = float(in.value(1000));
        e.y = float(in.value(1000));
        e.cx = float(in.value(1000));
        e.cy = float(in.value(1000));
        if (onGrid) {
            e.x = std::round(e.x / 64) * 64;
            e.y = std::round(e.y / 64) * 64;
            e.cx = std::round(e.cx / 64) * 64;
            e.cy = std::round(e.cy / 64) * 64;
        }
        if (first) {
            outline.xMin = outline.xMax = e.x;
            outline.yMin = outline.yMax = e.y;
            first = false;
        }
        outline.xMin = e.x < outline.xMin ? e.x : outline.xMin;
        outline.xMax = e.x > outline.xMax ? e.x : outline.xMax;
        outline.yMin = e.y < outline.yMin ? e.y : outline.yMin;
        outline.yMax = e.y > outline.yMax ? e.y : outline.yMax;
        elements.push_back(e);
    }
    outline.elementCount = int32_t(elements.size());
    outline.elements = elements.data();

    FontEngineContext* heap = systemHeapContext();
    DistanceFieldRasterizer* r = DistanceFieldRasterizer::create(heap, nullptr);
    if (modes & 0x100) {
        // The outline as every reference glyph of a font, then analysed
        // as a glyph of its own.
        FontAlignmentZones* zones = r->analyzeFont(&outline, [](void* font, int32_t) {
            return static_cast<GlyphOutline*>(font);
        }, nullptr);
        r->analyzeGlyph(zones, &outline);
        r->freeFontZones(zones);
    }
    PreparedGlyphOutline* prepared = r->prepareOutline(&outline);
    RenderParameters params;
    ImagePlacement at;
    ScalesAndShifts scales;
    PlacementRecord record;
    r->placeGlyph(prepared, q, params, at, scales, &record, pixelCentre);
    ImagePlacement again;
    AlignmentShifts shifts;
    r->replaceGlyph(q, record, again, shifts, pixelCentre);
    if (at.width < 1024 && at.height < 1024 && uint32_t(at.width) * at.height <= 512 * 512) {
        const uint16_t format = q.subPixelMode == 0 ? 0 : 1;
        GlyphImage* image = GlyphImage::create(heap, format, at.width, at.height, kPlacementRecordWords);
        if (image) {
            for (uint32_t k = 0; k < kPlacementRecordWords; ++k)
                image->extra[k] = 0xA5A5A5A5u ^ k;
            r->render(prepared, params, image);
            for (uint32_t k = 0; k < kPlacementRecordWords; ++k)
                if (image->extra[k] != (0xA5A5A5A5u ^ k))
                    std::abort();
            if (image->width != at.width || image->height != at.height || image->format != format)
                std::abort();
            GlyphImage::destroy(heap, image);
        }
    }
    r->freePrepared(prepared);
    DistanceFieldRasterizer::destroy(r);
    return 0;
}
