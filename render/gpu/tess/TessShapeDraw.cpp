// Drawing a tessellated shape: the tolerance of the draw, the GPU copies of
// its points and triangles, its fills and its strokes.

#include "render/gpu/tess/TessellatedShape.h"

#include "render/gpu/tess/TessArrays.h"
#include "render/raster/stroke/PixelGrid.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace render {

namespace {

// A stroke without a fill record draws opaque black.
const GpuFill& strokeFill(const GpuStroke& stroke)
{
    // A static, so the returned reference stays valid after the call; otherwise it refers to the
    // stroke's own record.
    static const GpuFill black = [] {
        GpuFill f;
        f.argb = 0xff000000u;
        return f;
    }();
    return stroke.fill ? *stroke.fill : black;
}

} // namespace

float TessellatedShape::strokeScale(int32_t scaleMode, const std::array<float, 6>& m, int32_t samples)
{
    // The first two cases take the x or the y part of where the matrix sends the vector (1, 1),
    // without translation. The default takes that vector's length over the square root of 2: a
    // uniform scale of 2 gives sqrt(4 + 4) * 0.7071067, about 2. Case 6 ignores the matrix; 4
    // samples give 0.2.
    switch (scaleMode) {
    case 2:
        return m[0] + m[2];
    case 4:
        return m[1] + m[3];
    case 6:
        return float(samples) * 0.05f;
    default:
        return std::sqrt((m[0] + m[2]) * (m[0] + m[2]) + (m[1] + m[3]) * (m[1] + m[3])) * 0.7071067f;
    }
}

bool TessellatedShape::uploadPoints(ShapeDrawTarget& target, const std::vector<float>& points, bool changed)
{
    if (m_noGpuBuffers)
        return true;
    // Dropping a dead buffer first makes the test below fail, so its replacement is filled even
    // when the points have not changed.
    if (m_pointBuffer && !m_pointBuffer->isValid())
        m_pointBuffer.reset();
    if (!changed && m_pointBuffer)
        return true;
    if (!m_pointBuffer)
        m_pointBuffer = target.createBuffer();
    // No buffer is not an error: drawFills() then draws from the points in memory. Only running
    // out of memory returns false.
    if (!m_pointBuffer)
        return true;
    target.uploadVertices(*m_pointBuffer, points.data(), int32_t(points.size() / 2));
    return target.checkGlError() != ShapeDrawTarget::kOutOfMemory;
}

const std::vector<float>& TessellatedShape::fillPoints(const ShapeDrawTarget& target, bool flattened, bool& changed)
{
    const std::array<float, 6> m = target.matrix();
    // Inside a nine-slice grid the grid's mapping moves the points after
    // the matrix: they stay where they are.
    const bool read = !m_fillGroups.empty() && !target.hasNineSlice() && hasCurvedFillEdge();
    // The point buffer is stale after a new flattening, after a switch between m_points and the
    // curves read for a matrix, or, for the latter, when any matrix entry differs. m_readValid
    // remembers which of the two was chosen last.
    changed = flattened || read != m_readValid || (read && m != m_readMatrix);
    if (!read) {
        m_readValid = false;
        m_readPoints.clear();
        return m_points;
    }
    if (changed) {
        readFillCurves(m, m_readPoints);
        m_readMatrix = m;
        m_readValid = true;
    }
    return m_readPoints;
}

