#pragma once
// A draw target for fuzzing tessellated shapes without GL: every index it
// is handed must lie below the count of the points it indexes, buffers
// must match the shape's points, and depth-ordered sections must pair up.
// A broken rule aborts.

#include "fuzz/support/FuzzCheck.h"
#include "render/gpu/tess/ShapeDrawTarget.h"
#include "render/gpu/tess/TessellatedShape.h"

#include <algorithm>
#include <array>
#include <memory>

namespace fuzz {

using render::GpuFill;
using render::GpuStroke;
using render::ShapeBuffer;
using render::ShapeDrawTarget;
using render::ShapeRendererData;
using render::TessellatedShape;

struct Buffer final : ShapeBuffer {
    bool isValid() const override { return valid; }
    bool valid = true;
    int32_t count = 0;
    int32_t largest = -1;   // of the indices uploaded
};

// Every index below the count of the points it indexes.
class CheckingTarget final : public ShapeDrawTarget {
public:
    CheckingTarget(const TessellatedShape* shape, std::array<float, 6> m, int32_t samples)
        : m_shape(shape)
        , m_matrix(m)
        , m_samples(samples)
    {
    }
    std::array<float, 6> matrix() const override { return m_matrix; }
    int32_t antialiasSamples() const override { return m_samples; }
    bool isDrawingClipMask() const override { return false; }
    bool needsBlendLayer(bool force) const override { return force; }
    bool colorTransformTranslucent() const override { return false; }
    bool isTranslucent(const GpuFill& fill) const override { return (fill.argb >> 24) != 0xff; }
    void beginDepthOrdered() override { fuzz::fuzzCheck(!m_ordered); m_ordered = true; }
    void endDepthOrdered() override { fuzz::fuzzCheck(m_ordered); m_ordered = false; }
    std::unique_ptr<ShapeBuffer> createBuffer() override { return std::make_unique<Buffer>(); }
    void uploadVertices(ShapeBuffer& buffer, const float*, int32_t count) override
    {
        fuzz::fuzzCheck(count == int32_t(m_shape->pointCount()));
        static_cast<Buffer&>(buffer).count = count;
    }
    void uploadIndices(ShapeBuffer& buffer, const uint16_t* data, int32_t count) override
    {
        auto& b = static_cast<Buffer&>(buffer);
        b.count = count;
        for (int32_t i = 0; i < count; ++i)
            b.largest = std::max(b.largest, int32_t(data[i]));
    }
    int32_t checkGlError() override { return 0; }
    bool hasNineSlice() const override { return true; }
    bool nineSliceBoundsMapping(const float (&)[4], std::array<float, 16>&) const override { return false; }
    bool nineSliceCornerMapping(const float (&)[4], std::array<float, 16>&) const override { return false; }
    bool prepareFill(int32_t, const GpuFill&, const GpuStroke*, int32_t, std::unique_ptr<ShapeRendererData>&,
        const std::array<float, 16>*) override
    {
        return true;
    }
    void drawIndexedTriangles(const float* points, const float* vectors, const uint16_t* indices, int32_t count) override
    {
        fuzz::fuzzCheck(count % 3 == 0);
        // The shape's points, or (strokes whose sides snap to pixels) a
        // moved copy of all of them beside the shape's vectors.
        if (points == m_shape->points().data() || (vectors && vectors == m_shape->vectors().data())) {
            checkIndices(indices, count, int32_t(m_shape->pointCount()));
            if (vectors)
                fuzz::fuzzCheck(m_shape->vectors().size() == m_shape->points().size());
        }
    }
    void drawBufferedMesh(const ShapeBuffer& points, const ShapeBuffer& indices) override
    {
        // Strokes may have added vertices since the points were uploaded;
        // fills index only the flattened ones.
        const auto& i = static_cast<const Buffer&>(indices);
        fuzz::fuzzCheck(i.count % 3 == 0 && i.largest < static_cast<const Buffer&>(points).count);
    }
    void drawLines(const float* points, const uint16_t* indices, int32_t count) override
    {
        // The shape's points or a moved copy of all of them.
        fuzz::fuzzCheck(points != nullptr && count % 2 == 0);
        checkIndices(indices, count, int32_t(m_shape->pointCount()));
    }
    bool prepareMeshFill(const GpuFill&, bool, std::unique_ptr<ShapeRendererData>&) override { return true; }
    bool drawTrianglesUvt(const float*, int32_t vertexCount, const uint16_t* indices, int32_t indexCount,
        int32_t) override
    {
        if (indices)
            checkIndices(indices, indexCount, vertexCount);
        return true;
    }
    bool ordered() const { return m_ordered; }

private:
    static void checkIndices(const uint16_t* indices, int32_t count, int32_t points)
    {
        for (int32_t i = 0; i < count; ++i)
            fuzz::fuzzCheck(indices[i] < points);
    }
    const TessellatedShape* m_shape;
    std::array<float, 6> m_matrix;
    int32_t m_samples;
    bool m_ordered = false;
};

} // namespace fuzz
