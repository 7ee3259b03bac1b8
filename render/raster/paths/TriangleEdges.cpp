// The software route of triangles entries: each drawn triangle is a closed
// outline of three lines with a colour source of its own, so overlapping
// triangles paint over each other in order.

#include "render/raster/paths/GraphicsPathBuffer.h"

#include "render/raster/edges/EdgeBuilder.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/QuadCurve.h"
#include "render/raster/stroke/Stroker.h"

#include <algorithm>

namespace render {

// Tells how many floats each vertex has in the uvt data, from the lengths alone. With 8 vertex
// floats there are 4 vertices, so 12 uvt floats give 3 and 8 give 2; another length gives 0, which
// means no texture coordinates.
int32_t GraphicsPathBuffer::uvtStride(const TrianglesEntry& entry) const
{
    const uint32_t vertexFloats = clampedLength(entry.vertices, m_data.size());
    const uint32_t uvtFloats = clampedLength(entry.uvt, m_uvt.size());
    const uint32_t vertices = vertexFloats / 2;
    if (uvtFloats == 0 || vertices == 0)
        return 0;
    if (uvtFloats == 3 * vertices)
        return 3;
    if (uvtFloats == 2 * vertices)
        return 2;
    return 0;
}

// The part of the range that lies inside an array of 'size' elements: 4 to 10 in an array of 8
// gives 4. A reversed range, or one starting past the end, gives 0.
uint32_t GraphicsPathBuffer::clampedLength(const PathRange& range, size_t size)
{
    const uint32_t end = std::min<uint32_t>(range.end, uint32_t(size));
    return end > range.start ? end - range.start : 0;
}

// Without indices, triangle t takes vertices 3t to 3t + 2, so triangle 2 uses 6, 7 and 8. Stored
// indices are read as signed, so a negative one is refused rather than taken as a huge position.
// The caller must keep t below the number of whole triangles.
bool GraphicsPathBuffer::triangleIndices(const TrianglesEntry& entry, uint32_t t, uint32_t vertexCount, bool indexed,
    uint32_t (&index)[3]) const
{
    for (int k = 0; k < 3; ++k) {
        const int64_t i = indexed ? int64_t(int32_t(m_commands[entry.indices.start + 3 * t + k])) : int64_t(3 * t + k);
        if (i < 0 || i >= int64_t(vertexCount))
            return false;
        index[k] = uint32_t(i);
    }
    return true;
}

bool GraphicsPathBuffer::survivesCulling(const FloatPoint (&p)[3], int32_t culling)
{
    if (culling == 0)
        return true;
    // The cross product of the first two sides gives the winding. For (0,0), (1,0), (0,1) it is 1,
    // so a culling of 1 drops the triangle and -1 keeps it. A triangle with no area gives 0 and is
    // dropped under either sign.
    const double cross = (double(p[1].x) - p[0].x) * (double(p[2].y) - p[1].y)
        - (double(p[1].y) - p[0].y) * (double(p[2].x) - p[1].x);
    return culling * cross < 0;
}

// The modulo leads the third side back to p[0], which closes the outline. Each triangle is a
// stroke of its own, begun and ended here.
void GraphicsPathBuffer::addTriangle(const FloatPoint (&p)[3], EdgeBuilder* fill, Stroker* stroker, int32_t width)
{
    QuadCurve sides[3];
    for (int k = 0; k < 3; ++k)
        QuadCurve::setLineF(sides[k], p[k], p[(k + 1) % 3]);
    if (fill) {
        for (const QuadCurve& q : sides)
            fill->addCurve(q);
    }
    if (stroker) {
        stroker->beginStroke(width, stroker->leftColor);
        for (const QuadCurve& q : sides)
            stroker->addSegment(q);
        stroker->endStroke();
    }
}

void GraphicsPathBuffer::buildTriangleEdges(const TrianglesEntry& entry, const MATRIX& matrix, int32_t width,
    EdgeBuilder* fill, Stroker* stroker, TriangleSources* sources) const
{
    MATRIX m = matrix;
    if (!m.isFloat())
        MATRIX::toFloat(m);
    // Without colour sources the triangles can still be stroked, but no fill edges are added.
    const bool filled = fill && sources;
    const uint32_t vertexFloats = clampedLength(entry.vertices, m_data.size());
    const uint32_t vertexCount = vertexFloats / 2;
    const uint32_t indexCount = clampedLength(entry.indices, m_commands.size());
    // Tested on the unclamped range: an entry whose indices all lie past the array draws nothing
    // instead of falling back to vertices in sequence.
    const bool indexed = entry.indices.end > entry.indices.start;
    const uint32_t triangles = indexed ? indexCount / 3 : vertexFloats / 6;
    // A stroke-only call gets stride 0, so the bitmap test below cannot end it.
    const int32_t stride = filled ? uvtStride(entry) : 0;
    if (stride && !sources->bitmapFill())
        return;
    const float* vertices = vertexCount ? m_data.data() + entry.vertices.start : nullptr;
    // All vertices are mapped once up front, since indexed triangles may share them.
    std::vector<FloatPoint> device(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v)
        MATRIX::transformPointF(m, { vertices[2 * v], vertices[2 * v + 1] }, device[v]);
    // The loop replaces leftColor for each filled triangle; the entry's own is put back at the
    // end, also after a bad index stops the loop.
    RColor* const entryColour = fill ? fill->leftColor : nullptr;
    for (uint32_t t = 0; t < triangles; ++t) {
        uint32_t index[3];
        // An index out of range ends the entry.
        if (!triangleIndices(entry, t, vertexCount, indexed, index))
            break;
        const FloatPoint p[3] = { device[index[0]], device[index[1]], device[index[2]] };
        if (!survivesCulling(p, entry.culling))
            continue;
        if (filled) {
            const float* uvt[3] = {};
            if (stride) {
                // In range because a non-zero stride means the uvt data holds exactly stride
                // floats per vertex. With stride 3, vertex 2 starts at float 6.
                for (int k = 0; k < 3; ++k)
                    uvt[k] = m_uvt.data() + entry.uvt.start + uint32_t(stride) * index[k];
            }
            fill->leftColor = sources->next(p, uvt, stride);
        }
        // A null colour source leaves out the fill of this triangle but not its stroke.
        addTriangle(p, filled && fill->leftColor ? fill : nullptr, stroker, width);
    }
    if (fill)
        fill->leftColor = entryColour;
}

} // namespace render
