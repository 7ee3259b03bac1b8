/*
 * Draws tessellated shapes and triangle meshes through the display renderer, under one transform
 * and an optional nine-slice grid. The free functions at the end put a GpuShapeDraw on the stack
 * and hand it to the shape or mesh, which draws through it. Renderer fills and line styles are
 * built on first use and kept in the data the caller passes in, so later draws find them by style
 * index. The nine-slice functions repeat the vertex program's mapping on the CPU, to judge whether
 * geometry survives the grid and to derive matrices that stand in for it. A mesh's fill must be
 * prepared before its triangles are drawn, since the drawing reads the bitmap and mode stored by
 * that step.
 */
#include "render/gpu/renderer/GpuShapeDraw.h"

#include "player/display/renderpass/TransformState.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/gpu/renderer/GpuBuffer.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuPathFills.h"
#include "render/raster/bitmap/TriangleTextureMap.h"
#include "render/raster/paths/GraphicsPathBuffer.h"
#include "render/raster/primitives/FloatMatrix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace render::gpu {

namespace {

// The renderer's fills and line styles of one shape, by style index (a
// shape's style indices are small and dense), and the fill made from the
// override record it was last drawn with.
struct ShapeStyles final : ShapeRendererData {
    // Slots no draw has asked for yet hold null. Growing the vector moves the pointers, not the
    // fills, so a fill's address stays good.
    std::vector<std::unique_ptr<GpuFill>> fills;
    std::vector<std::unique_ptr<GpuLineStyle>> lines;
    render::GpuFill overrideRecord;
    std::unique_ptr<GpuFill> overrideFill;
};

// The cast is unchecked, so a holder passed here must be empty or have been filled by this
// function.
ShapeStyles& stylesOf(std::unique_ptr<ShapeRendererData>& data)
{
    if (!data)
        data = std::make_unique<ShapeStyles>();
    return static_cast<ShapeStyles&>(*data);
}

// The index must be zero or more. Index 4 on an empty vector grows it to five null slots and
// returns the last; the reference holds only until the next growth.
template <typename Style>
std::unique_ptr<Style>& slotOf(std::vector<std::unique_ptr<Style>>& slots, int32_t index)
{
    if (size_t(index) >= slots.size())
        slots.resize(size_t(index) + 1);
    return slots[size_t(index)];
}

// Bit for bit, so that a fill made from one is the other's too.
bool sameBits(float x, float y) { return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y); }

bool sameMatrix(const MATRIX& m, const MATRIX& n)
{
    if (m.type != n.type || m.tx != n.tx || m.ty != n.ty)
        return false;
    // The types are known to be equal here, so asking m alone settles how both matrices are read.
    if (m.isFloat())
        return sameBits(m.fl.a, n.fl.a) && sameBits(m.fl.b, n.fl.b) && sameBits(m.fl.c, n.fl.c) && sameBits(m.fl.d, n.fl.d);
    return m.fx.a == n.fx.a && m.fx.b == n.fx.b && m.fx.c == n.fx.c && m.fx.d == n.fx.d;
}

// Ratios and colours are compared over the whole arrays, past the stops in use too, so a
// difference there merely rebuilds the fill. The bitmap is compared by identity: new pixels in the
// same bitmap do not count as a change.
bool sameRecord(const render::GpuFill& f, const render::GpuFill& g)
{
    if (f.kind != g.kind || f.argb != g.argb || f.gradientType != g.gradientType || f.spread != g.spread
        || f.linearRgb != g.linearRgb || !sameBits(f.focal, g.focal) || f.stops != g.stops
        || !std::equal(std::begin(f.ratios), std::end(f.ratios), std::begin(g.ratios))
        || !std::equal(std::begin(f.colors), std::end(f.colors), std::begin(g.colors)) || !sameMatrix(f.matrix, g.matrix)
        || f.bitmap != g.bitmap || f.repeat != g.repeat || f.smooth != g.smooth || f.textured != g.textured)
        return false;
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column)
            if (!sameBits(f.texture[row][column], g.texture[row][column]))
                return false;
    return true;
}

} // namespace

GpuShapeBuffer::GpuShapeBuffer(std::unique_ptr<GpuBuffer> buffer)
    : m_buffer(std::move(buffer))
{
}

GpuShapeBuffer::~GpuShapeBuffer() = default;

