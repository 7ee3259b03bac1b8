#include "text/engine/fonts/scaler/CoverageRasterizer.h"

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/math/FixedMath.h"
#include "text/engine/fonts/scaler/CurveConversion.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace fontengine {

namespace {

constexpr int32_t kOne = 0x10000;
// Inside lengths are kept as sums of two x values: a pixel is 2 << 16.
constexpr int64_t kPixel2 = int64_t(2) << 16;
// Each band is cut at most this often at crossings; hostile outlines with
// thousands of segments in one cell then lose exactness, never time.
constexpr int kMaxCrossingCuts = 64;

int32_t floorToPixel(int32_t v) { return v >> 16; }
int32_t ceilToPixel(int32_t v) { return int32_t((int64_t(v) + 0xFFFF) >> 16); }

// The coordinate at 'at' on a line from (a0, b0) to (a1, b1) along the
// other axis; b0 != b1.
int32_t interpolate(int32_t a0, int32_t b0, int32_t a1, int32_t b1, int32_t at)
{
    int64_t num = (int64_t(a1) - a0) * (int64_t(at) - b0);
    int64_t den = int64_t(b1) - b0;
    // Within a pixel cell both fit 32 bits (INT32_MIN / -1 aside), and a
    // 32-bit division is the same truncation, faster.
    if (num > INT32_MIN && num <= INT32_MAX && den == int32_t(den))
        return int32_t(a0 + int32_t(num) / int32_t(den));
    return int32_t(a0 + num / den);
}

// A segment's x at 'at' (between its ends): its end x at its ends, its x
// all along when it is vertical, else by interpolation.
int32_t segmentX(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t at)
{
    if (at == y0 || x0 == x1)
        return x0;
    if (at == y1)
        return x1;
    return interpolate(x0, y0, x1, y1, at);
}

// Sorts [first, last) by 'less'. Short arrays, the usual case per band and
// row, by insertion; the result is a sorted order either way, and the
// coverage does not depend on how ties are ordered. 'longest' is the
// longest array sorted by insertion: for nearly sorted keys, such as a
// row's segment bottoms in the order of their tops, insertion stays
// cheaper than the library sort well past 16.
template<typename T, typename Less>
void sortShort(T* first, T* last, Less less, ptrdiff_t longest = 16)
{
    if (last - first > longest) {
        std::sort(first, last, less);
        return;
    }
    for (T* i = first + 1; i < last; ++i) {
        if (!less(*i, i[-1]))
            continue;
        T value = *i;
        T* j = i;
        for (; j > first && less(value, j[-1]); --j)
            *j = j[-1];
        *j = value;
    }
}

// Doubles the array's room when an append would find it full, so that a
// large glyph costs a few reallocations, not one per ten elements.
template<typename T>
bool makeRoom(GrowableArray<T>& array, uint32_t more)
{
    uint64_t need = uint64_t(array.count()) + more;
    if (need <= array.capacity())
        return true;
    uint64_t grown = std::max<uint64_t>(need, uint64_t(array.capacity()) * 2 + 64);
    return grown < 0x10000000 && array.reserve(uint32_t(grown));
}

} // namespace

CoverageRasterizer::CoverageRasterizer(FontEngineContext* context, uint32_t* error)
    : m_error(error), m_segments(context, error), m_breaks(context, error), m_bottoms(context, error), m_edges(context, error),
      m_cover(context, error), m_run(context, error), m_rowStarts(context, error), m_sorted(context, error),
      m_order(context, error), m_columns(context, error), m_columnStarts(context, error),
      m_columnBottoms(context, error), m_firstBand(context, error),
      m_lastBand(context, error), m_winding(context, error), m_grid(context, error),
      m_nesting(context, &m_nestingError)
{
    reset();
}

void CoverageRasterizer::reset()
{
    m_segments.clear();
    m_nesting.reset();
    m_deferred = m_nestedPath;
    m_deferredMost = 0;
    m_current = m_contourStart = PathPoint{};
    m_contourOpen = false;
    m_xMin = m_yMin = INT32_MAX;
    m_xMax = m_yMax = INT32_MIN;
    m_bounds = PixelBounds{};
}

inline void CoverageRasterizer::append(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t direction)
{
    // Field by field: a segment built whole on the stack and copied in one
    // block waits for its own stores.
    const uint32_t count = m_segments.count();
    if (!*m_error && count < kMaxSegments && count < m_segments.capacity()) {
        Segment* s = m_segments.data() + count;
        s->x0 = x0;
        s->y0 = y0;
        s->x1 = x1;
        s->y1 = y1;
        s->direction = direction;
        m_segments.setCount(count + 1);
        return;
    }
    appendGrowing({x0, y0, x1, y1, direction});
}

