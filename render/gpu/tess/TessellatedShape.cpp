/*
 * Collects path edges into groups by fill and line style, then turns them into one shared point
 * array that the groups' triangles index. Edges go in first, split until monotone; sweepFills then
 * builds the fill regions, and flatten writes region corners followed by edge polylines.
 * m_lastTolerance is -1 until a flattening succeeds, which makes ensureFlattened run one. Setting
 * m_minTolerance to 0 marks the shape unusable, and nothing here raises it again, so any overflow
 * on the way is final.
 */
#include "render/gpu/tess/TessellatedShape.h"
#include "base/Saturating.h"

#include "render/gpu/tess/EdgeCrossings.h"
#include "render/gpu/tess/ShapeMemoryLayout.h"
#include "render/gpu/tess/TessArrays.h"

#include <cmath>

namespace render {

TessellatedShape::~TessellatedShape() = default;

// Discards the styles set so far. Two fills give three slots, 0 to 2, all null until set; a
// negative count is taken as 0.
void TessellatedShape::reserveStyles(int32_t fillCount, int32_t lineCount)
{
    m_fills.clear();
    m_strokes.clear();
    m_fills.resize(size_t(std::max(fillCount, 0)) + 1);
    m_strokes.resize(size_t(std::max(lineCount, 0)) + 1);
    m_rendererData.reset();
}

namespace {

// Puts a style at its index, or appends it when the index equals the count. An empty list first
// gets its unused slot 0, so index 1 can be appended to it. Negative indices and those past the
// count are ignored, and the style passed in is destroyed.
template<typename T>
void storeStyle(std::vector<std::unique_ptr<T>>& styles, int32_t index, std::unique_ptr<T> style)
{
    if (index < 0)
        return;
    if (styles.empty())
        styles.resize(1);
    if (size_t(index) == styles.size())
        tessPush(styles, std::move(style));
    else if (size_t(index) < styles.size())
        styles[size_t(index)] = std::move(style);
}

} // namespace

void TessellatedShape::setFill(int32_t index, std::unique_ptr<GpuFill> fill)
{
    storeStyle(m_fills, index, std::move(fill));
    m_rendererData.reset();
}

void TessellatedShape::setStroke(int32_t index, std::unique_ptr<GpuStroke> stroke)
{
    storeStyle(m_strokes, index, std::move(stroke));
    m_rendererData.reset();
}

// Looks up by fill index alone: 'evenOdd' matters only when the group is made, and a later call
// with another value gets the existing group. The pointer stays good while the list grows, because
// the list holds owners and not the groups themselves.
FillGroup* TessellatedShape::findFillGroup(uint32_t fillIndex, bool evenOdd)
{
    for (const auto& group : m_fillGroups) {
        if (group->fillIndex() == fillIndex)
            return group.get();
    }
    tessPush(m_fillGroups, std::make_unique<FillGroup>(*this, fillIndex, evenOdd));
    return m_fillGroups.back().get();
}

// Index 0 or less means no line and gives null, which addEdge takes as unstroked. The list may
// have gaps: asking an empty one for style 3 makes four slots and leaves 0 to 2 null. The groups
// made are therefore counted separately for hasLineGroups.
LineGroup* TessellatedShape::findLineGroup(int32_t styleIndex)
{
    if (styleIndex <= 0)
        return nullptr;
    if (size_t(styleIndex) >= m_lineGroups.size()) {
        tessReserve(m_lineGroups, size_t(styleIndex) + 1);
        m_lineGroups.resize(size_t(styleIndex) + 1);
    }
    std::unique_ptr<LineGroup>& group = m_lineGroups[size_t(styleIndex)];
    if (!group) {
        group = std::make_unique<LineGroup>(*this, styleIndex);
        ++m_lineGroupCount;
    }
    return group.get();
}

void TessellatedShape::addEdge(TessEdge edge, FillGroup* fill0, FillGroup* fill1, bool wide, LineGroup* line)
{
    StrokeSource source;
    // Taken before the edge is oriented, so the source keeps the segment's own direction, with
    // parameter 0 at its start and 1 at its end.
    if (line)
        source = {{edge.x0, edge.y0}, {edge.cx, edge.cy}, {edge.x1, edge.y1}, 0, 1};
    addEdgeAt(edge, fill0, fill1, wide, line, 0, source);
}

void TessellatedShape::addEdgeAt(TessEdge edge, FillGroup* fill0, FillGroup* fill1, bool wide, LineGroup* line,
    int32_t depth, StrokeSource source)
{
    // A curve splits once in x and each half once in y. A half that still
    // turns came from differences that left 32 bits (coordinates that
    // needed the wide splits): it is taken as the line between its ends.
    constexpr int32_t kMaxSplitDepth = 2;
    const uint16_t wasReversed = edge.flags & TessEdge::kReversed;
    edge.orient();
    if ((edge.flags & TessEdge::kReversed) != wasReversed) {
        // The ends swapped: t runs the other way.
        source.base += source.scale;
        // The base had to move first, using the old sign. A piece with base 0.25 and scale 0.75
        // becomes base 1 and scale -0.75, so its t = 0 now names the segment's end.
        source.scale = -source.scale;
    }
    if (!(edge.flags & TessEdge::kStraight) && depth > kMaxSplitDepth) {
        edge.cx = edge.x0;
        edge.cy = edge.y0;
        edge.flags |= TessEdge::kStraight;
    }
    if (!(edge.flags & TessEdge::kStraight) && edge.isStraight())
        edge.flags |= TessEdge::kStraight;
    const bool reversed = (edge.flags & TessEdge::kReversed) != 0;
    auto addHalves = [&](TessEdge& first, TessEdge& second, int32_t at) {
        // 'at' is a 16.16 fraction: 16384 is t = 0.25. With base 0 and scale 1 the first half then
        // covers 0 to 0.25 of the segment and the second, with base 0.25 and scale 0.75, the rest.
        const double t = at / 65536.0;
        const StrokeSource firstSource {source.start, source.control, source.end, source.base, source.scale * t};
        const StrokeSource secondSource {source.start, source.control, source.end, source.base + source.scale * t,
            source.scale * (1 - t)};
        // In path order: a reversed edge's second half comes first (the
        // split gave each half the cap of its end of the path).
        if (reversed) {
            addEdgeAt(second, fill0, fill1, wide, line, depth + 1, secondSource);
            addEdgeAt(first, fill0, fill1, wide, line, depth + 1, firstSource);
        } else {
            addEdgeAt(first, fill0, fill1, wide, line, depth + 1, firstSource);
            addEdgeAt(second, fill0, fill1, wide, line, depth + 1, secondSource);
        }
    };
    if (!(edge.flags & TessEdge::kStraight)) {
        // Each half is added again, which orients it (a half that runs back
        // in x is flipped and marked reversed) and splits it further in y.
        TessEdge second;
        int32_t at = 0;
        // A quadratic whose control lies between its ends in one coordinate cannot turn in that
        // coordinate, so only a control outside the range calls for a split. If the x split
        // declines, the y test below still runs.
        if ((edge.cx < edge.x0 || edge.cx > edge.x1) && edge.splitAtXExtremum(second, wide, &at)) {
            addHalves(edge, second, at);
            return;
        }
        // Orienting settles the direction in x only, so the ends can come in either order in y.
        const int32_t top = edge.y0 < edge.y1 ? edge.y0 : edge.y1;
        const int32_t bottom = edge.y0 < edge.y1 ? edge.y1 : edge.y0;
        if (!(edge.flags & TessEdge::kStraight) && (edge.cy < top || edge.cy > bottom)
            && edge.splitAtYExtremum(second, wide, &at)) {
            addHalves(edge, second, at);
            return;
        }
    }
    // Tested only after the splits: a curve that returns to its starting point has equal ends, yet
    // its halves must still be added.
    if (edge.endsEqual())
        return;
    appendEdge(edge, fill0, fill1, line, source);
}

void TessellatedShape::appendEdge(const TessEdge& edge, FillGroup* fill0, FillGroup* fill1, LineGroup* line,
    const StrokeSource& source)
{
    // The last index that fits 16 bits is 65535, so 65536 edges are accepted and the next one is
    // refused.
    if (m_edges.size() >= kMaxEdges) {
        // Group lists cannot name more edges: the shape gives up.
        m_minTolerance = 0;
        return;
    }
    const uint16_t index = uint16_t(m_edges.size());
    // An edge with the same fill on both sides bounds nothing and is left out of the fill groups.
    // It is still stored, since a line may run along it.
    if (fill0 != fill1) {
        if (fill0)
            fill0->addEdge(index);
        if (fill1)
            fill1->addEdge(index);
    }
    tessPush(m_edges, edge);
    if (line) {
        // The flag goes on the stored copy; flatten reads it to decide whether the edge needs
        // points for both sides of a stroke.
        m_edges.back().flags |= TessEdge::kStroked;
        line->addEdge(index, source);
    }
}

// Run this once all edges are in, since the regions are built from the groups' edge lists. An
// overflow in one group makes the whole shape unusable, though the remaining groups are still
// swept.
void TessellatedShape::sweepFills()
{
    for (const auto& group : m_fillGroups) {
        group->sweep();
        if (group->overflowed())
            m_minTolerance = 0;
    }
    m_lastTolerance = -1;
}

double TessellatedShape::triangleArea() const
{
    double twice = 0;
    const std::vector<float>& p = m_points;
    for (const auto& group : m_fillGroups) {
        const std::vector<uint16_t>& t = group->triangles();
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            const double ax = p[2 * t[i]], ay = p[2 * t[i] + 1];
            const double bx = p[2 * t[i + 1]], by = p[2 * t[i + 1] + 1];
            const double cx = p[2 * t[i + 2]], cy = p[2 * t[i + 2] + 1];
            // The cross product is twice a triangle's area: (0,0), (4,0), (0,3) gives 12, hence 6.
            // The absolute value keeps triangles of opposite winding from cancelling.
            twice += std::fabs((bx - ax) * (cy - ay) - (cx - ax) * (by - ay));
        }
    }
    return twice / 2;
}