bool GpuShapeBuffer::isValid() const { return m_buffer && m_buffer->hasName(); }

GpuShapeDraw::GpuShapeDraw(GpuDisplayRenderer& renderer, const coreplayer::TransformState& state,
    const GpuNineSlice* nineSlice)
    : m_renderer(renderer)
    , m_state(state)
    , m_nineSlice(nineSlice)
{
}

GpuShapeDraw::~GpuShapeDraw() = default;

std::array<float, 6> GpuShapeDraw::matrix() const
{
    const MATRIX& m = m_state.matrix;
    if (!m_nineSlice)
        return {float(MATRIX::getA(m)), float(MATRIX::getB(m)), float(MATRIX::getC(m)), float(MATRIX::getD(m)),
            float(m.tx), float(m.ty)};
    // In a grid the shape's points go through a slice's matrix, not the
    // node's: the slice that magnifies most (corners that keep their size
    // under a node shrunk, a centre stretched further than the node), so
    // that the flattening is fine enough for every slice.
    const FloatMatrix composite = FloatMatrix::fromMatrix(m_nineSlice->matrices[10]);
    // Matrices 0 to 8 are the slices, 9 leads to the root and 10 is the composite applied first.
    const FloatMatrix toRoot = FloatMatrix::fromMatrix(m_nineSlice->matrices[9]);
    FloatMatrix largest;
    // Below any squared length, so the first slice is taken even if it scales to nothing. On a tie
    // the earlier slice stays.
    float scale = -1;
    for (int32_t i = 0; i < GpuNineSlice::kSlices; ++i) {
        const FloatMatrix slice = FloatMatrix::fromMatrix(m_nineSlice->matrices[size_t(i)]);
        const FloatMatrix full = FloatMatrix::concat(FloatMatrix::concat(composite, slice), toRoot);
        // The longer of the two mapped unit axes, left squared since it is only compared: a = 2
        // and d = 3 with no skew give max(4, 9) = 9.
        const float s = std::max(full.a * full.a + full.b * full.b, full.c * full.c + full.d * full.d);
        if (s > scale) {
            scale = s;
            largest = full;
        }
    }
    return {largest.a, largest.b, largest.c, largest.d, largest.tx, largest.ty};
}

int32_t GpuShapeDraw::antialiasSamples() const { return std::max(m_renderer.antialiasSamples(), 1); }

int32_t GpuShapeDraw::contentVersion() const { return m_renderer.contentVersion(); }

bool GpuShapeDraw::isDrawingClipMask() const { return m_renderer.isDrawingClipMask(); }

bool GpuShapeDraw::needsBlendLayer(bool force) const
{
    return GpuDisplayRenderer::needsBlendLayer(&m_state.blend, 0, force);
}

// A cautious test: any multiplier under 256 counts, whatever is added back, so aMul 128 with aAdd
// 255 is still translucent. A negative add counts even at full multiplier.
bool GpuShapeDraw::colorTransformTranslucent() const
{
    const ColorTransform& ct = m_state.colorTransform;
    return ct.terms.aMul < 256 || ct.terms.aAdd < 0;
}

// Alpha is the top byte of each ARGB colour, so 0x80ff0000 is translucent. Only the stops in use
// are read, and no more than the arrays hold. A bitmap fill without a bitmap counts as opaque.
bool GpuShapeDraw::isTranslucent(const render::GpuFill& fill) const
{
    switch (fill.kind) {
    case render::GpuFill::Kind::Solid:
        return (fill.argb >> 24) != 0xff;
    case render::GpuFill::Kind::Gradient:
        for (int32_t i = 0; i < std::min(fill.stops, GradientFill::kMaxStops); ++i) {
            if ((fill.colors[i] >> 24) != 0xff)
                return true;
        }
        return false;
    case render::GpuFill::Kind::Bitmap:
        return fill.bitmap && fill.bitmap->hasAlpha();
    }
    // Reached only by a kind outside the switch, which is taken as translucent.
    return true;
}

void GpuShapeDraw::beginDepthOrdered() { m_renderer.beginDepthOrdered(); }

void GpuShapeDraw::endDepthOrdered() { m_renderer.endDepthOrdered(); }

