// Rendering and the analysis grid: the polyline, the distance band, the
// winding sign (or the stroke offset), then the mapping of signed
// distances to coverage.

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/distance/DistanceFieldRasterizer.h"
#include "text/engine/fonts/distance/DistanceSampling.h"
#include "text/engine/fonts/distance/GlyphImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace fontengine::distance {

namespace {

// Images this large are never rendered (the glyph code draws them as
// outlines instead).
constexpr int32_t kMaxImageSide = 1024;

struct Cutoffs {
    float low, high, k;
};
Cutoffs cutoffs(float low, float high) { return {low, high, high == low ? 0.0f : 1 / (high - low)}; }

// A ramp value between the cutoffs as a level: NaN (from NaN cutoffs) and
// anything below 0 give 0, anything above 255 gives 255.
int32_t level(float x)
{
    return !(x > 0) ? 0 : x >= 255 ? 255 : int32_t(x);
}

void mapGrey(const SampleGrid& grid, const Cutoffs& c, uint8_t* pixels)
{
    const size_t n = size_t(grid.columns) * size_t(grid.rows);
    for (size_t p = 0; p < n; ++p) {
        const float v = grid.values[p];
        pixels[p] = v < c.low ? 0 : v >= c.high ? 255 : uint8_t(level((c.k * v - c.k * c.low) * 255));
    }
}

// floor(weight x value) for the three luminance weights.
struct LuminanceTables {
    std::array<uint8_t, 256> r, g, b;
};
const LuminanceTables& luminanceTables()
{
    static const LuminanceTables tables = [] {
        LuminanceTables t;
        for (int x = 0; x < 256; ++x) {
            t.r[x] = uint8_t(std::floor(0.299 * x));
            t.g[x] = uint8_t(std::floor(0.587 * x));
            t.b[x] = uint8_t(std::floor(0.114 * x));
        }
        return t;
    }();
    return tables;
}

int32_t channel(float v, const Cutoffs& c)
{
    if (v < c.low)
        return 0;
    if (v >= c.high)
        return 255;
    return level(std::floor((c.k * v - c.k * c.low) * 255 + 0.5f));
}

// Three samples a pixel, centred on sample 3i; colour fringes limited to a
// total deviation from the pixel's luminance of (1 - sharpness) x 64.
void mapHorizontalLcd(const SampleGrid& grid, const Cutoffs& c, bool fringeFilter, float sharpness, uint32_t* pixels)
{
    const LuminanceTables& lum = luminanceTables();
    const float sharp = std::isnan(sharpness) ? 0.0f : std::clamp(sharpness, 0.0f, 1.0f);
    const int32_t limit = int32_t((1 - sharp) * 64);
    const int32_t width = grid.columns / 3;
    for (int32_t j = 0; j < grid.rows; ++j) {
        const float* row = grid.values + size_t(j) * size_t(grid.columns);
        uint32_t* out = pixels + size_t(j) * size_t(width);
        for (int32_t i = 0; i < width; ++i) {
            const float centre = row[3 * i], next = row[3 * i + 1];
            int32_t ch[3] = {i == 0 ? 0 : channel(row[3 * i - 1], c), channel(centre, c), channel(next, c)};
            if (ch[0] == 0 && centre < c.low && next < c.low) {
                out[i] = 0;
                continue;
            }
            if (ch[0] == 255 && centre > c.high && next > c.high) {
                out[i] = 0xFFFFFFFFu;
                continue;
            }
            if (fringeFilter && !(ch[0] == ch[1] && ch[1] == ch[2])) {
                const int32_t l = lum.r[ch[0]] + lum.g[ch[1]] + lum.b[ch[2]];
                const int32_t sum = std::abs(ch[0] - l) + std::abs(ch[1] - l) + std::abs(ch[2] - l);
                if (sum > limit)
                    for (int32_t& x : ch)
                        x = l + (x - l) * limit / sum;
            }
            out[i] = 0xFF000000u | uint32_t(ch[0]) << 16 | uint32_t(ch[1]) << 8 | uint32_t(ch[2]);
        }
    }
}

// A grid of columns x rows floats from the memory record; null on failure.
float* allocateGrid(FontEngineContext* memory, int32_t columns, int32_t rows)
{
    return static_cast<float*>(memory->allocate(memory, size_t(columns) * size_t(rows) * sizeof(float)));
}

struct GridOwner {
    FontEngineContext* memory;
    float* values;
    ~GridOwner()
    {
        if (values)
            memory->free(memory, values);
    }
};

} // namespace

