/*
 * Stores commands, coordinates and texture coordinates in three growing arrays and measures the
 * entries that refer to them. The append calls hand out a range and a pointer to fill in; entries
 * keep the range, which stays valid when an array moves. The bounds methods read those ranges
 * back, rounding each point as the drawing walks do. Every change of capacity is reported to m_gc,
 * so charges and credits balance when the buffer is destroyed.
 */
#include "render/raster/paths/GraphicsPathBuffer.h"

#include "base/FatalStop.h"
#include "gc/collector/GC.h"
#include "render/raster/primitives/RasterVersionRules.h"
#include "render/raster/primitives/CubicCurve.h"
#include "render/raster/primitives/QuadCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace render {

int32_t PathCommand::dataCount(uint32_t command)
{
    // Indexed by command code; the wide forms take 4 because a pair precedes their point. Larger
    // codes give -1, which ends a walk.
    static constexpr int32_t kCounts[] = { 0, 2, 2, 4, 4, 4, 6 };
    return command <= kLast ? kCounts[command] : -1;
}

namespace {

SPOINT roundPoint(const float* p)
{
    return { GraphicsPathBuffer::roundCoordinate(p[0]), GraphicsPathBuffer::roundCoordinate(p[1]) };
}

} // namespace

int32_t GraphicsPathBuffer::roundCoordinate(float v)
{
    // Only NaN differs from itself, and converting it to an integer would be undefined.
    if (!(v == v))
        return 0;
    // Clamped as double, which holds INT32_MAX exactly; a float would round it up past the range.
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return int32_t(std::clamp(std::nearbyint(double(v)), double(INT32_MIN), double(INT32_MAX)));
}

GraphicsPathBuffer::GraphicsPathBuffer(KKgc::GC* gc) : m_gc(gc)
{
    m_commands.reserve(kInitialReserve);
    m_data.reserve(kInitialReserve);
    m_uvt.reserve(kInitialReserve);
    if (m_gc)
        m_gc->signalAllocWork(capacityBytes());
}

GraphicsPathBuffer::GraphicsPathBuffer(const GraphicsPathBuffer& other, KKgc::GC* gc)
    : m_gc(gc), m_commands(other.m_commands), m_data(other.m_data), m_uvt(other.m_uvt)
{
    // Charges the copy's own capacities, which need not equal those of the source.
    if (m_gc)
        m_gc->signalAllocWork(capacityBytes());
}

GraphicsPathBuffer::~GraphicsPathBuffer()
{
    // The arrays still exist while this body runs, so their capacities can be read.
    if (m_gc)
        m_gc->signalFreeWork(capacityBytes());
}

size_t GraphicsPathBuffer::capacityBytes() const
{
    return m_commands.capacity() * sizeof(uint32_t) + m_data.capacity() * sizeof(float)
        + m_uvt.capacity() * sizeof(float);
}

template <typename T>
T* GraphicsPathBuffer::grow(std::vector<T>& array, uint32_t n, PathRange& range)
{
    // Computed in 64 bits so that a large n cannot wrap past the size check.
    const uint64_t want = uint64_t(array.size()) + n;
    if (want * sizeof(T) > std::numeric_limits<uint32_t>::max())
        base::fatalStopWithMessage("path buffer too large");
    if (array.capacity() < want) {
        const uint64_t request = std::max<uint64_t>(want, 4);
        const size_t before = array.capacity();
        // A quarter of headroom saves reallocating at every append: at capacity 128, a need for
        // 200 elements reserves 250.
        array.reserve(size_t(request + request / 4));
        if (m_gc) {
            m_gc->signalAllocWork(array.capacity() * sizeof(T));
            m_gc->signalFreeWork(before * sizeof(T));
        }
    }
    range.start = uint32_t(array.size());
    array.resize(size_t(want));
    range.end = uint32_t(want);
    // The pointer holds only until the next append to the same array, which may move it. The new
    // elements are zero until written.
    return array.data() + range.start;
}

