// Triangle meshes of bitmap-filled drawTriangles entries.

#include "render/gpu/tess/ShapeMemoryLayout.h"
#include "render/gpu/tess/TessTriangleMesh.h"
#include "tests/render/gpu/tess/RecordingDrawTarget.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace render {
namespace {

// Vertex i sits at (2i, 2i + 1), so a position read back from a mesh tells which vertex it came
// from. The fill's tx of 7 is a marker that shows whether a mesh kept the fill matrix.
struct MeshData {
    explicit MeshData(uint32_t vertices)
        : positions(size_t(vertices) * 2)
    {
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = float(i);
        fill.kind = GpuFill::Kind::Bitmap;
        fill.repeat = true;
        MATRIX::setIdentity(fill.matrix, true);
        fill.matrix.tx = 7;
    }
    // The result points into this object and into the caller's index vector; both must outlive its
    // use. Without indices the index fields keep their defaults.
    GpuMeshInput input(const std::vector<uint32_t>* indices = nullptr)
    {
        GpuMeshInput in;
        in.vertices = positions.data();
        in.vertexCount = uint32_t(positions.size() / 2);
        if (indices) {
            in.indices = indices->data();
            in.indexCount = uint32_t(indices->size());
        }
        in.fill = &fill;
        return in;
    }
    std::vector<float> positions;
    GpuFill fill;
};

TEST(TriangleMesh, IndicesStopAtTheFirstOutsideTheVerticesOnWholeTriangles)
{
    MeshData data(4);
    // Index 4 names no vertex: the second triangle and what follows go.
    const std::vector<uint32_t> indices {0, 1, 2, 0, 2, 4, 1, 2, 3};
    // Five indices come before the 4, which makes one whole triangle. The valid 1, 2, 3 after it
    // is lost too, since reading stops there. All four vertices stay, although vertex 3 is no
    // longer used.
    auto mesh = TessTriangleMesh::create(data.input(&indices));
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->indexed());
    EXPECT_EQ(mesh->indices(), (std::vector<uint16_t> {0, 1, 2}));
    EXPECT_EQ(mesh->vertexCount(), 4u);
    // A trailing part of a triangle is dropped as well.
    const std::vector<uint32_t> ragged {0, 1, 2, 3, 1};
    EXPECT_EQ(TessTriangleMesh::create(data.input(&ragged))->indices().size(), 3u);
}

TEST(TriangleMesh, MeshesTooLargeForShortIndicesAreExpanded)
{
    // The two counts lie on either side of the limit: 65534 vertices still go with short indices,
    // 65535 do not. The choice goes by the vertex count, as the highest index, n - 1, fits 16 bits
    // in both cases.
    for (uint32_t n : {65534u, 65535u}) {
        SCOPED_TRACE(n);
        MeshData data(n);
        std::vector<uint32_t> indices {n - 1, 0, 1, 2, n - 2, 3};
        auto mesh = TessTriangleMesh::create(data.input(&indices));
        ASSERT_TRUE(mesh);
        if (n == 65534) {
            EXPECT_TRUE(mesh->indexed());
            EXPECT_EQ(mesh->vertexCount(), n);
            EXPECT_EQ(mesh->indices().front(), uint16_t(n - 1));
        } else {
            // One vertex an index, in index order.
            EXPECT_FALSE(mesh->indexed());
            ASSERT_EQ(mesh->vertexCount(), 6u);
            EXPECT_EQ(mesh->vertices()[0], float(2 * (n - 1)));
            // A vertex is five floats (x, y, u, v, t), so offset 20 is the x of the fifth vertex,
            // made from the fifth index, n - 2. For n = 65535 that is 131066, which a float holds
            // exactly.
            EXPECT_EQ(mesh->vertices()[5 * 4], float(2 * (n - 2)));
        }
        EXPECT_EQ(mesh->memorySize(),
            mesh->vertexCount() * shape_layout::kMeshVertexBytes + mesh->indices().size() * shape_layout::kIndexBytes);
    }
}

TEST(TriangleMesh, TextureCoordinatesByStride)
{
    MeshData data(3);
    // Twelve values are enough for three vertices at the widest stride, 4. The second vertex
    // starts at uvt[stride]: 0.4 for stride 3, 0.3 for stride 2, where t is filled in as 1.
    const std::vector<float> uvt {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f};
    struct Case {
        int32_t stride;
        float u, v, t; // of the second vertex
        bool perVertex;
    } cases[] = {
        {3, 0.4f, 0.5f, 0.6f, true},
        {2, 0.3f, 0.4f, 1, true},
        // A length other than 2 or 3 values a vertex is ignored.
        {4, 0, 0, 1, false},
        {0, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stride);
        GpuMeshInput in = data.input();
        // The pointer is set in all four cases, so the stride alone decides whether the
        // coordinates are used.
        in.uvt = uvt.data();
        in.uvtStride = c.stride;
        in.culling = -1;
        auto mesh = TessTriangleMesh::create(in);
        ASSERT_TRUE(mesh);
        EXPECT_FALSE(mesh->indexed());
        const float* second = mesh->vertices().data() + 5;
        EXPECT_EQ(second[0], 2.0f);
        EXPECT_EQ(second[1], 3.0f);
        EXPECT_EQ(second[2], c.u);
        EXPECT_EQ(second[3], c.v);
        EXPECT_EQ(second[4], c.t);
        EXPECT_EQ(mesh->perVertexUvt(), c.perVertex);
        // Meshes placed by their own coordinates keep no fill matrix.
        EXPECT_EQ(mesh->material().matrix.tx, c.perVertex ? 0 : 7);
        EXPECT_TRUE(mesh->material().repeat);
        testing::RecordingDrawTarget target;
        EXPECT_TRUE(mesh->draw(target));
        // Comparing the whole list also fixes the order, preparation before the draw, and shows
        // that the input's culling reaches the target unchanged.
        EXPECT_EQ(target.calls, (std::vector<std::string> {c.perVertex ? "prepare uvt" : "prepare bitmap", "uvt 3 cull -1"}));
    }
}

TEST(TriangleMesh, NoMeshWithoutVerticesOrABitmapFill)
{
    MeshData data(3);
    // Each input below differs from a usable one in a single field, so a refusal can have just one
    // cause.
    GpuMeshInput none = data.input();
    none.vertexCount = 0;
    EXPECT_FALSE(TessTriangleMesh::create(none));
    GpuMeshInput noFill = data.input();
    noFill.fill = nullptr;
    EXPECT_FALSE(TessTriangleMesh::create(noFill));
    GpuMeshInput solidFill = data.input();
    GpuFill solid;
    solidFill.fill = &solid;
    EXPECT_FALSE(TessTriangleMesh::create(solidFill));
}

} // namespace
} // namespace render