void CoverageRasterizer::appendGrowing(const Segment& s)
{
    if (*m_error)
        return;
    if (m_segments.count() >= kMaxSegments) {
        setEngineError(m_error, errors::kScanTooManySegments);
        return;
    }
    if (!makeRoom(m_segments, 1)) {
        setEngineError(m_error, errors::kArrayNoMemory);
        return;
    }
    m_segments.append(s);
}

namespace {

// Cuts a line drawn down from 'from' to 'to' (from.y < to.y) at every whole
// pixel row, and each row piece at every whole column strictly between its
// ends, handing each piece, inside one pixel cell, to 'emit' with x at its
// top and at its bottom. 'stop' ends the cutting between rows.
template<typename Emit, typename Stop>
inline void cutIntoCells(PathPoint from, PathPoint to, Emit emit, Stop stop)
{
    int32_t y = from.y, x = from.x;
    while (y < to.y && !stop()) {
        const int32_t rowEnd = std::min<int64_t>(to.y, (int64_t(floorToPixel(y)) + 1) << 16);
        const int32_t xEnd = rowEnd == to.y ? to.x : interpolate(from.x, from.y, to.x, to.y, rowEnd);
        int32_t px = x, py = y;
        if (x != xEnd) {
            const bool right = xEnd > x;
            int64_t boundary = right ? (int64_t(floorToPixel(x)) + 1) << 16 : (int64_t(ceilToPixel(x)) - 1) << 16;
            const int64_t step = right ? kOne : -kOne;
            for (; right ? boundary < xEnd : boundary > xEnd; boundary += step) {
                const int32_t cutY = std::clamp(interpolate(y, x, rowEnd, xEnd, int32_t(boundary)), py, rowEnd);
                if (cutY > py)
                    emit(px, py, int32_t(boundary), cutY);
                px = int32_t(boundary);
                py = cutY;
            }
        }
        if (rowEnd > py)
            emit(px, py, xEnd, rowEnd);
        x = xEnd;
        y = rowEnd;
    }
}

// At most one segment a row a line enters plus one a column boundary it
// crosses.
uint64_t mostSegments(PathPoint from, PathPoint to)
{
    return (std::abs(int64_t(to.y) - from.y) >> 16) + 2 + (std::abs(int64_t(to.x) - from.x) >> 16) + 2;
}

} // namespace

void CoverageRasterizer::lineTo(PathPoint to)
{
    if (*m_error)
        return;
    if (std::abs(int64_t(to.x)) >= kCoordinateLimit || std::abs(int64_t(to.y)) >= kCoordinateLimit) {
        setEngineError(m_error, errors::kScanCoordinate);
        return;
    }
    m_xMin = std::min(m_xMin, to.x);
    m_yMin = std::min(m_yMin, to.y);
    m_xMax = std::max(m_xMax, to.x);
    m_yMax = std::max(m_yMax, to.y);
    const PathPoint from = m_current;
    m_current = to;
    if (m_deferred) {
        // The line waits, kept as the nesting test's edge, while the
        // outline may yet be shown apart and its segments could not reach
        // the limit: the limit is then met at the same line as when every
        // line is cut at once.
        const uint32_t kept = m_nesting.edgeCount();
        m_nesting.line(from, to);
        const uint64_t most = mostSegments(from, to);
        if (!m_nesting.refused() && m_deferredMost + most <= kMaxSegments) {
            m_deferredMost += most;
            return;
        }
        cutDeferred(kept);
    }
    cutLine(from, to);
}

void CoverageRasterizer::cutDeferred(uint32_t edges)
{
    m_deferred = false;
    for (uint32_t i = 0; i < edges && !*m_error; ++i)
        cutLine(m_nesting.edgeStart(i), m_nesting.edgeEnd(i));
}

void CoverageRasterizer::cutLine(PathPoint from, PathPoint to)
{
    if (from.y == to.y)
        return;
    const int32_t direction = to.y > from.y ? 1 : -1;
    if (direction < 0)
        std::swap(from, to);
    // With room for the most segments the line can make, within the limit,
    // they are written without a test each; otherwise each append tests
    // the room, the limit and the error word.
    const uint64_t most = mostSegments(from, to);
    const uint64_t count = m_segments.count();
    if (count + most <= kMaxSegments && count + most <= m_segments.capacity()) {
        Segment* const begin = m_segments.data();
        Segment* out = begin + count;
        cutIntoCells(
            from, to,
            [&out, direction](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
                out->x0 = x0;
                out->y0 = y0;
                out->x1 = x1;
                out->y1 = y1;
                out->direction = direction;
                ++out;
            },
            [] { return false; });
        m_segments.setCount(uint32_t(out - begin));
        return;
    }
    cutIntoCells(
        from, to,
        [this, direction](int32_t x0, int32_t y0, int32_t x1, int32_t y1) { append(x0, y0, x1, y1, direction); },
        [this] { return *m_error != 0; });
}