void DistanceFieldRasterizer::render(const PreparedGlyphOutline* prepared, const RenderParameters& p, GlyphImage* image)
{
    if (!image)
        return;
    // 1. Clear; stop on an empty image or a refused outline.
    std::memset(image->pixels, 0, image->pixelBytes());
    const int32_t width = image->width, height = image->height;
    if (width == 0 || height == 0 || !prepared || prepared->magic != PreparedGlyphOutline::kMagic)
        return;
    if (width >= kMaxImageSide || height >= kMaxImageSide)
        return;
    // 2. The sample grid of the mode.
    int32_t columns = width, rows = height;
    double stepX = 1, stepY = 1;
    switch (p.subPixelMode) {
    case 0:
        break;
    case 1:
    case 2:
        columns = 3 * width;
        stepX = 1.0 / 3;
        break;
    case 3:
    case 4:
        rows = 3 * height;
        stepY = 1.0 / 3;
        break;
    default:
        return;
    }
    const bool mapped = (p.subPixelMode == kSubPixelGrey && image->format == GlyphImage::kCoverage)
                        || (p.subPixelMode == kSubPixelHorizontal && image->format == GlyphImage::kArgb);
    GridOwner grid{m_memory, allocateGrid(m_memory, columns, rows)};
    if (!grid.values)
        return;
    // 3. The render polyline, hinted in alignment mode 3.
    const double strokeWidth = prepared->strokeWidth * std::sqrt(std::fabs(p.xx * p.yy - p.xy * p.yx));
    Polyline polyline;
    polyline.memory = m_memory;
    const AffineMap map{p.xx, p.xy, p.x0, p.yx, p.yy, p.y0};
    const bool built = p.alignmentMode == kAlignHinting
                           ? buildHintedPolyline(*prepared, map, stepX, stepY, p.renderScale, strokeWidth, polyline)
                           : buildPolyline(*prepared, map, stepX, stepY, polyline);
    if (!built)
        return;
    // 4. Band, sign (or the stroke's half width off the cutoffs), mapping.
    SampleGrid samples{grid.values, columns, rows, stepX, stepY};
    float low = p.lowCutoff, high = p.highCutoff;
    if (prepared->kind == OutlineKind::Stroked) {
        const float half = float(strokeWidth / 2);
        low -= half;
        high -= half;
    }
    sampleBand(polyline, samples, std::max(std::fabs(low), std::fabs(high)));
    if (prepared->kind == OutlineKind::Filled && !applyWinding(m_memory, polyline, samples))
        return;
    if (!mapped)
        return;
    const Cutoffs c = cutoffs(low, high);
    if (p.subPixelMode == kSubPixelGrey)
        mapGrey(samples, c, image->pixels);
    else
        mapHorizontalLcd(samples, c, p.fringeFilter, p.lcdSharpness, reinterpret_cast<uint32_t*>(image->pixels));
}

bool DistanceFieldRasterizer::sampleOutline(const PreparedGlyphOutline* prepared, float band, float* samples,
                                            int32_t columns, int32_t rows)
{
    if (!prepared || prepared->magic != PreparedGlyphOutline::kMagic || !samples || columns <= 0 || rows <= 0)
        return false;
    const double m = std::min(columns, rows);
    Polyline polyline;
    polyline.memory = m_memory;
    const double stepX = m / columns, stepY = m / rows;
    if (!buildPolyline(*prepared, AffineMap{m, 0, 0, 0, m, 0}, stepX, stepY, polyline))
        return false;
    SampleGrid grid{samples, columns, rows, stepX, stepY};
    sampleBand(polyline, grid, band);
    if (prepared->kind == OutlineKind::Stroked) {
        const float half = float(m * prepared->strokeWidth / 2);
        for (size_t k = 0; k < size_t(columns) * size_t(rows); ++k)
            samples[k] += half;
        return true;
    }
    return applyWinding(m_memory, polyline, grid);
}

} // namespace fontengine::distance
