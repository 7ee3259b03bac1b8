// GPU textures on Mesa's software rasteriser: every pixel format uploaded
// and sampled back through a framebuffer equals the row accessors' reading,
// with and without BGRA textures; rescaling under a small size limit; the
// unpack state around an upload; bitmaps reaching the renderer through the
// bitmap seam.

#include "platform/eagl/GlFunctions.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/gpu/renderer/GpuBitmapTexture.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuTexture.h"
#include "render/gpu/renderer/PixelRowAccessor.h"
#include "tests/render/gpu/support/RecordingGl.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <cstring>
#include <string>
#include <vector>

namespace render::gpu {
namespace {

using eagl::gl;
using render::testing::GlStage;
using render::testing::sampleTexture;

constexpr int32_t kBits[kPixelFormatCount] = { 1, 2, 4, 8, 16, 16, 16, 16, 16, 24, 32, 32, 32, 32, 8, 32 };

struct RendererStage {
    explicit RendererStage(const CapabilityOverride* limits = nullptr, int32_t width = 64, int32_t height = 64)
        : stage(width, height, true, limits)
    {
        if (!stage.platformContext || !stage.context->initialize())
            return;
        renderer = std::make_unique<GpuDisplayRenderer>(*stage.context);
        if (!renderer->init())
            renderer.reset();
    }
    GlStage stage;
    std::unique_ptr<GpuDisplayRenderer> renderer;
};

// Noise bytes for a w x h image of 'format', rows padded by 'pad' bytes.
std::vector<uint8_t> noiseImage(int32_t format, int32_t w, int32_t h, int32_t pad, int32_t& rowBytes)
{
    rowBytes = (w * kBits[format] + 7) / 8 + pad;
    std::vector<uint8_t> bytes(size_t(rowBytes) * size_t(h));
    uint32_t state = 0x9e3779b9u ^ uint32_t(format * 977);
    for (uint8_t& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    return bytes;
}

std::array<uint32_t, 256> noisePalette()
{
    std::array<uint32_t, 256> palette {};
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = (i * 0x9E3779B1u) ^ 0x5A5A5A5Au;
    return palette;
}

// What GL samples from texture storage of format 'stored' holding 'pixels'
// as the accessors read them: 5- and 6-bit channels compare at their own
// precision (GL widens by bit replication, the accessors as
// (v << 3) | (v & 7)); exchanged red and blue when the table says so.
std::string compareSamples(const std::vector<uint8_t>& gl, const std::vector<uint8_t>& expected, int32_t stored,
                           bool exchanged)
{
    const int shift[4] = { stored == 8 ? 3 : 0, stored == 8 ? 2 : 0, stored == 8 ? 3 : 0, 0 };
    for (size_t i = 0; i < expected.size(); i += 4) {
        for (int c = 0; c < 4; ++c) {
            const int from = exchanged && c != 1 && c != 3 ? 2 - c : c;
            if ((gl[i + from] >> shift[c]) != (expected[i + c] >> shift[c]))
                return "pixel " + std::to_string(i / 4) + " channel " + std::to_string(c) + ": GL " + std::to_string(gl[i + from])
                    + ", accessor " + std::to_string(expected[i + c]);
        }
    }
    return {};
}

void uploadEveryFormat(const CapabilityOverride* limits, bool bgraExpected)
{
    RendererStage s(limits);
    ASSERT_TRUE(s.renderer) << "no GL ES context on the surfaceless display";
    std::cout << "GL: " << render::testing::glDriverLine() << "\n";
    GpuDisplayRenderer& renderer = *s.renderer;
    EXPECT_EQ(renderer.textureFormat(11).format == GL_BGRA_EXT, bgraExpected);
    EXPECT_EQ(renderer.textureFormat(12).format == GL_BGRA_EXT, bgraExpected);
    EXPECT_EQ(renderer.formatNeedsConversion(3), !bgraExpected) << "palettes take the conversion flag of 11";
    const auto palette = noisePalette();
    constexpr int32_t kW = 13;
    constexpr int32_t kH = 5;
    for (int32_t format = 0; format < kPixelFormatCount; ++format) {
        for (int32_t pad : { 0, 3 }) {
            SCOPED_TRACE("format " + std::to_string(format) + " pad " + std::to_string(pad));
            int32_t rowBytes = 0;
            const std::vector<uint8_t> pixels = noiseImage(format, kW, kH, pad, rowBytes);
            GpuTexture texture(nullptr);
            ASSERT_TRUE(texture.allocate(&renderer, kW, kH, format));
            ASSERT_TRUE(texture.upload(&renderer, 0, 0, kW, kH, pixels.data(), rowBytes, format, palette.data()));
            const int32_t stored = texture.format();
            EXPECT_EQ(stored, renderer.textureFormat(format).uploadAs);
            // The accessors' reading of the source, stored as the texture
            // stores it, then read as that format.
            std::vector<uint8_t> storedBytes(size_t(kW) * kH * 4);
            auto reader = PixelRowAccessor::createReader(format, pixels.data(), rowBytes, kW, kH, palette.data());
            auto storage = PixelRowAccessor::create(stored, storedBytes.data(), kW * 4, kW, kH, nullptr);
            std::vector<uint8_t> expected(size_t(kW) * kH * 4);
            for (int32_t y = 0; y < kH; ++y) {
                uint8_t row[kW * 4];
                reader->readRow(0, y, row, kW);
                if (stored == format && (rowBytes * 8) % kBits[stored] == 0) {
                    // Uploaded as it is (rows padded by part of a pixel are
                    // converted).
                    std::memcpy(&expected[size_t(y) * kW * 4], row, sizeof row);
                    continue;
                }
                storage->writeRow(0, y, row, kW);
                storage->readRow(0, y, &expected[size_t(y) * kW * 4], kW);
            }
            if (stored == 15 || stored == 9 || stored == 11 || stored == 12 || stored == 14) {
                // Exact storage: what GL samples is the source's own reading.
                std::vector<uint8_t> direct(size_t(kW) * kH * 4);
                for (int32_t y = 0; y < kH; ++y)
                    reader->readRow(0, y, &direct[size_t(y) * kW * 4], kW);
                EXPECT_EQ(expected, direct);
            }
            const auto sampled = sampleTexture(texture.name(), kW, kH, stored == 14);
            ASSERT_EQ(sampled.size(), expected.size());
            EXPECT_EQ(compareSamples(sampled, expected, stored, renderer.formatNeedsConversion(format)), "");
            texture.release(&renderer, false);
        }
    }
}

TEST(GpuTexture, EveryFormatSamplesAsTheAccessorsReadIt)
{
    uploadEveryFormat(nullptr, true);
}

TEST(GpuTexture, EveryFormatSamplesAsTheAccessorsReadItWithoutBgra)
{
    CapabilityOverride noBgra;
    noBgra.extensionMask = "BGRA";
    uploadEveryFormat(&noBgra, false);
}

TEST(GpuTexture, UnpackStateAroundDirectAndConvertedUploads)
{
    RendererStage s;
    ASSERT_TRUE(s.renderer);
    GpuDisplayRenderer& renderer = *s.renderer;
    const eagl::GlFunctions& g = gl();
    // Loose rows of the texture's own format go up directly with a row
    // length, which is reset afterwards.
    ASSERT_TRUE(renderer.canSetUnpackRowLength());
    int32_t rowBytes = 0;
    const auto pixels = noiseImage(15, 7, 3, 12, rowBytes);
    GpuTexture texture(nullptr);
    ASSERT_TRUE(texture.allocate(&renderer, 7, 3, 15));
    ASSERT_TRUE(texture.upload(&renderer, 0, 0, 7, 3, pixels.data(), rowBytes, 15, nullptr));
    GLint rowLength = -1;
    g.glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(rowLength, 0);
    const auto sampled = sampleTexture(texture.name(), 7, 3, false);
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(&sampled[size_t(y) * 28], &pixels[size_t(y) * rowBytes], 28), 0) << "row " << y;
    texture.release(&renderer, false);

    // Alpha rows of 5 bytes: alignment 1, and the rows land right.
    const uint8_t alpha[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    GpuTexture narrow(nullptr);
    ASSERT_TRUE(narrow.allocate(&renderer, 5, 2, 14));
    ASSERT_TRUE(narrow.upload(&renderer, 0, 0, 5, 2, alpha, 5, 14, nullptr));
    GLint alignment = 0;
    g.glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 1);
    const auto back = sampleTexture(narrow.name(), 5, 2, true);
    EXPECT_EQ(back[5 * 4], 6) << "the second row starts at byte 5";
    narrow.release(&renderer, false);

    alignas(8) static uint8_t block[16];
    struct Row {
        int32_t rowBytes;
        const void* address;
        int32_t alignment;
    } rows[] = {
        { 5, block, 1 }, { 8, block, 8 }, { 4, block, 4 }, { 6, block, 2 }, { 8, block + 2, 2 }, { 16, block + 4, 4 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(GpuTexture::unpackAlignment(row.rowBytes, row.address), row.alignment) << row.rowBytes;
}

TEST(GpuTexture, AllocationKeepsItsNameAndRefusesBadArguments)
{
    RendererStage s;
    ASSERT_TRUE(s.renderer);
    GpuDisplayRenderer& renderer = *s.renderer;
    GpuTexture texture(nullptr);
    ASSERT_TRUE(texture.allocate(&renderer, 8, 8, 11));
    const uint32_t name = texture.name();
    texture.markNeedsUpload();
    EXPECT_FALSE(texture.isValid());
    ASSERT_TRUE(texture.allocate(&renderer, 8, 8, 12 - 1));
    EXPECT_EQ(texture.name(), name) << "same format and size keep the texture";
    EXPECT_TRUE(texture.isValid());
    ASSERT_TRUE(texture.allocate(&renderer, 8, 4, 11));
    EXPECT_EQ(texture.name(), name) << "a new size reuses the name";
    EXPECT_EQ(texture.requestedHeight(), 4);
    for (auto [w, h, format] : { std::tuple { 0, 4, 11 }, std::tuple { 4, -1, 11 }, std::tuple { 4, 4, 16 } }) {
        EXPECT_FALSE(texture.allocate(&renderer, w, h, format));
        EXPECT_EQ(texture.name(), 0u) << "refused arguments release the texture";
        EXPECT_EQ(texture.format(), kTextureFormatNone);
    }
    EXPECT_FALSE(texture.allocate(nullptr, 4, 4, 11));
    uint8_t pixel[4] = {};
    EXPECT_FALSE(texture.upload(&renderer, 0, 0, 1, 1, pixel, 4, 15, nullptr)) << "no name";
    ASSERT_TRUE(texture.allocate(&renderer, 4, 4, 15));
    EXPECT_FALSE(texture.upload(&renderer, 0, 0, 1, 1, nullptr, 4, 15, nullptr)) << "no pixels";
    EXPECT_FALSE(texture.upload(&renderer, 3, 0, 2, 1, pixel, 8, 15, nullptr)) << "outside the allocation";
    EXPECT_FALSE(texture.upload(&renderer, 0, 0, 1, 1, pixel, 4, 3, nullptr)) << "a palette format without palette";
    texture.release(&renderer, false);
}

// Binding sets the filter only when it changes; a GL error during an
// upload fails it and runs the player's shortage handling once; a context
// loss releases the texture, or with the player keeping textures only
// marks it for upload.
TEST(GpuTexture, BindingErrorsAndContextLoss)
{
    RendererStage s;
    ASSERT_TRUE(s.renderer);
    GpuDisplayRenderer& renderer = *s.renderer;
    const uint8_t pixel[4] = { 1, 2, 3, 4 };
    GpuTexture texture(nullptr);
    ASSERT_TRUE(texture.allocate(&renderer, 1, 1, 15));
    {
        render::testing::RecordingGl recording;
        EXPECT_TRUE(texture.bind(&renderer, 1, 2));
        EXPECT_EQ(recording.count("glTexParameteri"), 2u) << "linear: min and mag";
        EXPECT_TRUE(texture.bind(&renderer, 1, 2));
        EXPECT_EQ(recording.count("glTexParameteri"), 2u) << "the same filter again sets nothing";
        EXPECT_TRUE(texture.bind(&renderer, 0, 0));
        EXPECT_EQ(recording.count("glTexParameteri"), 4u) << "back to nearest";
        texture.unbind(&renderer, 0);
        texture.unbind(&renderer, 1);

        recording.injectError(GL_OUT_OF_MEMORY);
        EXPECT_FALSE(texture.upload(&renderer, 0, 0, 1, 1, pixel, 4, 15, nullptr));
        recording.injectError(GL_OUT_OF_MEMORY);
        EXPECT_FALSE(texture.upload(&renderer, 0, 0, 1, 1, pixel, 4, 15, nullptr));
        EXPECT_EQ(s.stage.displayHost.outOfMemoryCalls, 1);
        EXPECT_TRUE(texture.upload(&renderer, 0, 0, 1, 1, pixel, 4, 15, nullptr));
    }
    GpuTexture unnamed(nullptr);
    EXPECT_FALSE(unnamed.bind(&renderer, 0, 0));

    EXPECT_TRUE(texture.onContextLost(&renderer));
    EXPECT_EQ(texture.name(), 0u) << "released";
    ASSERT_TRUE(texture.allocate(&renderer, 1, 1, 15));
    s.stage.displayHost.lifecycle = 2;
    const uint32_t name = texture.name();
    EXPECT_TRUE(texture.onContextLost(&renderer));
    EXPECT_EQ(texture.name(), name) << "kept, to be uploaded again";
    EXPECT_FALSE(texture.isValid());
    EXPECT_FALSE(texture.storageLost());
    texture.onContextDestroyed(&renderer);
    EXPECT_TRUE(texture.storageLost());
    EXPECT_EQ(texture.name(), 0u);
}

// A 2048-pixel request under a 1024 limit allocates 1024 and halves every
// uploaded rectangle; a 1-pixel rectangle scales to nothing and succeeds.
TEST(GpuTexture, RequestsAboveTheLimitUploadHalved)
{
    CapabilityOverride small;
    small.maxSize = 1024;
    RendererStage s(&small);
    ASSERT_TRUE(s.renderer);
    GpuDisplayRenderer& renderer = *s.renderer;
    ASSERT_EQ(renderer.maxTextureSize(), 1024);
    constexpr int32_t kW = 2048;
    constexpr int32_t kH = 4;
    std::vector<uint8_t> pixels(size_t(kW) * kH * 4);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            uint8_t* p = &pixels[(size_t(y) * kW + x) * 4];
            p[0] = uint8_t(x);
            p[1] = uint8_t(x >> 8);
            p[2] = uint8_t(y * 60);
            p[3] = 255;
        }
    GpuTexture texture(nullptr);
    ASSERT_TRUE(texture.allocate(&renderer, kW, kH, 15));
    EXPECT_EQ(texture.allocatedWidth(), 1024);
    EXPECT_EQ(texture.allocatedHeight(), kH);
    ASSERT_TRUE(texture.upload(&renderer, 0, 0, kW, kH, pixels.data(), kW * 4, 15, nullptr));
    auto sampled = sampleTexture(texture.name(), 1024, kH, false);
    for (int32_t x : { 0, 1, 511, 1023 }) {
        EXPECT_EQ(sampled[size_t(x) * 4], uint8_t(2 * x)) << x;
        EXPECT_EQ(sampled[size_t(x) * 4 + 1], uint8_t((2 * x) >> 8)) << x;
    }
    EXPECT_EQ(sampled[(size_t(3) * 1024) * 4 + 2], 180);
    // One pixel at x 1001 lands at 500; a 1-pixel rectangle scales to width
    // 0 and has nothing to do.
    const uint8_t white[4] = { 255, 255, 255, 255 };
    EXPECT_TRUE(texture.upload(&renderer, 1001, 0, 1, 1, white, 4, 15, nullptr));
    EXPECT_TRUE(texture.upload(&renderer, 1001, 1, 2, 1, white, 8, 15, nullptr)) << "two pixels make one";
    sampled = sampleTexture(texture.name(), 1024, kH, false);
    EXPECT_EQ(sampled[500 * 4], 1000 & 0xff) << "row 0 untouched by the empty upload";
    EXPECT_EQ(sampled[(1024 + 500) * 4], 255) << "row 1 pixel 500 written";
    EXPECT_EQ(sampled[(1024 + 501) * 4], 1002 & 0xff);
    texture.release(&renderer, false);
}

// The landed bitmap uploads reach the renderer: a palette bitmap and a
// 32-bit one are registered, uploaded and read back; releaseAll releases
// them and forgets them.
TEST(GpuTexture, BitmapsUploadThroughTheBitmapSeam)
{
    RendererStage s;
    ASSERT_TRUE(s.renderer);
    GpuDisplayRenderer& renderer = *s.renderer;
    uint32_t table[257] = { 256 };
    table[1 + 0] = 0xff102030u;
    table[1 + 1] = 0x80402000u;
    SBitmapCore palette;
    ASSERT_TRUE(palette.setup(kBitmap8, 3, 2, table, false, true));
    palette.lockBits(true);
    uint8_t* bits = palette.getBits();
    bits[1] = 1;
    bits[palette.rowBytes() + 2] = 1;
    palette.unlockBits();
    SBitmapCore argb;
    ASSERT_TRUE(argb.setup(kBitmap32, 2, 1, nullptr, false, true));
    argb.lockBits(true);
    const uint32_t words[2] = { 0xff0000ffu, 0x80800000u };
    std::memcpy(argb.getBits(), words, 8);
    argb.unlockBits();

    ASSERT_TRUE(palette.bindTexture(&renderer, 0, 0, 0));
    ASSERT_TRUE(argb.bindTexture(&renderer, 0, 0, 0));
    EXPECT_TRUE(renderer.isBitmapRegistered(&palette));
    EXPECT_TRUE(renderer.isBitmapRegistered(&argb));
    EXPECT_EQ(renderer.formatCapabilities(8, 8), 0u) << "BGRA storage: red and blue in place";
    auto* texture = dynamic_cast<GpuBitmapTexture*>(palette.texture());
    ASSERT_NE(texture, nullptr);
    auto sampled = sampleTexture(texture->texture().name(), 3, 2, false);
    EXPECT_EQ((std::vector<uint8_t>(sampled.begin(), sampled.begin() + 8)),
              (std::vector<uint8_t> { 0x10, 0x20, 0x30, 0xff, 0x40, 0x20, 0x00, 0x80 }));
    EXPECT_EQ((std::vector<uint8_t>(sampled.begin() + 5 * 4, sampled.end())), (std::vector<uint8_t> { 0x40, 0x20, 0x00, 0x80 }));
    auto* argbTexture = dynamic_cast<GpuBitmapTexture*>(argb.texture());
    ASSERT_NE(argbTexture, nullptr);
    sampled = sampleTexture(argbTexture->texture().name(), 2, 1, false);
    EXPECT_EQ(sampled, (std::vector<uint8_t> { 0, 0, 0xff, 0xff, 0x80, 0, 0, 0x80 }));

    // releaseAll drops the GL textures; the bitmaps stay registered and
    // upload again on their next bind.
    renderer.releaseAll();
    EXPECT_EQ(texture->texture().name(), 0u);
    EXPECT_EQ(argbTexture->texture().name(), 0u);
    EXPECT_TRUE(renderer.isBitmapRegistered(&palette));
    ASSERT_TRUE(argb.bindTexture(&renderer, 0, 0, 0));
    EXPECT_NE(argbTexture->texture().name(), 0u);
    // A renderer going away leaves its bitmaps without a renderer.
    s.renderer.reset();
    EXPECT_EQ(palette.renderer(), nullptr);
    EXPECT_EQ(argb.renderer(), nullptr);
    EXPECT_EQ(argbTexture->texture().name(), 0u);
}

} // namespace
} // namespace render::gpu