void CoverageRasterizer::setNestedContourPath(bool enabled)
{
    m_nestedPath = enabled;
    if (!enabled && m_deferred)
        cutDeferred(m_nesting.edgeCount());
}

void CoverageRasterizer::move(const PathElement& e)
{
    if (m_contourOpen && !(m_current == m_contourStart))
        lineTo(m_contourStart);
    m_nesting.end();
    m_current = m_contourStart = e.p1;
    m_contourOpen = true;
}

void CoverageRasterizer::line(const PathElement& e)
{
    m_contourOpen = true;
    lineTo(e.p1);
}

void CoverageRasterizer::quadratic(const PathElement& e) { cubic(raiseToCubic(e)); }

void CoverageRasterizer::cubic(const PathElement& e)
{
    m_contourOpen = true;
    if (!flattenCubic(e, *this))
        setEngineError(m_error, errors::kScanFlatten);
}

void CoverageRasterizer::close()
{
    if (m_contourOpen && !(m_current == m_contourStart))
        lineTo(m_contourStart);
    m_nesting.end();
    m_contourOpen = false;
    if (m_xMax < m_xMin || m_yMax < m_yMin)
        return;
    m_bounds = {floorToPixel(m_xMin), floorToPixel(m_yMin), ceilToPixel(m_xMax), ceilToPixel(m_yMax)};
}

PixelBounds CoverageRasterizer::pixelBounds(RenderMode mode, uint32_t options)
{
    if (mode == RenderMode::Lcd && m_bounds.x1 > m_bounds.x0) {
        int32_t margin = options & scaleroptions::kLightLcdFilter ? 1 : 2;
        m_bounds.x0 = roundDownToMultipleOf3(m_bounds.x0 - margin);
        m_bounds.x1 = roundUpToMultipleOf3(m_bounds.x1 + margin);
    }
    return m_bounds;
}

uint64_t CoverageRasterizer::imageSize() const
{
    if (*m_error)
        return 0;
    return uint64_t(int64_t(m_bounds.x1) - m_bounds.x0) * uint64_t(int64_t(m_bounds.y1) - m_bounds.y0);
}

void CoverageRasterizer::addPiece(const Segment& s, int32_t ya, int32_t yb, int64_t sign)
{
    // The segment's signed area to the row's end over [ya, yb], in 16.16
    // height times doubled 16.16 length: A(y) - A(ya), where A(y) is its
    // area from its top down to y with the quadratic part truncated. A(y0)
    // is 0 and A(y1) its exact trapezoid, so the pieces of one segment add
    // up to the trapezoid accumulateRow adds in one go.
    const int64_t origin = int64_t(m_bounds.x0) * 2 * kOne;
    const int64_t left = 2 * int64_t(s.x0) - origin, slope = int64_t(s.x1) - s.x0, span = int64_t(s.y1) - s.y0;
    auto area = [&](int32_t y) {
        const int64_t t = int64_t(y) - s.y0;
        return left * t + slope * t * t / span;
    };
    const int64_t c = (int64_t(s.x0) + s.x1 - origin) >> 17;
    const int64_t height = sign * (int64_t(yb) - ya);
    m_cover.data()[c] += height * (c + 1) * kPixel2 - sign * (area(yb) - area(ya));
    m_run.data()[c + 1] += height * kPixel2;
}

void CoverageRasterizer::edgesToBottom(Edge* edges, uint32_t count, int32_t yb)
{
    // Each edge's x at 'yb' below its top x.
    const Segment* segments = m_segments.data();
    for (uint32_t i = 0; i < count; ++i) {
        const Segment& s = segments[edges[i].segment];
        edges[i].xb = segmentX(s.x0, s.y0, s.x1, s.y1, yb);
    }
}

namespace {

// The sign of A(y) - B(y) for two segments of one cell, both spanning 'y':
// exact, by cross-multiplying their slopes (all terms stay below 2^50).
int compareAt(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1, int32_t bx0, int32_t by0, int32_t bx1, int32_t by1,
              int32_t y)
{
    const int64_t ha = int64_t(ay1) - ay0, hb = int64_t(by1) - by0;
    const int64_t v = (int64_t(ax0) - bx0) * ha * hb + (int64_t(ax1) - ax0) * (int64_t(y) - ay0) * hb
        - (int64_t(bx1) - bx0) * (int64_t(y) - by0) * ha;
    return (v > 0) - (v < 0);
}

} // namespace

