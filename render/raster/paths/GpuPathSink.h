#pragma once
// What the GPU renderer offers for vector paths: renderer paths with their
// fill and stroke records, built through a path sink. Drawing lists and
// path buffers convert through these interfaces; the renderer's sink
// tessellates what they send.

#include "render/raster/primitives/Matrix.h"

#include <cstdint>
#include <memory>

namespace render {

class SBitmapCore;

struct GpuFill {
    enum class Kind : uint8_t { Solid, Gradient, Bitmap };
    Kind kind = Kind::Solid;
    uint32_t argb = 0;
    // Gradients: type 0 linear, 1 radial, 2 focal; spread 0 pad, 1 repeat,
    // 2 reflect.
    int32_t gradientType = 0;
    int32_t spread = 0;
    bool linearRgb = false;
    float focal = 0;
    int32_t stops = 0;
    uint8_t ratios[16] = {};
    uint32_t colors[16] = {};
    // Gradients and bitmaps, float form.
    MATRIX matrix;
    // Bitmaps.
    SBitmapCore* bitmap = nullptr;
    bool repeat = false;
    bool smooth = false;
    // A bitmap fill of one textured triangle: rows of (x, y, 1) coefficients
    // in path space giving u*t, v*t and t.
    bool textured = false;
    float texture[3][3] = {};
};

struct GpuStroke {
    static constexpr int32_t kRoundJoint = 0, kBevelJoint = 1, kMiterJoint = 2;
    static constexpr int32_t kRoundCap = 0, kNoCap = 1, kSquareCap = 2;

    float width = 0;   // twips
    float miterLimit = 1;
    int32_t joints = 0;      // kRoundJoint, kBevelJoint, kMiterJoint
    int32_t startCaps = 0;   // kRoundCap, kNoCap, kSquareCap
    int32_t endCaps = 0;
    int32_t scaleMode = 0;
    bool pixelHinting = false;   // drawn on whole pixels as the rasteriser does
    std::unique_ptr<GpuFill> fill;
};

class GpuRendererPath {
public:
    virtual ~GpuRendererPath() = default;
    virtual bool isEmpty() const = 0;
    // Positions from 1, as the sink's set-fill and set-stroke name them.
    virtual void setFill(int32_t index, std::unique_ptr<GpuFill> fill) = 0;
    virtual void setStroke(int32_t index, std::unique_ptr<GpuStroke> stroke) = 0;
};

class GpuPathSink {
public:
    virtual ~GpuPathSink() = default;
    // Starts a path with room for this many fill and line styles (more
    // may be appended to the path later).
    virtual void begin(int32_t fillCount, int32_t lineCount) = 0;
    // Takes the path begun last (null when none).
    virtual std::unique_ptr<GpuRendererPath> end() = 0;
    // The fill on each side of the edges that follow; index 0: none.
    virtual void setFill0(int32_t index, bool evenOdd) = 0;
    virtual void setFill1(int32_t index, bool evenOdd) = 0;
    // Index 0: no stroke.
    virtual void setLine(int32_t index) = 0;
    virtual void moveTo(int32_t x, int32_t y) = 0;
    virtual void lineTo(int32_t x, int32_t y) = 0;
    virtual void curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) = 0;
    // Settings for the calls and paths that follow: curve splits that keep
    // every difference in 64 bits; every fill counted as style 1 (and the
    // override's rule, when enabled); paths drawn from memory without GPU
    // buffers.
    virtual void setWideCoordinates(bool on) = 0;
    virtual void setSingleFill(bool on) = 0;
    virtual void setFillRuleOverride(bool enabled, bool evenOdd) = 0;
    virtual void setNoGpuBuffers(bool on) = 0;
};

// The renderer's triangle mesh of a bitmap-filled drawTriangles entry.
class GpuTriangleMesh {
public:
    virtual ~GpuTriangleMesh() = default;
};

struct GpuMeshInput {
    const float* vertices = nullptr;   // x, y pairs in twips
    uint32_t vertexCount = 0;
    const uint32_t* indices = nullptr; // null: the vertices in order
    uint32_t indexCount = 0;
    const float* uvt = nullptr;        // null when 'uvtStride' is 0
    int32_t uvtStride = 0;
    int32_t culling = 0;
    const GpuFill* fill = nullptr;
};

class GpuMeshBuilder {
public:
    virtual ~GpuMeshBuilder() = default;
    virtual std::unique_ptr<GpuTriangleMesh> build(const GpuMeshInput& input) = 0;
};

} // namespace render