std::unique_ptr<ShapeBuffer> GpuShapeDraw::createBuffer()
{
    // A buffer that got no GL name is dropped, so callers need only test for null.
    std::unique_ptr<GpuBuffer> buffer = m_renderer.createBuffer();
    if (!buffer || !buffer->hasName())
        return nullptr;
    return std::make_unique<GpuShapeBuffer>(std::move(buffer));
}

// The cast is unchecked here, in uploadIndices and in drawBufferedMesh: the buffers must be ones
// that createBuffer returned.
void GpuShapeDraw::uploadVertices(ShapeBuffer& buffer, const float* data, int32_t vertexCount)
{
    static_cast<GpuShapeBuffer&>(buffer).buffer().uploadVertices(4, 2, vertexCount, data);
}

void GpuShapeDraw::uploadIndices(ShapeBuffer& buffer, const uint16_t* data, int32_t count)
{
    static_cast<GpuShapeBuffer&>(buffer).buffer().uploadIndices(count, data);
}

int32_t GpuShapeDraw::checkGlError() { return m_renderer.checkGlError(); }

void nineSlicePoint(const GpuNineSlice& grid, float x, float y, float& outX, float& outY)
{
    // As the vertex program places a vertex: the composite matrix, the
    // slice that position falls in, then the matrix to the root.
    float cx, cy;
    FloatMatrix::fromMatrix(grid.matrices[10]).apply(x, y, cx, cy);
    const auto step = [](float edge, float v) { return v >= edge ? 1 : 0; };
    // Row times three plus column, each counted by the grid lines passed. With lines at 10 and 90
    // on both axes, (50, 95) passes both rows and one column: 3 + 3 + 1 + 0 = slice 7. A point
    // exactly on a line belongs to the slice after it.
    const int32_t slice = 3 * step(grid.inner[1], cy) + 3 * step(grid.inner[3], cy) + step(grid.inner[0], cx)
        + step(grid.inner[2], cx);
    float sx, sy;
    FloatMatrix::fromMatrix(grid.matrices[size_t(slice)]).apply(cx, cy, sx, sy);
    FloatMatrix::fromMatrix(grid.matrices[9]).apply(sx, sy, outX, outY);
}

// Tells whether every curve stays within one slice. There a single matrix moves all of it, so
// mapping its end and control points maps the curve itself; a curve across a grid line would be
// bent by two matrices. Shapes with line groups are turned down outright.
bool nineSliceMapsAsEdges(const TessellatedShape& shape, const GpuNineSlice& grid)
{
    if (shape.hasLineGroups())
        return false;
    const FloatMatrix composite = FloatMatrix::fromMatrix(grid.matrices[10]);
    // A grid line strictly between a curve's lowest and highest point.
    const auto crosses = [](float line, float low, float high) { return low < line && line < high; };
    for (const TessEdge& e : shape.edges()) {
        if (e.flags & TessEdge::kStraight)
            continue;
        const float in[6] = {float(e.x0), float(e.y0), float(e.cx), float(e.cy), float(e.x1), float(e.y1)};
        float x[3], y[3];
        for (int32_t i = 0; i < 3; ++i)
            composite.apply(in[2 * i], in[2 * i + 1], x[i], y[i]);
        // The control point is part of the box, so the test errs towards refusing: x values 0,
        // 100, 0 reach only 50 on the curve, yet a line at 80 counts as crossed. The list form of
        // minmax returns values, so nothing refers to the temporary list.
        const auto [xmin, xmax] = std::minmax({x[0], x[1], x[2]});
        const auto [ymin, ymax] = std::minmax({y[0], y[1], y[2]});
        if (crosses(grid.inner[0], xmin, xmax) || crosses(grid.inner[2], xmin, xmax) || crosses(grid.inner[1], ymin, ymax)
            || crosses(grid.inner[3], ymin, ymax))
            return false;
    }
    return true;
}