bool CoverageRasterizer::orderCell(uint64_t* keys, uint32_t count, uint32_t first)
{
    // Puts the cell's segments (in the order of their tops) left to right
    // wherever two of them share a band: each one goes after every earlier
    // one it shares a band with on its left and before every one on its
    // right. Two that cross or run along each other, or no such place, is
    // false.
    constexpr uint32_t kMaxCell = 16;
    if (count > kMaxCell)
        return false;
    const Segment* segments = m_segments.data();
    uint64_t placed[kMaxCell];
    for (uint32_t j = 0; j < count; ++j) {
        const Segment& b = segments[first + uint32_t(keys[j])];
        uint32_t after = 0, before = j;  // the place is in [after, before]
        for (uint32_t p = 0; p < j; ++p) {
            const Segment& a = segments[first + uint32_t(placed[p])];
            const int32_t top = std::max(a.y0, b.y0), bottom = std::min(a.y1, b.y1);
            if (top >= bottom)
                continue;
            const int atTop = compareAt(a.x0, a.y0, a.x1, a.y1, b.x0, b.y0, b.x1, b.y1, top);
            const int atBottom = compareAt(a.x0, a.y0, a.x1, a.y1, b.x0, b.y0, b.x1, b.y1, bottom);
            if (atTop * atBottom < 0 || (atTop == 0 && atBottom == 0))
                return false;
            if (atTop < 0 || atBottom < 0)
                after = std::max(after, p + 1);
            else
                before = std::min(before, p);
        }
        if (after > before)
            return false;
        for (uint32_t p = j; p > after; --p)
            placed[p] = placed[p - 1];
        placed[after] = keys[j];
    }
    for (uint32_t j = 0; j < count; ++j)
        keys[j] = placed[j];
    return true;
}

