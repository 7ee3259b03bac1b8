#pragma once
// A draw target that keeps what a shape asks of it: the draws with their
// counts, the buffers it made and the uploads, under a settable matrix and
// sample count, optionally with a nine-slice mapping (the same for every
// bounds). Buffers can be marked lost and uploads can report
// GL_OUT_OF_MEMORY. The points each line and mesh draw names are kept.

#include "render/gpu/tess/ShapeDrawTarget.h"
#include "render/gpu/tess/TessellatedShape.h"
#include "render/raster/primitives/FloatMatrix.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace render::testing {

struct RecordedBuffer final : ShapeBuffer {
    explicit RecordedBuffer(int32_t& live) : live(live) { ++live; }
    ~RecordedBuffer() override { --live; }
    bool isValid() const override { return !lost; }
    int32_t& live;
    bool lost = false;
    int32_t uploads = 0;
    int32_t count = 0;
};

class RecordingDrawTarget final : public ShapeDrawTarget {
public:
    std::array<float, 6> m {20, 0, 0, 20, 0, 0};
    // The (x, y) pairs of the last points upload.
    std::vector<float> uploadedPoints;
    int32_t samples = 4;
    int32_t version = INT32_MAX;
    bool clipMask = false;
    bool blendLayer = false;
    int32_t nextError = 0;
    std::vector<std::string> calls;
    std::vector<RecordedBuffer*> buffers;
    int32_t liveBuffers = 0;
    int32_t createdBuffers = 0;
    // Indices drawn by each draw call, in order.
    std::vector<int32_t> drawnCounts;
    // The device move a nine-slice grid adds after the matrix.
    std::optional<FloatMatrix> nineSlice;
    // (x, y) of every index of the line and mesh draws, before the mesh's
    // extrusion.
    std::vector<float> drawnPoints;
    // The extrusion vector of every index of the mesh draws ((0, 0) for
    // the line draws).
    std::vector<float> drawnVectors;

    std::array<float, 6> matrix() const override { return m; }
    int32_t antialiasSamples() const override { return samples; }
    int32_t contentVersion() const override { return version; }
    bool isDrawingClipMask() const override { return clipMask; }
    bool needsBlendLayer(bool) const override { return blendLayer; }
    bool colorTransformTranslucent() const override { return false; }
    bool isTranslucent(const GpuFill& fill) const override { return (fill.argb >> 24) != 0xff; }
    void beginDepthOrdered() override { calls.push_back("begin depth"); }
    void endDepthOrdered() override { calls.push_back("end depth"); }
    std::unique_ptr<ShapeBuffer> createBuffer() override
    {
        auto buffer = std::make_unique<RecordedBuffer>(liveBuffers);
        buffers.push_back(buffer.get());
        ++createdBuffers;
        return buffer;
    }
    void uploadVertices(ShapeBuffer& buffer, const float* points, int32_t count) override
    {
        uploadedPoints.assign(points, points + 2 * size_t(std::max(count, 0)));
        upload(buffer, count);
        calls.push_back("upload points");
    }
    void uploadIndices(ShapeBuffer& buffer, const uint16_t*, int32_t count) override
    {
        upload(buffer, count);
        calls.push_back("upload indices");
    }
    int32_t checkGlError() override
    {
        const int32_t e = nextError;
        nextError = 0;
        return e;
    }
    bool hasNineSlice() const override { return nineSlice.has_value(); }
    bool nineSliceBoundsMapping(const float (&)[4], std::array<float, 16>& mapping) const override
    {
        if (!nineSlice)
            return false;
        mapping = nineSlice->columnMajor();
        return true;
    }
    bool nineSliceCornerMapping(const float (&)[4], std::array<float, 16>&) const override { return false; }
    bool prepareFill(int32_t strokeType, const GpuFill&, const GpuStroke*, int32_t, std::unique_ptr<ShapeRendererData>&,
        const std::array<float, 16>*) override
    {
        calls.push_back("prepare " + std::to_string(strokeType));
        return true;
    }
    void drawIndexedTriangles(const float* points, const float* vectors, const uint16_t* indices, int32_t count) override
    {
        if (vectors)
            keepPoints(points, indices, count, vectors);
        calls.push_back(vectors ? "mesh" : "triangles");
        drawnCounts.push_back(count);
    }
    void drawBufferedMesh(const ShapeBuffer&, const ShapeBuffer& indices) override
    {
        calls.push_back("buffered");
        drawnCounts.push_back(static_cast<const RecordedBuffer&>(indices).count);
    }
    void drawLines(const float* points, const uint16_t* indices, int32_t count) override
    {
        keepPoints(points, indices, count);
        calls.push_back("lines");
        drawnCounts.push_back(count);
    }
    bool prepareMeshFill(const GpuFill&, bool uvt, std::unique_ptr<ShapeRendererData>&) override
    {
        calls.push_back(uvt ? "prepare uvt" : "prepare bitmap");
        return true;
    }
    bool drawTrianglesUvt(const float*, int32_t vertexCount, const uint16_t* indices, int32_t indexCount,
        int32_t culling) override
    {
        calls.push_back("uvt " + std::to_string(indices ? indexCount : vertexCount) + " cull " + std::to_string(culling));
        return true;
    }

private:
    void keepPoints(const float* points, const uint16_t* indices, int32_t count, const float* vectors = nullptr)
    {
        for (int32_t i = 0; i < count; ++i) {
            drawnPoints.push_back(points[2 * indices[i]]);
            drawnPoints.push_back(points[2 * indices[i] + 1]);
            drawnVectors.push_back(vectors ? vectors[2 * indices[i]] : 0);
            drawnVectors.push_back(vectors ? vectors[2 * indices[i] + 1] : 0);
        }
    }
    void upload(ShapeBuffer& buffer, int32_t count)
    {
        auto& b = static_cast<RecordedBuffer&>(buffer);
        ++b.uploads;
        b.count = count;
    }
};

// Draws 'shape' under the identity with the renderer asking for depth order
// and then without: "" when the first run orders its draws ("begin depth"
// before 'first', 'draw' before "end depth", which comes last) and the
// second orders none but still makes 'draw'; else what went otherwise.
inline std::string depthOrderedDraws(TessellatedShape& shape, const std::string& first, const std::string& draw)
{
    RecordingDrawTarget target;
    target.m = {1, 0, 0, 1, 0, 0};
    target.blendLayer = true;
    if (!shape.draw(target))
        return "the draw failed";
    const auto at = [&](const std::string& call) { return std::find(target.calls.begin(), target.calls.end(), call); };
    if (at("begin depth") == target.calls.end() || !(at("begin depth") < at(first)))
        return "no depth order before " + first;
    if (at(draw) == target.calls.end() || !(at(draw) < at("end depth")) || target.calls.back() != "end depth")
        return "no end of the depth order after " + draw;
    target.blendLayer = false;
    target.calls.clear();
    if (!shape.draw(target))
        return "the unordered draw failed";
    if (at("begin depth") != target.calls.end())
        return "ordered without the renderer asking";
    if (at(draw) == target.calls.end())
        return "no " + draw + " without the order";
    return "";
}

} // namespace render::testing