// Maps each triangle's corners through their own slices and compares the sign of its area before
// and after. A triangle that turns over, or gains area from none, makes the answer false. Without
// a grid there is nothing to upset.
bool GpuShapeDraw::nineSliceKeepsTriangles(const float* points, const uint16_t* indices, size_t count) const
{
    if (!m_nineSlice)
        return true;
    // The grid's slices are positive scales: a triangle keeps the turn the
    // composite and outer matrices give it.
    const float turn = FloatMatrix::fromMatrix(m_nineSlice->matrices[10]).determinant()
        * FloatMatrix::fromMatrix(m_nineSlice->matrices[9]).determinant();
    for (size_t i = 0; i + 2 < count; i += 3) {
        float x[3], y[3], gx[3], gy[3];
        for (size_t k = 0; k < 3; ++k) {
            x[k] = points[2 * size_t(indices[i + k])];
            y[k] = points[2 * size_t(indices[i + k]) + 1];
            nineSlicePoint(*m_nineSlice, x[k], y[k], gx[k], gy[k]);
        }
        // Twice the signed area, from the two sides that leave corner 0: (0,0), (10,0), (0,10)
        // give 10 * 10 - 0 * 0 = 100. The coordinates are widened before subtracting, so the
        // differences lose nothing to float rounding.
        const double before = (double(x[1]) - x[0]) * (double(y[2]) - y[0]) - (double(x[2]) - x[0]) * (double(y[1]) - y[0]);
        const double after =
            (double(gx[1]) - gx[0]) * (double(gy[2]) - gy[0]) - (double(gx[2]) - gx[0]) * (double(gy[1]) - gy[0]);
        // Rounding of nearly flat triangles aside: a millionth of the
        // mapped sides' product.
        const double slack = 1e-6 * std::hypot(double(gx[1]) - gx[0], double(gy[1]) - gy[0])
            * std::hypot(double(gx[2]) - gx[0], double(gy[2]) - gy[0]);
        const double expected = before * turn;
        // Mapped sides of 100 and 200 give a slack of 0.02. A triangle the grid flattens this far
        // is accepted whatever its sign, so this test must come before the sign test.
        if (std::abs(after) <= slack)
            continue;
        // Only signs are compared: with a turn of -1 the area of 100 above must come out negative,
        // at whatever size.
        if (expected == 0 || (expected > 0) != (after > 0))
            return false;
    }
    return true;
}

