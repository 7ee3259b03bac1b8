#include "text/engine/fonts/distance/DistanceSampling.h"

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/distance/OutlineHinting.h"

#include <algorithm>
#include <cmath>

namespace fontengine::distance {

Polyline::~Polyline()
{
    if (points)
        memory->free(memory, points);
}

uint32_t quadraticSegments(float p0x, float p0y, float cx, float cy, float p1x, float p1y, double stepX, double stepY)
{
    double dx = (double(cx) - (double(p0x) + double(p1x)) / 2) / stepX;
    double dy = (double(cy) - (double(p0y) + double(p1y)) / 2) / stepY;
    double n = std::floor(std::sqrt(5 * std::sqrt(dx * dx + dy * dy)));
    if (!(n >= 0))
        return 1;
    return n >= kMaxQuadraticSplit - 1 ? kMaxQuadraticSplit : uint32_t(n) + 1;
}

namespace {

struct Point {
    float x, y;
};

Point apply(const AffineMap& m, float x, float y)
{
    return {float(m.xx * x + m.xy * y + m.x0), float(m.yx * x + m.yy * y + m.y0)};
}

// Walks the elements as contours of render-space points, calling 'emit'
// for each point (the first of a contour with starts = true) and closing
// open contours.
template<typename Emit>
void walkOutline(const OutlineElement* e, uint32_t elementCount, const AffineMap& map, double stepX, double stepY,
                 Emit emit)
{
    bool open = false;
    Point start{}, current{};
    auto close = [&] {
        if (open && (current.x != start.x || current.y != start.y))
            emit(start, false);
        open = false;
    };
    for (uint32_t k = 0; k < elementCount; ++k) {
        Point end = apply(map, e[k].x, e[k].y);
        switch (e[k].type) {
        case ElementType::Move:
            close();
            start = current = end;
            open = true;
            emit(end, true);
            break;
        case ElementType::Line:
        case ElementType::Quadratic:
            if (!open) {  // a contour without its move starts at its first point
                start = current = end;
                open = true;
                emit(end, true);
                break;
            }
            if (e[k].type == ElementType::Quadratic) {
                Point c = apply(map, e[k].cx, e[k].cy);
                uint32_t n = quadraticSegments(current.x, current.y, c.x, c.y, end.x, end.y, stepX, stepY);
                for (uint32_t i = 1; i < n; ++i) {
                    float t = float(i) / float(n), u = 1 - t;
                    emit({u * u * current.x + 2 * u * t * c.x + t * t * end.x,
                          u * u * current.y + 2 * u * t * c.y + t * t * end.y},
                         false);
                }
            }
            emit(end, false);
            current = end;
            break;
        default:
            break;  // unknown records draw nothing
        }
    }
    close();
}

} // namespace

bool buildPolyline(const PreparedGlyphOutline& prepared, const AffineMap& map, double stepX, double stepY,
                   Polyline& polyline)
{
    return buildPolyline(prepared.elements(), prepared.elementCount, map, stepX, stepY, polyline);
}

bool buildPolyline(const OutlineElement* elements, uint32_t elementCount, const AffineMap& map, double stepX,
                   double stepY, Polyline& polyline)
{
    uint64_t count = 0;
    walkOutline(elements, elementCount, map, stepX, stepY, [&](Point, bool) { ++count; });
    polyline.count = 0;
    if (count == 0)
        return true;
    if (count > (uint64_t(1) << 28))
        return false;
    polyline.points = static_cast<PolylinePoint*>(polyline.memory->allocate(polyline.memory, count * sizeof(PolylinePoint)));
    if (!polyline.points)
        return false;
    walkOutline(elements, elementCount, map, stepX, stepY, [&](Point p, bool starts) {
        polyline.points[polyline.count++] = {p.x, p.y, starts ? 1u : 0u};
    });
    return true;
}

bool buildHintedPolyline(const PreparedGlyphOutline& prepared, const AffineMap& map, double stepX, double stepY,
                         double renderScale, double strokeWidth, Polyline& polyline)
{
    const uint32_t count = prepared.elementCount;
    FontEngineContext* memory = polyline.memory;
    OutlineElement* moved =
        count ? static_cast<OutlineElement*>(memory->allocate(memory, size_t(count) * sizeof(OutlineElement))) : nullptr;
    if (count && !moved)
        return false;
    const OutlineElement* e = prepared.elements();
    for (uint32_t k = 0; k < count; ++k) {
        const Point end = apply(map, e[k].x, e[k].y), control = apply(map, e[k].cx, e[k].cy);
        moved[k] = {e[k].type, end.x, end.y, control.x, control.y};
    }
    const HintingFrame frame{prepared.kind, renderScale, strokeWidth};
    bool built = hintOutline(memory, moved, count, frame)
                 && buildPolyline(moved, count, AffineMap{1, 0, 0, 0, 1, 0}, stepX, stepY, polyline);
    if (moved)
        memory->free(memory, moved);
    return built;
}

namespace {

// The index range [first, last] of samples at positions within [lo, hi]
// along an axis of 'count' samples 'step' apart; empty when first > last.
void sampleRange(double lo, double hi, double step, int32_t count, int32_t& first, int32_t& last)
{
    double a = std::ceil(lo / step), b = std::floor(hi / step);
    first = a < 0 ? 0 : a > count ? count : int32_t(a);
    last = b < -1 ? -1 : b > count - 1 ? count - 1 : int32_t(b);
}

bool finite(const PolylinePoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void bandOfSegment(const PolylinePoint& a, const PolylinePoint& b, SampleGrid& grid, float band)
{
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    const double vx = bx - ax, vy = by - ay;
    const double length2 = vx * vx + vy * vy;
    int32_t j0, j1;
    sampleRange(std::min(ay, by) - band, std::max(ay, by) + band, grid.stepY, grid.rows, j0, j1);
    for (int32_t j = j0; j <= j1; ++j) {
        const double y = j * grid.stepY;
        double xlo, xhi;
        if (std::fabs(vy) < 1e-12) {  // horizontal: the whole box row
            xlo = std::min(ax, bx);
            xhi = std::max(ax, bx);
        } else {                      // vertical and sloped: the part within the band's rows
            double t0 = std::clamp((y - band - ay) / vy, 0.0, 1.0), t1 = std::clamp((y + band - ay) / vy, 0.0, 1.0);
            double x0 = ax + t0 * vx, x1 = ax + t1 * vx;
            xlo = std::min(x0, x1);
            xhi = std::max(x0, x1);
        }
        int32_t i0, i1;
        sampleRange(xlo - band, xhi + band, grid.stepX, grid.columns, i0, i1);
        float* row = grid.values + size_t(j) * size_t(grid.columns);
        for (int32_t i = i0; i <= i1; ++i) {
            const double x = i * grid.stepX;
            double t = length2 > 0 ? ((x - ax) * vx + (y - ay) * vy) / length2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double fx = x - (ax + t * vx), fy = y - (ay + t * vy);
            const float d = float(std::sqrt(fx * fx + fy * fy));
            if (d <= band && -d > row[i])
                row[i] = -d;
        }
    }
}

} // namespace

void sampleBand(const Polyline& polyline, SampleGrid& grid, float band)
{
    std::fill(grid.values, grid.values + size_t(grid.columns) * size_t(grid.rows), kFarOutside);
    if (!(band > 0))
        return;
    for (uint32_t k = 1; k < polyline.count; ++k) {
        const PolylinePoint& a = polyline.points[k - 1];
        const PolylinePoint& b = polyline.points[k];
        if (b.startsContour || !finite(a) || !finite(b))
            continue;
        bandOfSegment(a, b, grid, band);
    }
}

namespace {

// A point's coordinates in rows and columns; one lying on a sample row is
// lowered by 0.001, so that an outline running along a row is counted once.
// Every point is moved the same way, so consecutive segments still meet.
struct GridPoint {
    double x, y;
};
GridPoint toGrid(const PolylinePoint& p, const SampleGrid& grid)
{
    double x = p.x / grid.stepX, y = p.y / grid.stepY;
    if (std::fabs(y - std::nearbyint(y)) < 1e-8)
        y -= 0.001;
    return {x, y};
}

void crossingsOfSegment(GridPoint a, GridPoint b, const SampleGrid& grid, uint8_t* counters)
{
    if ((a.y < 0 && b.y < 0) || std::floor(a.y) == std::floor(b.y))
        return;
    const bool down = b.y > a.y;
    const double lo = down ? a.y : b.y, hi = down ? b.y : a.y;
    const double first = lo < 0 ? 0 : std::floor(lo) + 1;
    const double last = std::min(std::floor(hi), double(grid.rows - 1));
    const uint8_t step = down ? 1 : 0xFF;
    const double slope = (b.x - a.x) / (b.y - a.y);
    for (double j = first; j <= last; ++j) {
        double x = a.x + (j - a.y) * slope;
        // Samples right of the crossing are counted; a crossing left of the
        // grid counts for the whole row, one right of it for nothing.
        double column = std::trunc(x + 1);
        if (!(column < grid.columns))
            continue;
        int32_t c = column < 0 ? 0 : int32_t(column);
        uint8_t& counter = counters[size_t(j) * size_t(grid.columns) + size_t(c)];
        counter = uint8_t(counter + step);
    }
}

} // namespace

bool applyWinding(FontEngineContext* memory, const Polyline& polyline, SampleGrid& grid)
{
    const size_t cells = size_t(grid.columns) * size_t(grid.rows);
    uint8_t* counters = static_cast<uint8_t*>(allocateZeroed(memory, cells));
    if (!counters)
        return false;
    for (uint32_t k = 1; k < polyline.count; ++k) {
        const PolylinePoint& a = polyline.points[k - 1];
        const PolylinePoint& b = polyline.points[k];
        if (b.startsContour || !finite(a) || !finite(b))
            continue;
        crossingsOfSegment(toGrid(a, grid), toGrid(b, grid), grid, counters);
    }
    for (int32_t j = 0; j < grid.rows; ++j) {
        uint8_t sum = 0;
        const uint8_t* counter = counters + size_t(j) * size_t(grid.columns);
        float* row = grid.values + size_t(j) * size_t(grid.columns);
        for (int32_t i = 0; i < grid.columns; ++i) {
            sum = uint8_t(sum + counter[i]);
            if (sum)
                row[i] = -row[i];
        }
    }
    memory->free(memory, counters);
    return true;
}

} // namespace fontengine::distance
