#pragma once
// What a tessellated shape needs of the renderer that draws it: the
// anti-alias sample value, the clip-mask and depth-ordering state, fill
// set-up for its fill and line style records, buffer objects and the
// draws. The GPU renderer implements it for one draw (its transform state
// and nine-slice grid stay on that side), so the shape's drawing logic
// lives here with its geometry, below GL.

#include <array>
#include <cstdint>
#include <memory>

namespace render {

struct GpuFill;
struct GpuStroke;

// A GPU copy of vertex or index data. A buffer that reports itself invalid
// (its context was lost) is released and made again.
class ShapeBuffer {
public:
    virtual ~ShapeBuffer() = default;
    virtual bool isValid() const = 0;
};

// What the renderer keeps with a shape between draws (its own forms of the
// shape's styles); dropped whenever a style changes.
class ShapeRendererData {
public:
    virtual ~ShapeRendererData() = default;
};

class ShapeDrawTarget {
public:
    // Stroke types of fill set-up.
    static constexpr int32_t kFill = 0;
    static constexpr int32_t kHairline = 2;
    static constexpr int32_t kMesh = 3;
    // GL_OUT_OF_MEMORY.
    static constexpr int32_t kOutOfMemory = 0x505;

    virtual ~ShapeDrawTarget() = default;

    // The draw's matrix (path to device sub-samples), float form: a, b, c,
    // d, tx, ty.
    virtual std::array<float, 6> matrix() const = 0;
    virtual int32_t antialiasSamples() const = 0;
    // The content version whose edge rules the rasteriser would draw the
    // shape under (its stroke sides are read as that content's walk paints
    // them); the newest by default.
    virtual int32_t contentVersion() const { return INT32_MAX; }
    virtual bool isDrawingClipMask() const = 0;
    // True when overlapping parts of one stroke must be drawn depth ordered
    // to blend once; 'force' says a stroke or the colour transform is
    // translucent.
    virtual bool needsBlendLayer(bool force) const = 0;
    // The draw's colour transform leaves a translucent result.
    virtual bool colorTransformTranslucent() const = 0;
    // A colour the fill uses (a bitmap's pixels included) is translucent.
    virtual bool isTranslucent(const GpuFill& fill) const = 0;
    virtual void beginDepthOrdered() = 0;
    virtual void endDepthOrdered() = 0;

    virtual std::unique_ptr<ShapeBuffer> createBuffer() = 0;
    // Two floats a vertex.
    virtual void uploadVertices(ShapeBuffer& buffer, const float* data, int32_t vertexCount) = 0;
    virtual void uploadIndices(ShapeBuffer& buffer, const uint16_t* data, int32_t count) = 0;
    // The GL error raised since the last check; 0 when none.
    virtual int32_t checkGlError() = 0;

    // The draw has a nine-slice grid: the mappings below are asked for.
    virtual bool hasNineSlice() const = 0;
    // The nine-slice grid of the draw, when it has one: maps path bounds
    // (min x, min y, max x, max y) or three corners (x, y pairs: top left,
    // top right, bottom left) through the draw's matrix and through the
    // grid, and answers the matrix (column-major 4 x 4) taking the first
    // onto the second; false without a grid, for empty bounds or when the
    // mapping is the identity.
    virtual bool nineSliceBoundsMapping(const float (&bounds)[4], std::array<float, 16>& mapping) const = 0;
    virtual bool nineSliceCornerMapping(const float (&bounds)[4], std::array<float, 16>& mapping) const = 0;
    // Whether the grid maps every triangle ('count' indices into the (x, y)
    // pairs of 'points') without turning it over or opening a flat one: the
    // grid maps the corners of a triangle that spans slices of different
    // scales by different matrices, and a thin one can come out the other
    // way round, so that the mapped triangles no longer tile the mapped
    // outline the rasteriser fills. True without a grid.
    virtual bool nineSliceKeepsTriangles(const float* points, const uint16_t* indices, size_t count) const
    {
        (void)points, (void)indices, (void)count;
        return true;
    }

    // Selects the program of a fill (stroke type kFill) or a line style's
    // fill (kHairline, kMesh) and its uniforms; 'data' is the shape's slot
    // for the renderer's own style forms. False: skip the draw.
    virtual bool prepareFill(int32_t strokeType, const GpuFill& fill, const GpuStroke* line,
        int32_t styleIndex, std::unique_ptr<ShapeRendererData>& data, const std::array<float, 16>* mapping) = 0;
    virtual void drawIndexedTriangles(const float* points, const float* vectors, const uint16_t* indices,
        int32_t count) = 0;
    virtual void drawBufferedMesh(const ShapeBuffer& points, const ShapeBuffer& indices) = 0;
    virtual void drawLines(const float* points, const uint16_t* indices, int32_t count) = 0;

    // Triangle meshes: a bitmap fill, placed by its matrix or by the
    // vertices' own (u, v, t); then 20-byte vertices (x, y, u, v, t), with
    // 16-bit indices or in order. Culling 0 none; 1 and -1 drop the
    // triangles the rasteriser drops (by how their corners turn on the
    // target, GraphicsPathBuffer::survivesCulling).
    virtual bool prepareMeshFill(const GpuFill& bitmap, bool perVertexUvt, std::unique_ptr<ShapeRendererData>& data) = 0;
    virtual bool drawTrianglesUvt(const float* vertices, int32_t vertexCount, const uint16_t* indices,
        int32_t indexCount, int32_t culling) = 0;
};

} // namespace render