// Finds the matrix that takes the shape's box as the node's matrix places it to its box as the
// grid places it. Boxes carry only position and extent, so a rotation or skew is not told apart
// here; nineSliceCornerMapping works from points instead.
bool GpuShapeDraw::nineSliceBoundsMapping(const float (&bounds)[4], std::array<float, 16>& mapping) const
{
    // Written as negated comparisons so that NaN bounds are refused along with inverted ones.
    // Bounds of zero width or height pass.
    if (!m_nineSlice || !(bounds[2] >= bounds[0]) || !(bounds[3] >= bounds[1]))
        return false;
    const FloatMatrix m = FloatMatrix::fromMatrix(m_state.matrix);
    float viaMatrix[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    float viaGrid[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    const auto grow = [](float (&box)[4], float x, float y) {
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
    };
    for (int32_t corner = 0; corner < 4; ++corner) {
        // Bit 0 of the corner picks the right side and bit 1 the far y: corner 2 is (bounds[0],
        // bounds[3]).
        const float x = bounds[corner & 1 ? 2 : 0], y = bounds[corner & 2 ? 3 : 1];
        float mx, my, gx, gy;
        m.apply(x, y, mx, my);
        nineSlicePoint(*m_nineSlice, x, y, gx, gy);
        grow(viaMatrix, mx, my);
        grow(viaGrid, gx, gy);
    }
    FloatMatrix out;
    // False also stands for a mapping that would change nothing. In both cases the caller's array
    // is left unwritten.
    if (!FloatMatrix::rectToRect(viaMatrix, viaGrid, out) || out.isIdentity())
        return false;
    mapping = out.columnMajor();
    return true;
}

// Three corners that are not in line fix an affine matrix completely, so rotation and skew are
// kept. The fourth corner is not looked at: the grid may place it elsewhere than the matrix does.
bool GpuShapeDraw::nineSliceCornerMapping(const float (&bounds)[4], std::array<float, 16>& mapping) const
{
    if (!m_nineSlice)
        return false;
    const FloatMatrix m = FloatMatrix::fromMatrix(m_state.matrix);
    // Top left, top right, bottom left.
    const float corners[6] = {bounds[0], bounds[1], bounds[2], bounds[1], bounds[0], bounds[3]};
    float viaMatrix[6], viaGrid[6];
    for (int32_t i = 0; i < 6; i += 2) {
        m.apply(corners[i], corners[i + 1], viaMatrix[i], viaMatrix[i + 1]);
        nineSlicePoint(*m_nineSlice, corners[i], corners[i + 1], viaGrid[i], viaGrid[i + 1]);
    }
    FloatMatrix out;
    if (!FloatMatrix::fromThreePoints(viaMatrix, viaGrid, out) || out.isIdentity())
        return false;
    mapping = out.columnMajor();
    return true;
}

// Picks the renderer fill from one of three places: a line style by index, the single override
// when the index is negative, or a shape fill by index. Line styles and indexed fills are built
// from the record of their first draw and are not compared with later ones; only the override is.
bool GpuShapeDraw::prepareFill(int32_t strokeType, const render::GpuFill& fill, const GpuStroke* line,
    int32_t styleIndex, std::unique_ptr<ShapeRendererData>& data, const std::array<float, 16>* mapping)
{
    // With a stroke the fill argument is not read: the line style brings its own.
    if (line) {
        ShapeStyles& styles = stylesOf(data);
        std::unique_ptr<GpuLineStyle>& style = slotOf(styles.lines, styleIndex);
        if (!style)
            style = lineStyleFromPathRecord(*line);
        return m_renderer.prepareFill(m_state, m_nineSlice, strokeType, *style->fill(), style.get(), 0, mapping);
    }
    GpuFill* own = nullptr;
    ShapeStyles& styles = stylesOf(data);
    if (styleIndex < 0) {
        // The null test comes first because the default record could equal the one passed in
        // before any fill has been built.
        if (!styles.overrideFill || !sameRecord(styles.overrideRecord, fill)) {
            styles.overrideFill = fillFromPathRecord(fill);
            styles.overrideRecord = fill;
        }
        own = styles.overrideFill.get();
    } else {
        std::unique_ptr<GpuFill>& cached = slotOf(styles.fills, styleIndex);
        if (!cached)
            cached = fillFromPathRecord(fill);
        own = cached.get();
    }
    return m_renderer.prepareFill(m_state, m_nineSlice, strokeType, *own, nullptr, 0, mapping);
}

void GpuShapeDraw::drawIndexedTriangles(const float* points, const float* vectors, const uint16_t* indices,
    int32_t count)
{
    m_renderer.drawIndexedTriangles(points, vectors, indices, count);
}

void GpuShapeDraw::drawBufferedMesh(const ShapeBuffer& points, const ShapeBuffer& indices)
{
    m_renderer.drawBufferedMesh(static_cast<const GpuShapeBuffer&>(points).buffer(), nullptr, nullptr,
        static_cast<const GpuShapeBuffer&>(indices).buffer());
}

void GpuShapeDraw::drawLines(const float* points, const uint16_t* indices, int32_t count)
{
    m_renderer.drawLines(points, indices, count);
}

// Sets up the one fill of a mesh, always in slot 1. The bitmap record and perVertexUvt go into the
// renderer fill only when it is first built.
bool GpuShapeDraw::prepareMeshFill(const render::GpuFill& bitmap, bool perVertexUvt,
    std::unique_ptr<ShapeRendererData>& data)
{
    std::unique_ptr<GpuFill>& cached = slotOf(stylesOf(data).fills, 1);
    if (!cached) {
        cached = fillFromPathRecord(bitmap);
        if (cached->kind() != GpuFillKind::Bitmap)
            return false;
        auto& fill = static_cast<BitmapFill&>(*cached);
        fill.perVertexUvt = perVertexUvt;
        if (perVertexUvt)
            fill.setProjectiveMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    }
    // Only the address is kept, so the record must stay alive until drawTrianglesUvt has read its
    // bitmap and repeat flag.
    m_meshFill = &bitmap;
    m_meshUvt = perVertexUvt;
    // No grid is passed: meshes are drawn with the node's transform alone.
    return m_renderer.prepareFill(m_state, nullptr, 0, *cached, nullptr, 0, nullptr);
}

// The triangles the rasteriser draws of the mesh, in order: culled as it
// culls their corners on the target, and with per-vertex coordinates each
// vertex carrying its triangle's texture map rows as the rasteriser maps
// the triangle, so that the shader reads the texels its walk reads.
bool GpuShapeDraw::drawTrianglesUvt(const float* vertices, int32_t vertexCount, const uint16_t* indices,
    int32_t indexCount, int32_t culling)
{
    // Worked on as a copy, so the conversion to float leaves the state's own matrix as it was.
    MATRIX m = m_state.matrix;
    if (!m.isFloat())
        MATRIX::toFloat(m);
    const SBitmapCore* bitmap = m_meshFill ? m_meshFill->bitmap : nullptr;
    const bool rows = m_meshUvt && bitmap;
    // With map rows a vertex is x, y and three rows of three values: 2 + 9 = 11 floats.
    const int32_t floats = rows ? 11 : TessTriangleMesh::kVertexFloats;
    // Indices, or vertices when there are none, beyond the last full triple are left out: 7 make 2
    // triangles.
    const int32_t triangles = (indices ? indexCount : vertexCount) / 3;
    std::vector<float> drawn;
    drawn.reserve(size_t(triangles) * 3 * size_t(floats));
    for (int32_t t = 0; t < triangles; ++t) {
        const float* corner[3];
        FloatPoint device[3];
        for (int k = 0; k < 3; ++k) {
            const int32_t i = indices ? int32_t(indices[3 * t + k]) : 3 * t + k;
            // One index past the vertices gives up the whole mesh. Nothing has been sent to the
            // renderer by then, so no part of it shows.
            if (i >= vertexCount)
                return false;
            corner[k] = vertices + size_t(i) * TessTriangleMesh::kVertexFloats;
            // The corners are needed on the target twice: culling judges them there, and the
            // texture map is worked out from them. The vertices stored for drawing keep their
            // untransformed positions.
            MATRIX::transformPointF(m, {corner[k][0], corner[k][1]}, device[k]);
        }
        if (!render::GraphicsPathBuffer::survivesCulling(device, culling))
            continue;
        if (!rows) {
            for (const float* c : corner)
                drawn.insert(drawn.end(), c, c + TessTriangleMesh::kVertexFloats);
            continue;
        }
        // The texture coordinates start after x and y in each mesh vertex.
        const float* const uvt[3] = {corner[0] + 2, corner[1] + 2, corner[2] + 2};
        float values[3][3];
        // The map is worked out once for a triangle and repeated in its three vertices. Neighbours
        // therefore cannot share vertices, which is why the mesh is written out without indices.
        triangleTextureValues(uvt, 3, values);
        TextureMap3D map;
        triangleTextureMap(device, float(antialiasSamples()), values, bitmap->width(), bitmap->height(),
            !m_meshFill->repeat, map);
        for (const float* c : corner) {
            drawn.insert(drawn.end(), {c[0], c[1]});
            // The map's rows lie four floats apart and the first three of each are taken.
            for (int row = 0; row < 3; ++row)
                drawn.insert(drawn.end(), map.m + 4 * row, map.m + 4 * row + 3);
        }
    }
    // Everything was culled, or there was no full triangle: that is success, not failure.
    if (drawn.empty())
        return true;
    // Counts vertices, not triangles: two triangles with rows make 66 floats, and 66 / 11 = 6.
    const int32_t count = int32_t(drawn.size() / size_t(floats));
    if (rows)
        return m_renderer.drawTrianglesWithMapRows(drawn.data(), count);
    // No index array goes along, since the indices were already resolved above.
    return m_renderer.drawTrianglesUvt(drawn.data(), count, nullptr, 0, 0);
}

// A null nineSlice draws with the node's matrix alone.
bool drawTessellatedShape(GpuDisplayRenderer& renderer, TessellatedShape& shape, const coreplayer::TransformState& state,
    const GpuNineSlice* nineSlice, const render::GpuFill* fillOverride)
{
    GpuShapeDraw target(renderer, state, nineSlice);
    return shape.drawWithFill(target, fillOverride);
}

bool keepsNineSliceTriangles(GpuDisplayRenderer& renderer, TessellatedShape& shape,
    const coreplayer::TransformState& state, const GpuNineSlice& nineSlice)
{
    GpuShapeDraw target(renderer, state, &nineSlice);
    return shape.keepsNineSliceTriangles(target);
}

bool drawTriangleMesh(GpuDisplayRenderer& renderer, TessTriangleMesh& mesh, const coreplayer::TransformState& state)
{
    GpuShapeDraw target(renderer, state, nullptr);
    return mesh.draw(target);
}

} // namespace render::gpu