bool TessellatedShape::drawFills(ShapeDrawTarget& target, const GpuFill* fillOverride, const std::vector<float>& points,
    bool flattened, bool triangulated)
{
    // Index buffers are matched to fill groups by position, so both lists need the same length.
    if (m_indexBuffers.size() != m_fillGroups.size())
        m_indexBuffers.resize(m_fillGroups.size());
    for (size_t g = 0; g < m_fillGroups.size(); ++g) {
        FillGroup& group = *m_fillGroups[g];
        const GpuFill* fill = fillOverride ? fillOverride : fillStyle(group.fillIndex());
        if (!fill)
            continue;
        std::unique_ptr<ShapeBuffer>& indices = m_indexBuffers[g];
        // 'triangulated' says that the grid check has already made these triangles, which saves
        // making them twice. The index buffer is dropped in either case, since it still holds the
        // old ones.
        if (flattened || group.triangles().empty()) {
            if (!triangulated)
                group.triangulate();
            indices.reset();
        }
        // Still empty after triangulation: the group has nothing to draw.
        if (group.triangles().empty())
            continue;
        if (!m_noGpuBuffers) {
            if (indices && !indices->isValid())
                indices.reset();
            if (!indices) {
                indices = target.createBuffer();
                if (indices) {
                    target.uploadIndices(*indices, group.triangles().data(), int32_t(group.triangles().size()));
                    if (target.checkGlError() == ShapeDrawTarget::kOutOfMemory)
                        return false;
                }
            }
        }
        std::array<float, 16> mapping;
        bool mapped = false;
        if (target.hasNineSlice()) {
            // The group's vertex bounds, rounded outward.
            float b[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
            // m_points serves here because fillPoints() returns it, too, whenever there is a
            // nine-slice grid. Bounds of 1.2, 0.5, 9.1, 4 become 1, 0, 10, 4.
            for (uint16_t i : group.triangles()) {
                b[0] = std::min(b[0], m_points[2 * i]);
                b[1] = std::min(b[1], m_points[2 * i + 1]);
                b[2] = std::max(b[2], m_points[2 * i]);
                b[3] = std::max(b[3], m_points[2 * i + 1]);
            }
            const float rounded[4] = {std::floor(b[0]), std::floor(b[1]), std::ceil(b[2]), std::ceil(b[3])};
            mapped = target.nineSliceCornerMapping(rounded, mapping);
        }
        const int32_t styleIndex = fillOverride ? -1 : int32_t(group.fillIndex());
        if (!target.prepareFill(ShapeDrawTarget::kFill, *fill, nullptr, styleIndex, m_rendererData,
                mapped ? &mapping : nullptr))
            continue;
        // A translucent fill's triangles that overlap where their edges
        // meet (rounding) would blend twice there: each sample takes the
        // fill once.
        const bool ordered = !target.isDrawingClipMask() &&
                             target.needsBlendLayer(target.colorTransformTranslucent() || target.isTranslucent(*fill));
        if (ordered)
            target.beginDepthOrdered();
        // Both buffers are needed, as either may be missing on its own; else points and indices
        // are passed from memory.
        if (!m_noGpuBuffers && m_pointBuffer && indices)
            target.drawBufferedMesh(*m_pointBuffer, *indices);
        else
            target.drawIndexedTriangles(points.data(), nullptr, group.triangles().data(),
                int32_t(group.triangles().size()));
        if (ordered)
            target.endDepthOrdered();
    }
    return true;
}

bool TessellatedShape::drawWithFill(ShapeDrawTarget& target, const GpuFill* fillOverride)
{
    // True means there is nothing left for the caller to draw, so an empty shape succeeds; false
    // refuses the shape.
    if (m_edges.empty())
        return true;
    const bool strokesShow = hasLineGroups() && !fillOverride && !target.isDrawingClipMask();
    if (m_fillGroups.empty() && !strokesShow)
        return true;
    bool flattened = false;
    if (!flattenForDraw(target, flattened))
        return false;
    // The shape is refused (drawn by the rasteriser) before any of it is
    // drawn when the grid turns a triangle over.
    if (!triangulatedInGrid(target, flattened))
        return false;
    // flattenForDraw() has merged this flag into 'flattened', which the steps below act on, so it
    // is cleared once the grid check has passed.
    m_flattenedUndrawn = false;
    bool changed = false;
    // Runs before uploadPoints(), which needs the 'changed' it sets.
    const std::vector<float>& points = fillPoints(target, flattened, changed);
    if (!uploadPoints(target, points, changed))
        return false;
    // In a grid the check above has made this flattening's triangles.
    if (!drawFills(target, fillOverride, points, flattened, target.hasNineSlice()))
        return false;
    // After the fills, so that strokes lie on top of them.
    if (strokesShow)
        drawStrokes(target, flattened, float(m_lastTolerance));
    return true;
}

bool TessellatedShape::flattenForDraw(ShapeDrawTarget& target, bool& flattened)
{
    if (!usable())
        return false;
    const int32_t tolerance = toleranceFor(target.matrix(), target.antialiasSamples(), m_minTolerance);
    if (!ensureFlattened(tolerance, flattened))
        return false;
    // keepsNineSliceTriangles() can flatten without drawing. The next draw would then find the
    // flattening up to date and keep index buffers and stroke meshes made from the old points; the
    // remembered flag prevents that.
    flattened = flattened || m_flattenedUndrawn;
    return true;
}

// In a nine-slice grid the fills' triangles must tile the mapped outline.
bool TessellatedShape::triangulatedInGrid(ShapeDrawTarget& target, bool flattened)
{
    // Without a grid no triangles are made here; drawFills() makes them when it needs them.
    if (!target.hasNineSlice())
        return true;
    for (const std::unique_ptr<FillGroup>& group : m_fillGroups) {
        if (flattened || group->triangles().empty())
            group->triangulate();
        if (!target.nineSliceKeepsTriangles(m_points.data(), group->triangles().data(), group->triangles().size()))
            return false;
    }
    return true;
}

bool TessellatedShape::keepsNineSliceTriangles(ShapeDrawTarget& target)
{
    if (!target.hasNineSlice() || m_edges.empty())
        return true;
    bool flattened = false;
    if (!flattenForDraw(target, flattened))
        return false;
    // This call draws nothing, so the flattening is noted for the draw that follows.
    m_flattenedUndrawn = flattened;
    return triangulatedInGrid(target, flattened);
}

void TessellatedShape::drawStrokes(ShapeDrawTarget& target, bool rebuild, float tolerance)
{
    const std::array<float, 6> m = target.matrix();
    // Translation is left out because this matrix and its inverse serve offsets such as half
    // widths, not positions.
    const FloatMatrix matrix {m[0], m[1], m[2], m[3], 0, 0};
    // A matrix that flattens the plane to a line or a point has no inverse to bring device offsets
    // back to path units, so no stroke is drawn.
    if (matrix.determinant() == 0)
        return;
    const FloatMatrix inverse = FloatMatrix::inverseOrIdentity(matrix);
    const int32_t samples = target.antialiasSamples();
    bool ordered = false;
    if (!target.isDrawingClipMask()) {
        // Decided once for all strokes: a single translucent one makes the whole set ask for the
        // blend layer.
        bool force = target.colorTransformTranslucent();
        for (const auto& stroke : m_strokes)
            force = force || (stroke && target.isTranslucent(strokeFill(*stroke)));
        ordered = target.needsBlendLayer(force);
    }
    StrokeAdditions additions;
    for (const auto& group : m_lineGroups) {
        if (!group || group->edgeList().empty())
            continue;
        const GpuStroke* style = lineStyle(size_t(group->styleIndex()));
        if (!style)
            continue;
        const float scale = strokeScale(style->scaleMode, m, samples);
        // The width in device sub-samples; hinted strokes keep whole pixels.
        const float width = style->pixelHinting ? pixelgrid::hintedDeviceWidth(style->width * scale, samples)
                                                : style->width * scale;
        const bool hairline = drawsAsHairline(width, 1, samples);
        // Placed after the last 'continue' of the loop, so each begin reaches its end below, even
        // when prepareFill() declines.
        if (ordered)
            target.beginDepthOrdered();
        group->buildMesh(*style, tolerance, rebuild, hairline);
        std::array<float, 16> mapping;
        float bounds[4];
        bool mapped = false;
        if (target.hasNineSlice() && group->bounds(bounds)) {
            // The bounds cover the stroke's centre line, so half the width is added on each side:
            // 0 to 10 with width 4 becomes -2 to 12.
            const float grow = style->width / 2;
            const float grown[4] = {bounds[0] - grow, bounds[1] - grow, bounds[2] + grow, bounds[3] + grow};
            mapped = target.nineSliceBoundsMapping(grown, mapping);
        }
        // Hinted strokes on the pixel grid, else long horizontal and
        // vertical sides of 1-3 pixel strokes on the pixels the rasteriser
        // puts them on (its strokes are at least a pixel wide), from a
        // moved copy of the points. Inside a nine-slice grid the grid's
        // mapping follows the matrix, and the points snap where it puts them.
        std::array<float, 6> placed = m;
        FloatMatrix placedInverse = inverse;
        if (mapped) {
            // Takes the plane part of the 4x4 mapping: its two axes from entries 0, 1 and 4, 5,
            // its translation from 12 and 13.
            const FloatMatrix grid {mapping[0], mapping[1], mapping[4], mapping[5], mapping[12], mapping[13]};
            const FloatMatrix both = FloatMatrix::concat({m[0], m[1], m[2], m[3], m[4], m[5]}, grid);
            placed = {both.a, both.b, both.c, both.d, both.tx, both.ty};
            placedInverse = FloatMatrix::inverseOrIdentity({both.a, both.b, both.c, both.d, 0, 0});
        }
        AxisSnaps snaps;
        // Both stay empty unless splitAxisCorners() runs; the drawing below accepts them either
        // way.
        StrokeAdditions cornerCaps;
        std::vector<uint8_t> splitJoins;
        // Points to the shape's own points until a step has to move some, then to 'snapped'.
        // m_points itself must stay as it is, since other groups and later draws start from it.
        const float* points = m_points.data();
        std::vector<float> snapped;
        // In sub-samples, rounded and at least one pixel: with 4 samples a width of 9.4 gives 9
        // and one of 2.6 gives 4.
        const int32_t wholeWidth = std::max(int32_t(std::lround(width)), samples);
        if (style->pixelHinting ? group->findHintedSnaps(wholeWidth, samples, placed, placedInverse, snaps)
                                : group->findAxisSnaps(wholeWidth, samples, placed, placedInverse, snaps)) {
            snaps.movedCopy(m_points.data(), pointCount(), snapped);
            if (style->pixelHinting)
                group->moveHintedCurves(wholeWidth, samples, placed, placedInverse, snapped);
            else
                group->splitAxisCorners(*style, wholeWidth, samples, placed, placedInverse, snapped, cornerCaps, &splitJoins,
                    hairline);
            points = snapped.data();
        }
        // Curved sides where the rasteriser's stroker offsets them.
        if (!style->pixelHinting && !hairline && !mapped && group->hasCurvedMesh()) {
            // This test recurs in the steps below: the copy is made by whichever step needs it
            // first, and later steps add their moves to it. Copying again would lose the earlier
            // snaps.
            if (points != snapped.data()) {
                snapped.assign(m_points.begin(), m_points.end());
                points = snapped.data();
            }
            // The half width has the same one-pixel minimum: width 2 with 4 samples gives 2, not
            // 1.
            group->moveCurveSides(wholeWidth, std::max(width, float(samples)) * 0.5f, m, snapped, true,
                target.contentVersion());
        }
        // Hairline curves on the middle of the sides the stroker gives them.
        if (!style->pixelHinting && hairline && !mapped && group->hasCurvedMesh()) {
            if (points != snapped.data()) {
                snapped.assign(m_points.begin(), m_points.end());
                points = snapped.data();
            }
            group->moveHairlineCurves(wholeWidth, m, snapped, target.contentVersion());
        }
        // Round joins at the rasteriser's arc radius.
        if (!style->pixelHinting && !hairline && !mapped && style->joints == GpuStroke::kRoundJoint && group->joinCount()) {
            if (points != snapped.data()) {
                snapped.assign(m_points.begin(), m_points.end());
                points = snapped.data();
            }
            // Works on the copy that already holds snapped points and moved curve sides, so it has
            // to follow those steps.
            group->moveJoinArcs(wholeWidth, std::max(width, float(samples)) * 0.5f, m, snapped);
        }
        // Round caps on the rasteriser's arcs.
        if (!style->pixelHinting && !hairline && !mapped &&
            (style->startCaps == GpuStroke::kRoundCap || style->endCaps == GpuStroke::kRoundCap)) {
            if (points != snapped.data()) {
                snapped.assign(m_points.begin(), m_points.end());
                points = snapped.data();
            }
            group->moveCapArcs(wholeWidth, std::max(width, float(samples)) * 0.5f, m, snapped);
        }
        const int32_t type = hairline ? ShapeDrawTarget::kHairline : ShapeDrawTarget::kMesh;
        if (target.prepareFill(type, strokeFill(*style), style, group->styleIndex(), m_rendererData,
                mapped ? &mapping : nullptr)) {
            // One object serves all groups; without clearing, the previous group's joins and caps
            // would be drawn again.
            additions.clear();
            if (hairline) {
                if (!group->hairlines().empty())
                    target.drawLines(points, group->hairlines().data(), int32_t(group->hairlines().size()));
                // GL lines end square at their points, at least a pixel wide.
                const float halfWidth = std::max(float(samples), width) * 0.5f;
                // Ends and joins of hairlines are ordinary triangles beside the lines, hence the
                // separate draw without vectors below.
                group->addHairlineEnds(*style, halfWidth, matrix, inverse, additions, snaps, &splitJoins);
                // Split corners' arcs and hulls, extruded here: the lines' fill takes no vectors.
                cornerCaps.extrude(halfWidth, inverse);
                for (const StrokeAdditions* more : {&additions, &cornerCaps})
                    if (!more->triangles.empty())
                        target.drawIndexedTriangles(more->points.data(), nullptr, more->triangles.data(),
                            int32_t(more->triangles.size()));
            } else {
                // Mesh triangles take their points from the moved copy but their vectors from the
                // shape, so moving a point must not change its index.
                if (!group->triangles().empty())
                    target.drawIndexedTriangles(points, m_vectors.data(), group->triangles().data(),
                        int32_t(group->triangles().size()));
                // At least half a sub-sample to each side, so a width of 0.6 still gives 0.5.
                const float halfWidth = std::max(0.5f, width * 0.5f);
                // Square caps where the rasteriser's stroker puts them.
                const StrokerPlacement placement {wholeWidth, m};
                // The rasteriser's placement is worked out for the plain matrix, so hinted strokes
                // and those mapped by a grid go without it.
                const bool asStroked = !style->pixelHinting && !mapped;
                group->addDeviceJoinsAndCaps(*style, halfWidth, matrix, inverse, additions, snaps, &splitJoins,
                    asStroked ? &placement : nullptr);
                for (const StrokeAdditions* more : {&additions, &cornerCaps})
                    if (!more->triangles.empty())
                        target.drawIndexedTriangles(more->points.data(), more->vectors.data(), more->triangles.data(),
                            int32_t(more->triangles.size()));
            }
        }
        if (ordered)
            target.endDepthOrdered();
    }
}

} // namespace render