int CoverageRasterizer::accumulateRow(uint32_t first, uint32_t end)
{
    // Where no two segments of the row cross and the winding left to right
    // in every band only steps between 0 and one sign, the non-zero
    // coverage is that sign times the sum of each segment's signed area to
    // the row's end: each segment adds its bands' trapezoids on its own,
    // with its x taken at the same band limits as the band walk takes it.
    // Segments go left to right (by column, and within a cell by orderCell)
    // so that the winding of every band can be checked on the way. Returns
    // the sign, or 2 when the row needs the band walk (cover and run may
    // then hold sums). The bands each segment spans, [firstBand, lastBand),
    // come from renderRow.
    const Segment* segments = m_segments.data();
    const uint32_t* firstBand = m_firstBand.data();
    const uint32_t* lastBand = m_lastBand.data();
    const uint32_t n = end - first, bands = m_breaks.count() - 1;
    if (!makeRoom(m_order, n) || !makeRoom(m_columns, n))
        return 2;
    uint64_t* order = m_order.data();
    uint32_t* columns = m_columns.data();
    int64_t* cover = m_cover.data();
    int64_t* run = m_run.data();
    const int64_t origin = int64_t(m_bounds.x0) * 2 * kOne;
    const int64_t xBase = int64_t(m_bounds.x0) << 16;
    // One pass in the row's order: each segment's area goes to its cells
    // (the sums do not depend on the order), its column is noted, and a
    // column where a segment starts above the lowest bottom so far shares a
    // band between two segments. Columns run from 0 to the width (a
    // vertical segment on the right bound).
    int32_t* columnBottoms = m_columnBottoms.data();
    std::fill(columnBottoms, columnBottoms + m_rowWidth + 1, INT32_MIN);
    bool shared = false;
    for (uint32_t i = 0; i < n; ++i) {
        const Segment& s = segments[first + i];
        // The segment lies inside one cell: its trapezoid to the cell's
        // right edge goes to that cell, the full height to every cell after.
        const int64_t height = int64_t(s.direction) * (int64_t(s.y1) - s.y0);
        const int64_t mean = int64_t(s.x0) + s.x1 - origin;  // doubled
        const int64_t c = mean >> 17;
        cover[c] += height * ((c + 1) * kPixel2 - mean);
        run[c + 1] += height * kPixel2;
        const uint32_t column = uint32_t((std::min(s.x0, s.x1) - xBase) >> 16);
        columns[i] = column;
        shared |= s.y0 < columnBottoms[column];
        columnBottoms[column] = std::max(columnBottoms[column], s.y1);
    }
    // By column, then by index: the keys are unique, so any sort gives the
    // same order. Short rows by insertion, others counted into columns.
    if (n <= 8) {
        for (uint32_t i = 0; i < n; ++i)
            order[i] = uint64_t(columns[i]) << 32 | i;
        sortShort(order, order + n, [](uint64_t l, uint64_t r) { return l < r; });
    } else {
        uint32_t* starts = m_columnStarts.data();  // the counts sit one column on
        std::memset(starts, 0, size_t(m_rowWidth + 2) * sizeof(uint32_t));
        for (uint32_t i = 0; i < n; ++i)
            ++starts[columns[i] + 1];
        for (int32_t c = 0; c <= m_rowWidth; ++c)
            starts[c + 1] += starts[c];
        for (uint32_t i = 0; i < n; ++i)
            order[starts[columns[i]]++] = uint64_t(columns[i]) << 32 | i;
    }
    // Segments of one cell that share a band go left to right.
    for (uint32_t g = 0; shared && g < n;) {
        uint32_t h = g + 1;
        int32_t lowest = segments[first + uint32_t(order[g])].y1;
        bool cellShared = false;
        for (; h < n && order[h] >> 32 == order[g] >> 32; ++h) {
            const Segment& s = segments[first + uint32_t(order[h])];
            cellShared |= s.y0 < lowest;
            lowest = std::max(lowest, s.y1);
        }
        if (cellShared && !orderCell(order + g, h - g, first))
            return 2;
        g = h;
    }
    // The first segment sets the sign: its bands wind 0 before it.
    const int32_t sign = segments[first + uint32_t(order[0])].direction;
    if (bands <= 64) {
        // Each band's winding is 0 or the sign, a bit of 'wound': a segment
        // of the sign's direction needs its bands clear, one of the other
        // direction needs them set, and either flips them.
        uint64_t wound = 0, wrong = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t index = uint32_t(order[i]);
            const uint64_t span = (lastBand[index] == 64 ? ~uint64_t(0) : (uint64_t(1) << lastBand[index]) - 1)
                & ~((uint64_t(1) << firstBand[index]) - 1);
            wrong |= (wound & span) ^ (segments[first + index].direction == sign ? 0 : span);
            wound ^= span;
        }
        return wrong ? 2 : sign;
    }
    if (!makeRoom(m_winding, bands))
        return 2;
    int32_t* winding = m_winding.data();
    std::memset(winding, 0, size_t(bands) * sizeof(int32_t));
    // Every winding seen lies in {0, 1} or in {0, -1} exactly when the
    // lowest is at least 0 and the highest at most 1, or the lowest at
    // least -1 and the highest at most 0: one minimum and one maximum
    // check the whole row without a branch per band.
    int32_t lowest = 0, highest = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t index = uint32_t(order[i]);
        const Segment& s = segments[first + index];
        for (uint32_t k = firstBand[index]; k < lastBand[index]; ++k) {
            const int32_t w = winding[k] += s.direction;
            lowest = std::min(lowest, w);
            highest = std::max(highest, w);
        }
    }
    if (lowest >= 0 && highest <= 1)
        return highest;
    if (lowest >= -1 && highest <= 0)
        return lowest;
    return 2;
}

