#pragma once
// A bitmap-filled drawTriangles entry prepared for the GPU: 20-byte
// vertices (x, y, u, v, t), 16-bit indices or none, and the bitmap fill it
// is drawn with. Meshes of 65535 vertices or more cannot be indexed in 16
// bits and are expanded to one vertex per index.

#include "render/gpu/tess/ShapeDrawTarget.h"
#include "render/raster/paths/GpuPathSink.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace render {

class TessTriangleMesh final : public GpuTriangleMesh {
public:
    static constexpr uint32_t kMaxIndexedVertices = 0xFFFF;
    // Past this the vertex array's bytes leave 32 bits.
    static constexpr uint32_t kMaxVertices = 214748364;
    static constexpr int32_t kVertexFloats = 5;

    // Null when there are no vertices or no bitmap fill.
    static std::unique_ptr<TessTriangleMesh> create(const GpuMeshInput& input);

    // True when drawn; false when the fill could not be set up.
    bool draw(ShapeDrawTarget& target);

    bool isEmpty() const { return m_vertices.empty(); }
    int32_t fillStyleCount() const { return 1; }
    int32_t lineStyleCount() const { return 0; }
    size_t memorySize() const;

    const std::vector<float>& vertices() const { return m_vertices; }
    size_t vertexCount() const { return m_vertices.size() / kVertexFloats; }
    const std::vector<uint16_t>& indices() const { return m_indices; }
    bool indexed() const { return m_indexed; }
    // The bitmap record the mesh is drawn with; textured meshes take their
    // coordinates from the vertices and keep no matrix.
    const GpuFill& material() const { return m_material; }
    bool perVertexUvt() const { return m_perVertexUvt; }
    int32_t culling() const { return m_culling; }

private:
    TessTriangleMesh() = default;
    void putVertex(const GpuMeshInput& input, uint32_t index);

    GpuFill m_material;
    bool m_perVertexUvt = false;
    int32_t m_culling = 0;
    bool m_indexed = false;
    std::vector<float> m_vertices;
    std::vector<uint16_t> m_indices;
    std::unique_ptr<ShapeRendererData> m_rendererData;
};

class TessMeshBuilder final : public GpuMeshBuilder {
public:
    std::unique_ptr<GpuTriangleMesh> build(const GpuMeshInput& input) override { return TessTriangleMesh::create(input); }
};

} // namespace render