uint32_t* GraphicsPathBuffer::appendCommands(uint32_t n, PathRange& range) { return grow(m_commands, n, range); }
float* GraphicsPathBuffer::appendData(uint32_t n, PathRange& range) { return grow(m_data, n, range); }
float* GraphicsPathBuffer::appendUvt(uint32_t n, PathRange& range) { return grow(m_uvt, n, range); }

void GraphicsPathBuffer::reset()
{
    // Ranges handed out earlier no longer refer to their contents after this.
    m_commands.clear();
    m_data.clear();
    m_uvt.clear();
}

int32_t GraphicsPathBuffer::strokeMargin(int32_t width, int32_t miter)
{
    const int32_t half = (width + 1) / 2;
    if (miter <= 0)
        return half;
    // The miter is in 8.8, so this is width * (miter + 1) / 2: width 20 with miter 768, or 3.0,
    // gives 40 against a half width of 10. The product is formed in 64 bits.
    return std::max(half, int32_t(int64_t(width) * (miter + 256) / 512));
}

void GraphicsPathBuffer::pathBounds(const PathEntry& entry, int32_t movieVersion, int32_t width, int32_t miter,
    SRECT& fill, SRECT& stroke, SPOINT& pen) const
{
    fill = SRECT::empty();
    stroke = SRECT::empty();
    const int32_t margin = strokeMargin(width, miter);
    // The box is taken by value and joined to the fill before it is inflated, so the margin
    // reaches the stroke rectangle alone. Moves add nothing.
    auto add = [&](SRECT box) {
        SRECT::unionRect(fill, fill, box);
        SRECT::inflate(box, margin);
        SRECT::unionRect(stroke, stroke, box);
    };
    forEachCommand(entry, [&](uint32_t command, const float* p, bool) {
        switch (command) {
        case PathCommand::kMoveTo:
            pen = roundPoint(p);
            break;
        case PathCommand::kWideMoveTo:
            pen = roundPoint(p + 2);
            break;
        case PathCommand::kLineTo:
        case PathCommand::kWideLineTo: {
            const SPOINT to = roundPoint(command == PathCommand::kLineTo ? p : p + 2);
            SRECT box { std::min(pen.x, to.x), std::max(pen.x, to.x), std::min(pen.y, to.y), std::max(pen.y, to.y) };
            add(box);
            pen = to;
            break;
        }
        case PathCommand::kCurveTo: {
            QuadCurve q;
            QuadCurve::setCurve(q, pen, roundPoint(p), roundPoint(p + 2));
            SRECT box;
            QuadCurve::tightBounds(box, q);
            add(box);
            pen = q.anchor2;
            break;
        }
        case PathCommand::kCubicCurveTo: {
            const SPOINT to = roundPoint(p + 4);
            if (versions::drawsCubicCurves(movieVersion)) {
                const float cubic[8] = { float(pen.x), float(pen.y), p[0], p[1], p[2], p[3], p[4], p[5] };
                add(cubicBoundsRect(cubic));
            }
            // The pen advances even when this version does not draw the cubic, so that later
            // commands start in the right place.
            pen = to;
            break;
        }
        default:
            break;
        }
    });
}

void GraphicsPathBuffer::pointBounds(const TrianglesEntry& entry, int32_t width, int32_t miter, SRECT& fill,
    SRECT& stroke) const
{
    const uint32_t end = std::min<uint32_t>(entry.vertices.end, uint32_t(m_data.size()));
    // An odd float at the end is ignored. Every vertex in the range counts, whether or not a
    // triangle uses it.
    for (uint32_t i = entry.vertices.start; i + 1 < end; i += 2) {
        const SPOINT p = roundPoint(m_data.data() + i);
        SRECT::unionPoint(fill, p);
        SRECT::unionPoint(stroke, p);
    }
    // This grows the whole rectangle, including what it held on entry.
    SRECT::inflate(stroke, strokeMargin(width, miter));
}

} // namespace render