bool CoverageRasterizer::renderRow(uint32_t first, uint32_t end, uint8_t* out)
{
    std::memset(m_cover.data(), 0, size_t(m_rowWidth + 2) * sizeof(int64_t));
    std::memset(m_run.data(), 0, size_t(m_rowWidth + 2) * sizeof(int64_t));
    Segment* segments = m_segments.data();
    // Band limits: every segment end in the row, each once, and for each
    // segment the index of its top and of its bottom among them. The tops
    // come in order (the row is sorted by them); only the bottoms need
    // sorting (with their segment, under the row's top) before the two
    // runs are merged. All are written through their data after making
    // room (the row has at least one segment, so the first limit is its
    // first top).
    const uint32_t n = end - first;
    if (!makeRoom(m_bottoms, n) || !makeRoom(m_breaks, 2 * n) || !makeRoom(m_firstBand, n) || !makeRoom(m_lastBand, n))
        return false;
    uint64_t* bottoms = m_bottoms.data();
    const int32_t rowTop = segments[first].y0 & ~0xFFFF;
    for (uint32_t i = 0; i < n; ++i)
        bottoms[i] = uint64_t(uint32_t(segments[first + i].y1 - rowTop)) << 32 | i;
    sortShort(bottoms, bottoms + n, [](uint64_t l, uint64_t r) { return l < r; }, 64);  // distinct keys
    int32_t* breaks = m_breaks.data();
    uint32_t* firstBand = m_firstBand.data();
    uint32_t* lastBand = m_lastBand.data();
    uint32_t breakCount = 1;
    int32_t last = breaks[0] = segments[first].y0;
    firstBand[0] = 0;
    // The last limit stays in a register: reading it back from the array
    // would wait for the store just made.
    auto add = [&](int32_t y) {
        breaks[breakCount] = y;
        breakCount += last != y;
        last = y;
        return breakCount - 1;
    };
    uint32_t t = 1, k = 0;
    while (t < n && k < n) {
        const int32_t top = segments[first + t].y0, bottom = int32_t(bottoms[k] >> 32) + rowTop;
        if (top <= bottom)
            firstBand[t++] = add(top);
        else
            lastBand[uint32_t(bottoms[k++])] = add(bottom);
    }
    for (; t < n; ++t)
        firstBand[t] = add(segments[first + t].y0);
    for (; k < n; ++k)
        lastBand[uint32_t(bottoms[k])] = add(int32_t(bottoms[k] >> 32) + rowTop);
    m_breaks.setCount(breakCount);
    int64_t sign = accumulateRow(first, end);
    if (sign == 2) {
        sign = 1;
        std::memset(m_cover.data(), 0, size_t(m_rowWidth + 2) * sizeof(int64_t));
        std::memset(m_run.data(), 0, size_t(m_rowWidth + 2) * sizeof(int64_t));
        if (!bandRow(first, end))
            return false;
    }
    // Coverage in 16.16 (a whole pixel is 1.0), then the byte. The arrays
    // and width are read into locals once: the byte stores could alias the
    // members, which made the compiler reload them every pixel.
    const int64_t* cover = m_cover.data();
    const int64_t* runs = m_run.data();
    const int32_t width = m_rowWidth;
    int64_t run = 0;
    for (int32_t c = 0; c < width; ++c) {
        run += runs[c];
        int64_t area = sign * (cover[c] + run);  // 16.16 height times doubled 16.16 length
        const uint32_t v = uint32_t(std::clamp<int64_t>((area + (int64_t(1) << 16)) >> 17, 0, kOne));
        out[c] = uint8_t((v - (v >> 8) + 128) >> 8);  // 1.0 is 255
    }
    return true;
}

bool CoverageRasterizer::bandRow(uint32_t first, uint32_t end)
{
    Segment* segments = m_segments.data();
    const int32_t* breaks = m_breaks.data();
    const uint32_t breakCount = m_breaks.count();
    uint32_t next = first;  // segments are sorted by y0 within the row
    if (!makeRoom(m_edges, end - first))
        return false;
    m_edges.resize(end - first);
    Edge* edges = m_edges.data();
    uint32_t count = 0;  // the active edges, edges[0, count)
    for (uint32_t b = 0; b + 1 < breakCount; ++b) {
        int32_t ya = breaks[b], yb = breaks[b + 1];
        // Update the active set: drop ended segments (the others keep their
        // order and their x at ya, the last band's bottom), add starting ones.
        uint32_t kept = 0;
        for (uint32_t i = 0; i < count; ++i)
            if (segments[edges[i].segment].y1 > ya)
                edges[kept++] = edges[i];
        count = kept;
        while (next < end && segments[next].y0 <= ya) {
            const Segment& s = segments[next];
            if (s.y1 > ya)
                edges[count++] = {segmentX(s.x0, s.y0, s.x1, s.y1, ya), 0, s.direction, next};
            ++next;
        }
        if (count == 0)
            continue;
        const uint32_t n = count;
        int cuts = 0;
        while (ya < yb) {
            int32_t bandEnd = yb;
            // In their order at the top (ties by the bottom), which is their
            // order through the band when no two of them cross inside it.
            edgesToBottom(edges, n, yb);
            sortShort(edges, edges + n,
                      [](const Edge& l, const Edge& r) { return l.xa != r.xa ? l.xa < r.xa : l.xb < r.xb; });
            // Two segments that swap places cross inside the band, and the
            // first crossing is between neighbours at the top: end the band
            // there, a unit later at the earliest so that the band advances.
            bool crossing = cuts >= kMaxCrossingCuts;
            for (uint32_t i = 0; i + 1 < n && cuts < kMaxCrossingCuts; ++i) {
                int64_t da = int64_t(edges[i + 1].xa) - edges[i].xa;
                int64_t db = int64_t(edges[i].xb) - edges[i + 1].xb;
                if (db > 0) {
                    crossing = true;
                    int64_t yc = ya + ((int64_t(yb) - ya) * da + (da + db) - 1) / (da + db);
                    if (yc < bandEnd)
                        bandEnd = int32_t(std::max<int64_t>(yc, int64_t(ya) + 1));
                }
            }
            if (bandEnd != yb) {
                ++cuts;
                edgesToBottom(edges, n, bandEnd);
            }
            // Walk in the order of the mean x over the band: a crossing
            // less than a unit below the top leaves the top order wrong.
            // With no crossing the bottoms are in order as well as the tops,
            // and so are the sums.
            if (crossing)
                sortShort(edges, edges + n, [](const Edge& l, const Edge& r) { return l.sum() < r.sum(); });
            // Where the winding leaves 0 the edge adds its area to the row's
            // end, where it comes back to 0 it takes its area away.
            int32_t winding = 0;
            for (uint32_t i = 0; i < n; ++i) {
                const int32_t before = winding;
                winding += edges[i].direction;
                if ((before == 0) != (winding == 0))
                    addPiece(segments[edges[i].segment], ya, bandEnd, before == 0 ? 1 : -1);
            }
            for (uint32_t i = 0; i < n; ++i)
                edges[i].xa = edges[i].xb;
            ya = bandEnd;
        }
    }
    return true;
}