// Points and vectors grow together, so one index serves both arrays. That holds only if the first
// line group exists before any point is written; flatten starts both arrays afresh.
void TessellatedShape::putPoint(float x, float y, float vx, float vy)
{
    tessPush(m_points, x);
    tessPush(m_points, y);
    if (hasLineGroups()) {
        tessPush(m_vectors, vx);
        tessPush(m_vectors, vy);
    }
}

// The last index handed out is 65534. Vertices added here last until the next flatten, which
// clears the array.
int32_t TessellatedShape::appendVertex(float x, float y, float vx, float vy)
{
    const size_t index = pointCount();
    if (index >= kMaxPoints)
        return -1;
    putPoint(x, y, vx, vy);
    return int32_t(index);
}

bool TessellatedShape::flatten(float tolerance)
{
    // Curves read for a matrix, and the line groups' meshes, refer to the points being cleared, so
    // they are dropped with them.
    m_readValid = false;
    m_points.clear();
    m_vectors.clear();
    for (const auto& group : m_lineGroups) {
        if (group)
            group->clearMesh();
    }
    if (m_edges.empty() || !usable())
        return usable();
    auto fail = [&] {
        m_minTolerance = 0;
        m_points.clear();
        m_vectors.clear();
        return false;
    };
    for (const auto& group : m_fillGroups) {
        std::vector<FillRegion>& regions = group->regions();
        // Cleared for the whole group first, because the test at a chain's right end relies on
        // kNone meaning that no corner was written in this pass.
        for (FillRegion& r : regions)
            r.firstCorner = FillRegion::kNone;
        for (FillRegion& r : regions) {
            const TessEdge& bottom = m_edges[size_t(r.bottomEdge)];
            const TessEdge& top = m_edges[size_t(r.topEdge)];
            const auto putCorners = [&](int32_t x) {
                float bottomY = bottom.yAtXFloat(x), topY = top.yAtXFloat(x);
                float cornerX = float(x);
                // Two edges that cross within a unit of the slab's side leave
                // that side inverted; both corners then take the crossing.
                if (topY > bottomY) {
                    float crossing[2 * kMaxEdgeCrossings];
                    const int32_t n = intersectEdges(bottom, edgeIdentity(r.bottomEdge), top,
                                                     edgeIdentity(r.topEdge), crossing);
                    for (int32_t k = 0; k < n; ++k) {
                        // For a side at x = 100 a crossing at 100.6 is taken and one at 101.2 is
                        // not. With none near enough the corners keep the heights read at x.
                        if (std::fabs(crossing[2 * k] - float(x)) <= 1) {
                            cornerX = crossing[2 * k];
                            bottomY = topY = crossing[2 * k + 1];
                            break;
                        }
                    }
                }
                // Nothing reads a corner's vector.
                putPoint(cornerX, bottomY, 0, 0);
                putPoint(cornerX, topY, 0, 0);
            };
            // Regions linked by prev and next share a strip, so only its two ends write corners,
            // bottom before top. A region alone writes four points, the left pair at firstCorner
            // and the right pair after it; one in the middle writes none and keeps kNone.
            if (r.prev == FillRegion::kNone) {
                // Without the clamp a count of 65540 would wrap to 4. The clamped value is never
                // used for drawing, as the check after the group fails the flattening in that
                // case.
                r.firstCorner = uint16_t(pointCount() > 0xFFFE ? 0xFFFE : pointCount());
                putCorners(r.xLeft);
            }
            if (r.next == FillRegion::kNone) {
                if (r.firstCorner == FillRegion::kNone)
                    r.firstCorner = uint16_t(pointCount() > 0xFFFE ? 0xFFFE : pointCount());
                putCorners(r.xRight);
            }
        }
        if (pointCount() > 0xFFFE)
            return fail();
    }
    float polyline[2 * TessEdge::kMaxFlattenPoints];
    float normals[2 * TessEdge::kMaxFlattenPoints];
    for (TessEdge& edge : m_edges) {
        if (pointCount() > 0xFFFE)
            return fail();
        // For a stroked edge pointCount covers one side only: five points on the curve write ten,
        // with side two starting at firstPoint + 5.
        edge.firstPoint = uint32_t(pointCount());
        if (hasLineGroups() && (edge.flags & TessEdge::kStroked)) {
            // Side one with the normals, side two the same points pushed
            // the other way.
            const int32_t floats = edge.flattenWithNormals(polyline, normals, tolerance);
            for (int32_t i = 0; i < floats; i += 2)
                putPoint(polyline[i], polyline[i + 1], normals[i], normals[i + 1]);
            for (int32_t i = 0; i < floats; i += 2)
                putPoint(polyline[i], polyline[i + 1], -normals[i], -normals[i + 1]);
            edge.pointCount = uint16_t(floats / 2);
        } else {
            const int32_t floats = edge.flatten(polyline, tolerance);
            for (int32_t i = 0; i < floats; i += 2)
                putPoint(polyline[i], polyline[i + 1], 0, 0);
            edge.pointCount = uint16_t(floats / 2);
        }
    }
    // The check at the top of the loop does not see what the last edge added, so the total is
    // tested again.
    if (pointCount() > kMaxPoints)
        return fail();
    m_lastTolerance = base::saturatingToInt32(tolerance);
    return true;
}

