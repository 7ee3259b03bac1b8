// Placement: the pixel size, the alignment of stems, baseline and top zone
// to the pixel grid, the image box and the render transform; and the
// re-placement of a rendered image at another origin from its record.

#include "base/Saturating.h"
#include "text/engine/fonts/distance/DistanceFieldRasterizer.h"

#include <algorithm>
#include <cmath>

namespace fontengine::distance {

namespace {

constexpr double kSixth = 1.0 / 6;
constexpr double kThird = 1.0 / 3;
constexpr double kThirdsMargin = 1.6666666;

// What placement needs of an outline, prepared or not.
struct OutlineFrame {
    float scale, emScale, offsetX, offsetY;
    DecodedAlignment alignment;
};

OutlineFrame frameOf(const PreparedGlyphOutline& p) { return {p.scale, p.emScale, p.offsetX, p.offsetY, p.alignment}; }

// The snapping shift of a stem or baseline at 'v' into (-0.5, 0.5], and
// with thirds into [-1/6, 1/6) with the phase it selects.
double snapShift(double v, bool pixelCentre, bool thirds, int32_t& phase)
{
    double s = pixelCentre ? std::floor(v) + 0.5 - v : 0.495 - (v - std::floor(v));
    if (s <= -0.5)
        s += 1;
    else if (s > 0.5)
        s -= 1;
    if (thirds) {
        if (s < -kSixth) {
            phase = 2;
            s += kThird;
        } else if (s >= kSixth) {
            phase = 0;
            s -= kThird;
        }
    }
    return s;
}

// int32 of a double the way the placement's (int) casts read it, saturated.
double truncated(double v) { return double(base::saturatingToInt32(v)); }

// A spacing or zone height rounded to whole pixels with 'bias' (0.5, or
// 0.8 for heights) or to thirds. The magnitude is rounded, so that a
// negative scale (y downwards) rounds as its positive twin does.
double roundSpan(double v, bool thirds, double bias)
{
    const double magnitude = std::fabs(v);
    const double rounded = thirds ? truncated(3 * magnitude + 0.5) / 3 : truncated(magnitude + bias);
    return v < 0 ? -rounded : rounded;
}

struct Box {
    int32_t start;
    uint16_t size;
};
// One axis of the image box: the linear part's extent [lo, hi] at
// translation t, with the plain or the thirds margins.
Box boxAxis(double lo, double hi, double t, bool thirds)
{
    const double extent = hi - lo;
    const double size = hi == lo ? 0 : truncated(extent + (thirds ? kThirdsMargin : 1));
    const double start = std::floor(lo + t + (thirds ? kSixth : 0.5));
    return {base::saturatingToInt32(start), uint16_t(std::clamp(size, 0.0, 65535.0))};
}

struct Linear {
    double xx, xy, yx, yy;
};
// Steps 6 and the translation relative to the box: the unit square's
// corners under the linear part.
void placeBox(const Linear& l, double tx, double ty, bool xThirds, bool yThirds, ImagePlacement& placement)
{
    const double xs[4] = {0, l.xx, l.xy, l.xx + l.xy};
    const double ys[4] = {0, l.yx, l.yy, l.yx + l.yy};
    const auto [xlo, xhi] = std::minmax_element(xs, xs + 4);
    const auto [ylo, yhi] = std::minmax_element(ys, ys + 4);
    Box bx = boxAxis(*xlo, *xhi, tx, xThirds), by = boxAxis(*ylo, *yhi, ty, yThirds);
    placement.x = bx.start;
    placement.y = by.start;
    placement.width = bx.size;
    placement.height = by.size;
}

bool horizontalThirdsBox(int32_t mode, int32_t align)
{
    return mode == 1 || mode == 2 || (mode == 0 && align == 2);
}
bool verticalLcd(int32_t mode) { return mode == 3 || mode == 4; }

// Hinted glyphs (alignment mode 3, unrotated) are placed at the whole-pixel
// origin, so that the hinting's pixel boundaries are the device's.
struct Origin {
    double x, y;
};
Origin placedOrigin(const PlacementRequest& q)
{
    if (q.alignmentMode != kAlignHinting || q.angle != 0)
        return {q.originX, q.originY};
    return {std::floor(q.originX + 0.5), std::floor(q.originY + 0.5)};
}

struct Snapped {
    double tx, ty;
    double xShift = 0, yShift = 0;
    int32_t phase = 1;
    bool xApplied = false, yApplied = false;
};

// Steps 3 and 4 for an unrotated glyph at scales (rx, ry), ry0 being the
// unaligned y scale.
Snapped translateAndSnap(double originX, double originY, double rx, double ry, double ry0, float offsetX, float offsetY,
                         bool snapX, double stemX, bool snapY, double baselineY, bool xThirds, bool yThirds,
                         bool pixelCentre)
{
    Snapped r;
    r.tx = originX - rx * offsetX;
    r.ty = originY - ry * offsetY;
    if (pixelCentre) {
        r.tx -= 0.5;
        r.ty -= 0.5;
    }
    if (snapX) {
        r.xShift = snapShift(r.tx + rx * stemX, pixelCentre, xThirds, r.phase);
        r.tx += r.xShift;
        r.xApplied = true;
    }
    if (snapY) {
        r.ty += (ry0 - ry) * (baselineY - offsetY);
        r.yShift = snapShift(ry * baselineY + r.ty, pixelCentre, yThirds, r.phase);
        r.ty += r.yShift;
        r.yApplied = true;
    }
    return r;
}

void place(const OutlineFrame& f, const PlacementRequest& q, RenderParameters& out, ImagePlacement& placement,
           ScalesAndShifts& scales, PlacementRecord* record, bool pixelCentre)
{
    const int32_t align = q.alignmentMode, mode = q.subPixelMode;
    const bool aligned = align == 1 || align == 2;
    const bool rotated = q.angle != 0;
    // 1. Pixel size and scales.
    const double ps = q.dpi != 72 ? q.fontSize * (q.dpi / 72) : q.fontSize;
    const double m = ps / f.emScale;
    const double rx0 = m * q.xScale, ry0 = m * q.yScale;
    double rx = rx0, ry = ry0;
    // 2. Stem spacing and zone height to whole pixels (or thirds).
    const bool xThirds = align == 2 && (mode == 0 || mode == 1 || mode == 2);
    const bool yThirds = align == 2 && verticalLcd(mode);
    const bool alignX = !rotated && aligned && (f.alignment.flags & alignmentflags::kX);
    const bool alignY = !rotated && aligned && (f.alignment.flags & alignmentflags::kY);
    double stemX = 0, baselineY = 0;
    if (alignX) {
        stemX = f.offsetX + double(f.emScale) * f.alignment.values[0];
        const double q2 = double(f.emScale) * f.alignment.values[2] * rx;
        if (q2 != 0) {
            const double rounded = roundSpan(q2, xThirds, 0.5);
            if (rounded != 0)
                rx *= rounded / q2;
        }
    }
    if (alignY) {
        baselineY = f.offsetY + double(f.emScale) * f.alignment.values[1];
        const double z = double(f.emScale) * f.alignment.values[3] * ry;
        if (z != 0) {
            const double rounded = roundSpan(z, yThirds, 0.8);
            if (rounded != 0)
                ry *= rounded / z;
        }
    }
    Linear linear{rx, 0, 0, ry};
    Snapped t{};
    if (!rotated) {
        // 7 (taken before the box, so that the box holds the glyph), 3 and 4.
        const Origin o = placedOrigin(q);
        t = translateAndSnap(o.x, o.y, rx, ry, ry0, f.offsetX, f.offsetY, alignX, stemX, alignY, baselineY, xThirds,
                             yThirds, pixelCentre);
    } else {
        // 5. Turned about the pivot, unaligned.
        const double c = std::cos(q.angle), s = std::sin(q.angle);
        if (rx == 0 || ry == 0) {
            linear = {0, 0, 0, 0};
            t.tx = q.originX;
            t.ty = q.originY;
        } else {
            linear = {c * rx, -s * ry, s * rx, c * ry};
            double ux = q.originX - rx * f.offsetX, uy = q.originY - ry * f.offsetY;
            if (pixelCentre) {
                ux -= 0.5;
                uy -= 0.5;
            }
            const double dx = ux - q.pivotX, dy = uy - q.pivotY;
            t.tx = q.pivotX + c * dx - s * dy;
            t.ty = q.pivotY + s * dx + c * dy;
        }
    }
    // 6. The image box; the translation relative to it.
    placeBox(linear, t.tx, t.ty, horizontalThirdsBox(mode, align), verticalLcd(mode), placement);
    placement.subPixelPhase = t.phase;
    // 8. The render parameters and the record.
    out.xx = linear.xx;
    out.xy = linear.xy;
    out.yx = linear.yx;
    out.yy = linear.yy;
    out.x0 = t.tx - placement.x;
    out.y0 = t.ty - placement.y;
    out.subPixelMode = mode;
    out.alignmentMode = rotated ? 0 : align;
    out.lowCutoff = q.lowCutoff;
    out.highCutoff = q.highCutoff;
    out.fringeFilter = q.fringeFilter;
    out.lcdSharpness = q.lcdSharpness;
    out.renderScale = float(std::max(std::fabs(rx), std::fabs(ry)));
    scales.unalignedScaleX = float(rx0 * f.scale);
    scales.unalignedScaleY = float(ry0 * f.scale);
    scales.alignedScaleX = float(rx * f.scale);
    scales.alignedScaleY = float(ry * f.scale);
    scales.xShift = t.xShift;
    scales.yShift = t.yShift;
    if (!record)
        return;
    record->flags = (aligned ? placementflags::kAligned : 0)
                    | (horizontalThirdsBox(mode, align) ? placementflags::kHorizontalThirdsBox : 0)
                    | (verticalLcd(mode) ? placementflags::kVerticalLcd : 0)
                    | (align == 2 ? placementflags::kThirds : 0) | (t.xApplied ? placementflags::kXApplied : 0)
                    | (t.yApplied ? placementflags::kYApplied : 0);
    record->stemX = float(stemX);
    record->baselineY = float(baselineY);
    record->offsetX = f.offsetX;
    record->offsetY = f.offsetY;
    record->alignedScaleX = float(rx);
    record->alignedScaleY = float(ry);
    record->unalignedScaleY = float(ry0);
    record->unalignedScaleXN = scales.unalignedScaleX;
    record->unalignedScaleYN = scales.unalignedScaleY;
    record->alignedScaleXN = scales.alignedScaleX;
    record->alignedScaleYN = scales.alignedScaleY;
}

} // namespace

void DistanceFieldRasterizer::placeGlyph(const PreparedGlyphOutline* prepared, const PlacementRequest& request,
                                         RenderParameters& parameters, ImagePlacement& placement,
                                         ScalesAndShifts& scales, PlacementRecord* record, bool pixelCentre)
{
    parameters = {};
    placement = {};
    scales = {};
    if (!prepared)
        return;
    place(frameOf(*prepared), request, parameters, placement, scales, record, pixelCentre);
}

bool DistanceFieldRasterizer::placeOutline(const GlyphOutline* outline, const PlacementRequest& request,
                                           RenderParameters& parameters, ImagePlacement& placement,
                                           ScalesAndShifts& scales, PlacementRecord* record, bool pixelCentre)
{
    // The normalization of prepareOutline, without its elements; a null
    // header clears the results.
    PreparedGlyphOutline* header = nullptr;
    if (outline) {
        GlyphOutline bare = *outline;
        bare.elementCount = 0;
        bare.elements = nullptr;
        header = prepareOutline(&bare);
    }
    placeGlyph(header, request, parameters, placement, scales, record, pixelCentre);
    freePrepared(header);
    return header != nullptr;
}

void DistanceFieldRasterizer::replaceGlyph(const PlacementRequest& request, const PlacementRecord& r,
                                           ImagePlacement& placement, AlignmentShifts& shifts, bool pixelCentre)
{
    const bool thirds = r.flags & placementflags::kThirds;
    const bool hBox = r.flags & placementflags::kHorizontalThirdsBox;
    const bool vLcd = r.flags & placementflags::kVerticalLcd;
    // A hinted image was rendered at a whole-pixel origin and moves by whole pixels.
    const Origin o = placedOrigin(request);
    Snapped t = translateAndSnap(o.x, o.y, r.alignedScaleX, r.alignedScaleY, r.unalignedScaleY,
                                 r.offsetX, r.offsetY, r.flags & placementflags::kXApplied, r.stemX,
                                 r.flags & placementflags::kYApplied, r.baselineY, thirds && !vLcd, thirds && vLcd,
                                 pixelCentre);
    placement = {};
    placeBox(Linear{r.alignedScaleX, 0, 0, r.alignedScaleY}, t.tx, t.ty, hBox, vLcd, placement);
    placement.subPixelPhase = t.phase;
    shifts.xShift = t.xShift;
    shifts.yShift = t.yShift;
}

} // namespace fontengine::distance