bool CoverageRasterizer::render(uint8_t* pixels, uint64_t capacity)
{
    if (*m_error)
        return false;
    uint64_t size = imageSize();
    if (size == 0)
        return true;
    if (!pixels || size > capacity) {
        setEngineError(m_error, errors::kScanBufferSmall);
        return false;
    }
    m_rowWidth = m_bounds.x1 - m_bounds.x0;
    if (m_deferred) {
        const int32_t sign = m_nesting.windingSign();
        if (sign != 0 && renderNested(pixels, sign))
            return !*m_error;
        if (*m_error)
            return false;
        cutDeferred(m_nesting.edgeCount());
        if (*m_error)
            return false;
    }
    if (!m_cover.resize(uint32_t(m_rowWidth + 2)) || !m_run.resize(uint32_t(m_rowWidth + 2))
        || !m_columnStarts.resize(uint32_t(m_rowWidth + 2)) || !m_columnBottoms.resize(uint32_t(m_rowWidth + 2)))
        return false;
    // Rows in order, each row's segments by their top: counted into rows,
    // then each row sorted (segments outside the bounds are never drawn).
    const uint32_t rows = uint32_t(m_bounds.y1 - m_bounds.y0);
    uint32_t count = m_segments.count();
    m_rowStarts.clear();
    if (!m_rowStarts.resize(rows + 1) || !m_sorted.resize(count))
        return false;
    uint32_t* starts = m_rowStarts.data();
    Segment* segments = m_segments.data();
    const int64_t top = m_bounds.y0;  // a local: segment stores could alias the member
    auto rowOf = [top](const Segment& s) { return int64_t(s.y0 >> 16) - top; };
    for (uint32_t k = 0; k < count; ++k) {
        const int64_t row = rowOf(segments[k]);
        if (row >= 0 && row < int64_t(rows))
            ++starts[row + 1];
    }
    for (uint32_t row = 0; row < rows; ++row)
        starts[row + 1] += starts[row];
    Segment* sorted = m_sorted.data();
    for (uint32_t k = 0; k < count; ++k) {
        const int64_t row = rowOf(segments[k]);
        if (row >= 0 && row < int64_t(rows))
            sorted[starts[row]++] = segments[k];
    }
    // The fill moved each start to the next row's: shift them back.
    for (uint32_t row = rows; row > 0; --row)
        starts[row] = starts[row - 1];
    starts[0] = 0;
    count = starts[rows];
    m_segments.swap(m_sorted);
    segments = sorted;
    for (int32_t row = m_bounds.y0; row < m_bounds.y1; ++row) {
        uint8_t* out = pixels + uint64_t(row - m_bounds.y0) * uint32_t(m_rowWidth);
        const uint32_t i = starts[row - m_bounds.y0], end = starts[row - m_bounds.y0 + 1];
        if (end == i) {
            std::memset(out, 0, size_t(m_rowWidth));
            continue;
        }
        sortShort(segments + i, segments + end, [](const Segment& l, const Segment& r) { return l.y0 < r.y0; });
        if (!renderRow(i, end, out))
            return false;
    }
    return !*m_error;
}