int32_t TessellatedShape::toleranceFor(const std::array<float, 6>& m, int32_t samples, int32_t minimum)
{
    // The larger squared length of the matrix's two axes, so the tolerance suits the direction
    // that is magnified most.
    const float s = std::max(m[0] * m[0] + m[1] * m[1], m[2] * m[2] + m[3] * m[3]);
    // A sixteenth of a pixel: chords cut inside curves, so at half a pixel a
    // stroked circle's centre line lay about 0.3 pixels inside the circle,
    // and at an eighth the bottom row of the demo's sun ring (the rasteriser
    // steps its curves at every half sub-row) was up to 72 levels short.
    const float sixteenth = float(samples) / 16;
    float tau = float(kMaxTolerance);
    // A squared distance in path units. With a = d = 1/64, b = c = 0 and 4 samples, s is 1/4096
    // and the result 0.0625 * 4096 = 256. The identity matrix gives 0.0625, which truncates to 0
    // and leaves 'minimum' to decide. The cap also keeps the conversion to int32_t in range.
    if (s > 0 && std::isfinite(s))
        tau = std::min(sixteenth * sixteenth / s, float(kMaxTolerance));
    return std::max(int32_t(tau), minimum);
}

bool TessellatedShape::ensureFlattened(int32_t tolerance, bool& flattened)
{
    flattened = false;
    if (!usable())
        return false;
    const int64_t last = m_lastTolerance;
    // Tolerances are squared, so a factor of 4 here is a factor of 2 in scale. After flattening at
    // 100, requests from 25 to 400 reuse the points. The products are 64-bit because a saturated
    // last tolerance times 4 would not fit in 32.
    if (last != -1 && int64_t(tolerance) * 4 >= last && int64_t(tolerance) <= last * 4)
        return true;
    // Set before the outcome is known, so it is also true when flattening fails.
    flattened = true;
    return flatten(float(tolerance));
}

