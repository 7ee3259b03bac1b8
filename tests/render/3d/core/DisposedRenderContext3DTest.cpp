// The placeholder core of a disposed context: its answers, its resources
// that are never charged, and its read-back pattern, which matches the C
// library's rand() after srand(0) without touching the process's sequence.

#include "base/SpinLock.h"
#include "render/3d/core/DisposedRenderContext3D.h"
#include "render/3d/core/ResourceCores3D.h"
#include "render/3d/tshl/TshlErrorRecord.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace render::test {
namespace {

// A store of a format the read-back does not write (3), with memory of its own.
class OtherFormatStore final : public LockablePixelStore {
public:
    // The base is built before m_memory, so the pixels are attached in the body, once the vector
    // has its storage. The fill 0x5a5a5a5a lets a write to the memory show up.
    OtherFormatStore(base::SpinLock& lock, int32_t width, int32_t height)
        : LockablePixelStore(lock, width, height, 3, kCpuStoreFlag), m_memory(size_t(width * height), 0x5a5a5a5au)
    {
        setPixels(reinterpret_cast<uint8_t*>(m_memory.data()), width * 4);
    }
    bool isValid() const override { return true; }
    std::vector<uint32_t> m_memory;
};

std::vector<uint32_t> rowWords(LockablePixelStore& store)
{
    std::vector<uint32_t> words;
    EXPECT_TRUE(store.lock(nullptr, 0));
    // Rows are found through getRowBytes and not width * 4, so padding at a row's end is not taken
    // for pixels. Pixel (x, y) lands at index y * width + x.
    for (int32_t y = 0; y < store.height(); ++y)
        for (int32_t x = 0; x < store.width(); ++x)
            words.push_back(reinterpret_cast<const uint32_t*>(store.getPixels() + y * store.getRowBytes())[x]);
    store.unlock(false);
    return words;
}

// The placeholder looks usable to its callers: initialize and draw succeed and it does not report
// itself lost. Presenting answers false, though, and rectangle and video textures come back null.
TEST(DisposedRenderContext3D, Answers)
{
    DisposedRenderContext3D context;
    EXPECT_TRUE(context.initialize());
    std::string driver;
    context.driverInfo(driver);
    EXPECT_EQ(driver, "Invalid");
    EXPECT_EQ(context.profile(), -1);
    EXPECT_EQ(context.renderModeCode(), 23);
    EXPECT_EQ(context.maxBackBufferWidth(), 2048u);
    EXPECT_EQ(context.profileMaxTextureSize(), 2048u);
    EXPECT_EQ(context.compressedFormatMask(), 0u);
    EXPECT_FALSE(context.isContextLost());
    EXPECT_FALSE(context.presentToPlane());
    EXPECT_EQ(context.createRectangleTexture(4, 4, 1, false), nullptr);
    EXPECT_EQ(context.createVideoTexture(), nullptr);
    EXPECT_TRUE(context.draw());
}

TEST(DisposedRenderContext3D, PlaceholderResourcesAreNeverChargedOrValid)
{
    DisposedRenderContext3D context;
    Texture2DCore3D* texture = context.createTexture(64, 64, 1, false, 0);
    CubeTextureCore3D* cube = context.createCubeTexture(64, 1, false, 0);
    ProgramCore3D* program = context.createProgram();
    IndexBufferCore3D* indices = context.createIndexBuffer(30, 1);
    VertexBufferCore3D* vertices = context.createVertexBuffer(30, 4, 0, 2);
    // Each row gives the kind code and whether the fresh resource counts as valid, which here only
    // the program does. The rows keep the order of creation, because the loop also checks that the
    // ids rise.
    const struct {
        RenderResource3D* resource;
        int32_t kind;
        bool valid;
    } rows[] = {
        { texture, 1, false }, { cube, 2, false }, { program, 4, true }, { indices, 5, false }, { vertices, 6, false },
    };
    uint32_t lastId = 1;
    for (const auto& row : rows) {
        EXPECT_EQ(row.resource->kind(), row.kind);
        EXPECT_EQ(row.resource->isValid(), row.valid) << "kind " << row.kind;
        EXPECT_GT(row.resource->id(), lastId) << "ids come from the placeholder";
        lastId = row.resource->id();
        EXPECT_EQ(row.resource->context(), &context);
    }
    EXPECT_EQ(texture->width(), 0) << "arguments are ignored";
    EXPECT_TRUE(texture->uploadLevel(nullptr, 0, 1, 1, 1, false));
    EXPECT_FALSE(texture->allocate());
    texture->setCompressedKind(4);
    EXPECT_EQ(texture->format(), 1) << "bgra whatever the kind";
    EXPECT_EQ(texture->compressedKind(), 0);
    EXPECT_EQ(cube->requestedEdge(), 0);
    EXPECT_TRUE(indices->allocate());
    EXPECT_FALSE(indices->isValid()) << "still invalid after its allocation answered true";
    EXPECT_EQ(indices->usage(), 1);
    EXPECT_EQ(vertices->instancesPerElement(), 2);
    TshlErrorRecord errors;
    EXPECT_TRUE(program->upload(nullptr, 0, nullptr, 0, nullptr, errors));
    EXPECT_TRUE(context.resources().empty()) << "placeholders are not registered";
    // Five resources are alive at this point, yet no kind may show a count or bytes.
    for (int32_t kind = 0; kind < ResourceKind::kCount; ++kind) {
        EXPECT_EQ(context.usedCount(kind), 0u);
        EXPECT_EQ(context.usedBytes(kind), 0u);
    }
    // The test holds these references itself, since the context lists none of the resources. They
    // are dropped after the last check, while the local context still exists.
    for (const auto& row : rows)
        row.resource->releaseReference();
}

TEST(DisposedRenderContext3D, ReadBackIsTheLowBytesOfRandAfterSrandZero)
{
    // The C library's own answer, from a program of its own.
    qx::test::ToolRun run = qx::test::runTool({ QX_RAND_LOW_BYTES_PROGRAM, "3" });
    ASSERT_TRUE(run.succeeded()) << run.output;
    std::vector<uint32_t> expected;
    std::istringstream lines(run.output);
    for (uint32_t value; lines >> value;)
        expected.push_back(value);
    ASSERT_EQ(expected.size(), 3u);

    base::SpinLock lock;
    CpuPixelStore store(lock, 2, 3, kStoreArgbOpaque);
    DisposedRenderContext3D context;
    // The process's generator keeps its place across a read-back.
    std::srand(77);
    const int firstAfter77 = std::rand();
    const int secondAfter77 = std::rand();
    // Reseeding and drawing once puts the generator just after its first value for seed 77. If the
    // read-backs drew from it or reseeded it, the last rand() below would not be the recorded
    // second value.
    std::srand(77);
    ASSERT_EQ(std::rand(), firstAfter77);
    // Both passes expect the same values, so each read-back starts its pattern over instead of
    // going on from the last.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(context.readBack(&store));
        const std::vector<uint32_t> words = rowWords(store);
        ASSERT_EQ(words.size(), 6u);
        // One value serves a whole row, so six pixels use three values. The shift moves it up one
        // byte: a value of 0x67 would give 0x00006700, with the top byte left zero even in the
        // opaque store.
        for (int32_t row = 0; row < 3; ++row)
            for (int32_t x = 0; x < 2; ++x)
                EXPECT_EQ(words[size_t(row * 2 + x)], expected[size_t(row)] << 8) << "pass " << pass << " row " << row;
    }
    EXPECT_EQ(std::rand(), secondAfter77) << "rand() was not reseeded";

    // A store with alpha gets the same words as the opaque one, and its two rows take the first
    // two values.
    CpuPixelStore withAlpha(lock, 1, 2, kStoreArgb);
    ASSERT_TRUE(context.readBack(&withAlpha));
    EXPECT_EQ(rowWords(withAlpha), std::vector<uint32_t>({ expected[0] << 8, expected[1] << 8 }));

    OtherFormatStore other(lock, 2, 3);
    EXPECT_TRUE(context.readBack(&other)) << "a store of format 3 is left alone but the read-back answers true";
    EXPECT_EQ(other.m_memory, std::vector<uint32_t>(6, 0x5a5a5a5au));
    // A null store answers false, unlike a store whose format is not written.
    EXPECT_FALSE(context.readBack(nullptr));
}

} // namespace
} // namespace render::test
