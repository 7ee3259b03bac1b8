/*
 * Parses the options of the distance-field mode into a DistanceRequest, then draws that one glyph,
 * prints its placement figures and writes its image as a PNG. parseDistanceRequest runs first and
 * leaves an exit status when an option is bad; runDistanceRequest takes the finished request and
 * does no range checks of its own. The outlines, rasterizer, zones and image made for a request
 * last for that one call.
 */
#include "tools/fontprobe/DistanceProbe.h"

#include "text/engine/fonts/distance/DistanceFieldRasterizer.h"
#include "text/engine/fonts/distance/GlyphImage.h"
#include "text/engine/fonts/distance/ScalerGlyphOutlines.h"
#include "tools/fontprobe/GlyphProbe.h"
#include "tools/fontprobe/GrayPng.h"
#include "base/commandline/ToolOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace fontengine;
using namespace fontengine::distance;

namespace fontprobe {

namespace {

// Reads the whole of "LOW,HIGH" and leaves both outputs untouched unless all of it is accepted.
bool parseCutoffs(const std::string& text, float* low, float* high)
{
    const char* s = text.c_str();
    char* end = nullptr;
    const double a = std::strtod(s, &end);
    // strtod leaves end at its start when it finds no number, so ",1" fails here; "1;2" fails on
    // the missing comma.
    if (end == s || *end != ',')
        return false;
    const char* second = end + 1;
    const double b = std::strtod(second, &end);
    // Written as !(a <= b) so that a NaN, which compares false, is refused as well. Once a <= b
    // holds, one lower and one upper test keep both within -64..64.
    if (end == second || *end || !(a <= b) || a < -64 || b > 64)
        return false;
    *low = float(a);
    *high = float(b);
    return true;
}

} // namespace

bool parseDistanceRequest(const qorex::tools::ToolOptions& options, DistanceRequest& r, int& status)
{
    const std::string glyph = options.value("glyph").value_or("");
    if (!options.has("glyph") || !parseGlyphNumber(glyph, &r.glyph)) {
        status = options.badValue("glyph", glyph, "a glyph number from 0 to 65535");
        return false;
    }
    if (!options.has("size")) {
        status = qorex::tools::usageError(options.spec().name, "--df needs --size PX");
        return false;
    }
    // The option is read as 64 bits and narrowed below; the range 0 to 3 makes that lossless.
    int64_t align = 0;
    if (!options.number("size", 0.01, 4096, r.size, status) || !options.number("dpi", 1, 10000, r.dpi, status)
        || !options.integer("align", 0, 3, align, status))
        return false;
    r.align = int32_t(align);
    // The default goes through the same parser as a given value, so low and high are set in either
    // case.
    const std::string csm = options.value("csm").value_or("-0.5,0.5");
    if (!parseCutoffs(csm, &r.low, &r.high)) {
        status = options.badValue("csm", csm, "two numbers LOW,HIGH with LOW <= HIGH, within -64..64");
        return false;
    }
    r.lcd = options.has("lcd");
    r.png = options.value("png").value_or("");
    if (r.png.empty()) {
        status = qorex::tools::usageError(options.spec().name, "--df needs --png FILE");
        return false;
    }
    return true;
}

// The result is false only when writePng fails. Engine errors travel through error, and a glyph
// without an image still gets its placement printed and returns true.
bool runDistanceRequest(FontEngineContext* context, FontFace* face, const DistanceRequest& r, uint32_t* error)
{
    ScalerGlyphOutlines* outlines = ScalerGlyphOutlines::create(context, error, face);
    DistanceFieldRasterizer* rasterizer = DistanceFieldRasterizer::create(context, nullptr);
    if (!outlines || !rasterizer) {
        DistanceFieldRasterizer::destroy(rasterizer);
        ScalerGlyphOutlines::destroy(outlines);
        return true;
    }
    // Alignment 0 needs no zones, so the font analysis is skipped and the drawing gets a null
    // pointer.
    FontAlignmentZones* zones = r.align == 0 ? nullptr
                                             : rasterizer->analyzeFont(outlines, ScalerGlyphOutlines::fetchGlyph,
                                                                       ScalerGlyphOutlines::releaseGlyph);
    PlacementRequest q;
    q.fontSize = r.size;
    q.dpi = r.dpi;
    q.yScale = -1;  // y downwards in the image
    q.alignmentMode = r.align;
    q.subPixelMode = r.lcd ? kSubPixelHorizontal : kSubPixelGrey;
    q.lowCutoff = r.low;
    q.highCutoff = r.high;
    q.fringeFilter = r.lcd;
    DistanceGlyph drawn;
    drawDistanceGlyph(rasterizer, outlines, zones, r.glyph, q, drawn, error);
    bool written = true;
    const ImagePlacement& p = drawn.placement;
    std::printf("placement %d %d %u %u %d\n", p.x, p.y, p.width, p.height, p.subPixelPhase);
    std::printf("shifts %.6f %.6f\n", drawn.scales.xShift, drawn.scales.yShift);
    uint32_t words[kPlacementRecordWords];
    // The record is viewed as raw 32-bit words: the first prints as an integer, and each later one
    // is copied into a float. memcpy does this without breaking the aliasing rules.
    std::memcpy(words, &drawn.record, sizeof(words));
    std::printf("record %u", words[0]);
    for (uint32_t k = 1; k < kPlacementRecordWords; ++k) {
        float v;
        std::memcpy(&v, &words[k], sizeof(v));
        std::printf(" %.6g", double(v));
    }
    std::printf("\n");
    if (GlyphImage* image = drawn.image) {
        const int32_t w = image->width, h = image->height;
        if (image->format == GlyphImage::kArgb) {
            std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    // Alpha is dropped and the rest reordered to bytes: 0xFF102030 becomes 0x10,
                    // 0x20, 0x30. A row is therefore w * 3 bytes long.
                    const uint32_t v = image->argbAt(x, y);
                    uint8_t* out = &rgb[(size_t(y) * w + x) * 3];
                    out[0] = uint8_t(v >> 16);
                    out[1] = uint8_t(v >> 8);
                    out[2] = uint8_t(v);
                }
            written = writePng(r.png, w, h, 3, rgb.data(), w * 3);
        } else {
            written = writePng(r.png, w, h, 1, image->pixels, w);
        }
        GlyphImage::destroy(context, image);
    }
    // The zones came from the rasterizer and are given back to it, so this has to come before it
    // is destroyed.
    rasterizer->freeFontZones(zones);
    DistanceFieldRasterizer::destroy(rasterizer);
    ScalerGlyphOutlines::destroy(outlines);
    return written;
}

} // namespace fontprobe