bool CoverageRasterizer::renderNested(uint8_t* pixels, int32_t sign)
{
    // Every row's coverage is the sign times its cells' sums, the sums
    // accumulateRow makes, with no row to sort. Where the per-row method
    // would walk a row in bands (a cell of more than 16 segments), no two
    // segments cross and every band winds 0 or the sign, so each segment's
    // pieces are added whole and sum to its trapezoid: the same bytes.
    // Grids past 2 MB go the per-row way (false).
    constexpr uint64_t kMaxCells = uint64_t(1) << 17;
    const uint32_t pitch = uint32_t(m_rowWidth) + 2, rows = uint32_t(m_bounds.y1 - m_bounds.y0);
    const uint64_t cells = uint64_t(rows) * pitch;
    if (cells > kMaxCells)
        return false;
    if (m_grid.count() < cells && !m_grid.resize(uint32_t(cells)))
        return false;
    Cell* grid = m_grid.data();
    // The kept lines are cut here, each piece summed into its cell as the
    // per-row method would store it.
    const int64_t origin = int64_t(m_bounds.x0) * 2 * kOne;
    const int32_t top = m_bounds.y0;
    const uint32_t edges = m_nesting.edgeCount();
    for (uint32_t i = 0; i < edges; ++i) {
        PathPoint from = m_nesting.edgeStart(i), to = m_nesting.edgeEnd(i);
        if (from.y == to.y)
            continue;
        // The ends put top first by masks: which way a line runs follows
        // the outline, and a branch on it mispredicts.
        const int32_t up = -int32_t(to.y < from.y);
        const int64_t direction = 1 + 2 * int64_t(up);
        const int32_t swapX = (from.x ^ to.x) & up, swapY = (from.y ^ to.y) & up;
        from = {from.x ^ swapX, from.y ^ swapY};
        to = {to.x ^ swapX, to.y ^ swapY};
        cutIntoCells(
            from, to,
            [=](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
                const uint32_t row = uint32_t((y0 >> 16) - top);
                if (row >= rows)
                    return;  // never drawn, as in the per-row method
                const int64_t height = direction * (int64_t(y1) - y0);
                const int64_t mean = int64_t(x0) + x1 - origin;  // doubled
                const int64_t c = mean >> 17;
                Cell* cell = grid + uint64_t(row) * pitch + c;
                cell[0].cover += height * ((c + 1) * kPixel2 - mean);
                cell[1].run += height * kPixel2;
            },
            [] { return false; });
    }
    const int32_t width = m_rowWidth;
    for (uint32_t row = 0; row < rows; ++row) {
        Cell* cell = grid + uint64_t(row) * pitch;
        uint8_t* out = pixels + uint64_t(row) * uint32_t(width);
        int64_t run = 0;
        for (int32_t c = 0; c < width; ++c) {
            run += cell[c].run;
            const int64_t area = sign * (cell[c].cover + run);
            const uint32_t v = uint32_t(std::clamp<int64_t>((area + (int64_t(1) << 16)) >> 17, 0, kOne));
            out[c] = uint8_t((v - (v >> 8) + 128) >> 8);
        }
        std::memset(static_cast<void*>(cell), 0, size_t(pitch) * sizeof(Cell));
    }
    return true;
}

void lcdFilterRows(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, bool light)
{
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + int64_t(y) * pitch;
        // A sliding window of the unfiltered values, two to each side.
        int32_t m2 = 0, m1 = 0;
        int32_t c0 = width > 0 ? row[0] : 0;
        int32_t p1 = width > 1 ? row[1] : 0;
        int32_t p2 = width > 2 ? row[2] : 0;
        for (int32_t j = 0; j < width; ++j) {
            int32_t value = light ? (2 * (m1 + c0 + p1) + 3) / 6 : (m2 + 11 * m1 + 12 * c0 + 11 * p1 + p2 + 18) / 36;
            row[j] = uint8_t(std::min(255, value));
            m2 = m1;
            m1 = c0;
            c0 = p1;
            p1 = p2;
            p2 = j + 3 < width ? row[j + 3] : 0;
        }
    }
}

void packMonochrome(uint8_t* pixels, int32_t width, int32_t height, int32_t threshold)
{
    int32_t pitch = (width + 7) / 8;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* gray = pixels + int64_t(y) * width;
        uint8_t* bits = pixels + int64_t(y) * pitch;
        for (int32_t byte = 0; byte < pitch; ++byte) {
            uint32_t value = 0;
            int32_t n = std::min(8, width - byte * 8);
            for (int32_t k = 0; k < n; ++k)
                value = value << 1 | (gray[byte * 8 + k] >= threshold ? 1u : 0u);
            // Reading this row's gray bytes ahead of writing is safe: byte
            // 'byte' of the packed row lies at or before gray byte 8 * byte.
            bits[byte] = uint8_t(value << (8 - n));
        }
    }
}

} // namespace fontengine
