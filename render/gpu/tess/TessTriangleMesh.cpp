/*
 * Converts a triangle list with a bitmap fill into interleaved float vertices and optional 16-bit
 * indices, then submits them to a draw target. The input checks and the choice between indexed and
 * expanded vertices happen once, in create; draw only passes on what was stored. The renderer data
 * slot stays with the mesh, so each draw hands the same one to the target.
 */
#include "render/gpu/tess/TessTriangleMesh.h"

#include "base/vmpi/VMPIAlloc.h"
#include "render/gpu/tess/ShapeMemoryLayout.h"

namespace render {

void TessTriangleMesh::putVertex(const GpuMeshInput& input, uint32_t index)
{
    const float* p = input.vertices + size_t(index) * 2;
    // Without coordinates of stride 2 or 3 the vertex gets u = v = 0; t stays 1 unless the input
    // carries its own.
    float u = 0, v = 0, t = 1;
    if (input.uvt && input.uvtStride == 3) {
        const float* c = input.uvt + size_t(index) * 3;
        u = c[0];
        v = c[1];
        t = c[2];
    } else if (input.uvt && input.uvtStride == 2) {
        const float* c = input.uvt + size_t(index) * 2;
        u = c[0];
        v = c[1];
    }
    m_vertices.insert(m_vertices.end(), {p[0], p[1], u, v, t});
}

std::unique_ptr<TessTriangleMesh> TessTriangleMesh::create(const GpuMeshInput& input)
{
    if (input.vertexCount == 0 || !input.vertices || !input.fill || input.fill->kind != GpuFill::Kind::Bitmap)
        return nullptr;
    // 214748364 vertices of 20 bytes make 4294967280 bytes, just under 2^32.
    if (input.vertexCount > kMaxVertices)
        VMPI_signalObjectTooLarge();
    std::unique_ptr<TessTriangleMesh> mesh(new TessTriangleMesh);
    const uint32_t n = input.vertexCount;
    // The indices up to the first that names no vertex, whole triangles only.
    uint32_t usable = 0;
    if (input.indices) {
        // With 4 vertices, the indices 0 1 2 2 3 9 stop at the 9: five are usable, and rounding
        // down to whole triangles keeps three.
        while (usable < input.indexCount && input.indices[usable] < n)
            ++usable;
        usable = usable / 3 * 3;
    }
    if (n >= kMaxIndexedVertices && input.indices && input.indexCount != 0) {
        mesh->m_vertices.reserve(size_t(usable) * kVertexFloats);
        for (uint32_t i = 0; i < usable; ++i)
            mesh->putVertex(input, input.indices[i]);
    } else {
        if (input.indices) {
            mesh->m_indexed = true;
            mesh->m_indices.reserve(usable);
            // The cast loses nothing: each index kept is below n, and this loop only has work when
            // n is below 65535.
            for (uint32_t i = 0; i < usable; ++i)
                mesh->m_indices.push_back(uint16_t(input.indices[i]));
        }
        mesh->m_vertices.reserve(size_t(n) * kVertexFloats);
        for (uint32_t i = 0; i < n; ++i)
            mesh->putVertex(input, i);
    }
    const bool textured = input.uvt && (input.uvtStride == 2 || input.uvtStride == 3);
    GpuFill& material = mesh->m_material;
    material.kind = GpuFill::Kind::Bitmap;
    material.bitmap = input.fill->bitmap;
    material.repeat = input.fill->repeat;
    material.smooth = input.fill->smooth;
    material.textured = false;
    if (!textured)
        material.matrix = input.fill->matrix;
    mesh->m_perVertexUvt = textured;
    mesh->m_culling = input.culling;
    return mesh;
}

bool TessTriangleMesh::draw(ShapeDrawTarget& target)
{
    if (!target.prepareMeshFill(m_material, m_perVertexUvt, m_rendererData))
        return false;
    return target.drawTrianglesUvt(m_vertices.data(), int32_t(vertexCount()), m_indexed ? m_indices.data() : nullptr,
        int32_t(m_indices.size()), m_culling);
}

size_t TessTriangleMesh::memorySize() const
{
    return vertexCount() * shape_layout::kMeshVertexBytes + m_indices.size() * shape_layout::kIndexBytes;
}

} // namespace render
