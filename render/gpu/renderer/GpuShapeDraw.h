#pragma once
// Tessellated shapes and triangle meshes drawn by the GPU renderer: the
// draw target a shape draws through for one draw under a transform state
// (and nine-slice grid), with the renderer's own forms of the shape's fill
// and line style records kept in the shape between draws.

#include "render/gpu/tess/ShapeDrawTarget.h"
#include "render/gpu/tess/TessTriangleMesh.h"
#include "render/gpu/tess/TessellatedShape.h"

#include <memory>

namespace coreplayer {
struct TransformState;
}

namespace render::gpu {

class GpuBuffer;
class GpuDisplayRenderer;
struct GpuNineSlice;

class GpuShapeDraw final : public ShapeDrawTarget {
public:
    GpuShapeDraw(GpuDisplayRenderer& renderer, const coreplayer::TransformState& state, const GpuNineSlice* nineSlice);
    ~GpuShapeDraw() override;

    std::array<float, 6> matrix() const override;
    int32_t antialiasSamples() const override;
    int32_t contentVersion() const override;
    bool isDrawingClipMask() const override;
    bool needsBlendLayer(bool force) const override;
    bool colorTransformTranslucent() const override;
    bool isTranslucent(const render::GpuFill& fill) const override;
    void beginDepthOrdered() override;
    void endDepthOrdered() override;
    std::unique_ptr<ShapeBuffer> createBuffer() override;
    void uploadVertices(ShapeBuffer& buffer, const float* data, int32_t vertexCount) override;
    void uploadIndices(ShapeBuffer& buffer, const uint16_t* data, int32_t count) override;
    int32_t checkGlError() override;
    bool hasNineSlice() const override { return m_nineSlice != nullptr; }
    bool nineSliceBoundsMapping(const float (&bounds)[4], std::array<float, 16>& mapping) const override;
    bool nineSliceCornerMapping(const float (&bounds)[4], std::array<float, 16>& mapping) const override;
    bool nineSliceKeepsTriangles(const float* points, const uint16_t* indices, size_t count) const override;
    bool prepareFill(int32_t strokeType, const render::GpuFill& fill, const GpuStroke* line, int32_t styleIndex,
        std::unique_ptr<ShapeRendererData>& data, const std::array<float, 16>* mapping) override;
    void drawIndexedTriangles(const float* points, const float* vectors, const uint16_t* indices,
        int32_t count) override;
    void drawBufferedMesh(const ShapeBuffer& points, const ShapeBuffer& indices) override;
    void drawLines(const float* points, const uint16_t* indices, int32_t count) override;
    bool prepareMeshFill(const render::GpuFill& bitmap, bool perVertexUvt,
        std::unique_ptr<ShapeRendererData>& data) override;
    bool drawTrianglesUvt(const float* vertices, int32_t vertexCount, const uint16_t* indices, int32_t indexCount,
        int32_t culling) override;

private:
    GpuDisplayRenderer& m_renderer;
    const coreplayer::TransformState& m_state;
    const GpuNineSlice* m_nineSlice;
    // The mesh fill prepared last: its bitmap record, and whether the
    // vertices place it.
    const render::GpuFill* m_meshFill = nullptr;
    bool m_meshUvt = false;
};

// A vertex or index buffer of a shape; invalid once the renderer released
// its GL objects.
class GpuShapeBuffer final : public ShapeBuffer {
public:
    explicit GpuShapeBuffer(std::unique_ptr<GpuBuffer> buffer);
    ~GpuShapeBuffer() override;
    bool isValid() const override;
    GpuBuffer& buffer() const { return *m_buffer; }

private:
    std::unique_ptr<GpuBuffer> m_buffer;
};

// Where a point of the shape lands through a nine-slice grid.
void nineSlicePoint(const GpuNineSlice& grid, float x, float y, float& outX, float& outY);

// Whether the vertex stage's grid mapping of 'shape' draws what the
// rasteriser's edges of the same records fill: the rasteriser maps each
// record's points (anchors and a curve's control) through the slice each
// lies in and draws the mapped lines and curves, the vertex stage maps the
// flattened points one by one. They agree for lines, whose two ends are
// their only vertices, and for curves whose three points share a slice
// (its lines included), which one slice's matrix maps whole. They differ
// for:
// - a curve with points on both sides of a grid line: the rasteriser's
//   curve through the mapped control bends otherwise than the flattened
//   points mapped piecewise, by up to the slices' difference in scale;
// - strokes: the rasteriser strokes the mapped centre line in device
//   space at a width through the grid's inner and outer matrices alone
//   (not stretched with the slices, nor with the node's own scale), where
//   the stroke mesh's sides, joins and caps extrude with the node's matrix.
// Such shapes are left to the rasteriser (and so, at the draw, shapes
// whose fill triangles the grid turns over: nineSliceKeepsTriangles).
bool nineSliceMapsAsEdges(const TessellatedShape& shape, const GpuNineSlice& grid);

// A shape under 'state', with every fill replaced by 'fillOverride' when
// given (a record of the path sink's kind).
bool drawTessellatedShape(GpuDisplayRenderer& renderer, TessellatedShape& shape, const coreplayer::TransformState& state,
    const GpuNineSlice* nineSlice = nullptr, const render::GpuFill* fillOverride = nullptr);
bool drawTriangleMesh(GpuDisplayRenderer& renderer, TessTriangleMesh& mesh, const coreplayer::TransformState& state);
// Whether 'shape' drawn so keeps its fill triangles in the grid (its
// flattening for the draw made now): a definition's shapes are all asked
// before any is drawn.
bool keepsNineSliceTriangles(GpuDisplayRenderer& renderer, TessellatedShape& shape,
    const coreplayer::TransformState& state, const GpuNineSlice& nineSlice);

} // namespace render::gpu