// The flag stays on until setNoGpuBuffers(false). The index buffer list is empty afterwards and
// indexBuffer does no range check, so it must not be called then.
void TessellatedShape::dropGpuBuffers()
{
    m_noGpuBuffers = true;
    m_pointBuffer.reset();
    m_indexBuffers.clear();
}

void TessellatedShape::shrinkToFit()
{
    m_fills.shrink_to_fit();
    m_strokes.shrink_to_fit();
    m_edges.shrink_to_fit();
    m_fillGroups.shrink_to_fit();
    m_lineGroups.shrink_to_fit();
    m_points.shrink_to_fit();
    m_vectors.shrink_to_fit();
    for (const auto& group : m_fillGroups)
        group->shrinkToFit();
    for (const auto& group : m_lineGroups) {
        if (group)
            group->shrinkToFit();
    }
}

// Counts capacities, not sizes, so shrinkToFit can lower the result. Element sizes come from the
// shape_layout constants and not from sizeof. Coordinates are stored as single floats, hence the
// halving: room for 200 floats is 100 points.
size_t TessellatedShape::memorySize() const
{
    using namespace shape_layout;
    size_t bytes = kShapeBytes + kEdgeBytes * m_edges.capacity() + kGroupPointerBytes * m_fillGroups.capacity()
        + kPointBytes * (m_points.capacity() / 2 + m_vectors.capacity() / 2)
        + kGroupPointerBytes * m_lineGroups.capacity();
    for (const auto& group : m_fillGroups) {
        bytes += kFillGroupBytes + kRegionBytes * group->regions().capacity()
            + kIndexBytes * (group->triangles().capacity() + group->edgeList().capacity());
    }
    for (const auto& group : m_lineGroups) {
        if (!group)
            continue;
        bytes += kLineGroupBytes + kJoinValueBytes * group->joins().capacity()
            + kIndexBytes
                * (group->triangles().capacity() + group->hairlines().capacity() + group->edgeList().capacity());
    }
    return bytes;
}

} // namespace render
