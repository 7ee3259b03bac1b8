// The S3TC block encoder: golden blocks for the endpoint and index rules,
// the padded copy of odd sizes, the slices over the worker pool (and bytes
// that never depend on it), and images that three outside decoders read
// back the same as the landed block decoders, above a stated PSNR floor.

#include "render/3d/core/TextureBlockEncoder.h"

#include "base/SpinLock.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "render/bitmaps/codecs/TextureBlocks.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace render {
namespace {

using Bytes = std::vector<uint8_t>;

struct Bgra {
    uint8_t b, g, r, a;
};

Bytes blockOf(const Bgra (&pixels)[16])
{
    Bytes bytes(64);
    std::memcpy(bytes.data(), pixels, 64);
    return bytes;
}

Bytes encodeOne(const Bytes& block4x4, bool dxt5)
{
    Bytes out(dxt5 ? 16 : 8);
    if (dxt5)
        TextureBlockEncoder::encodeDxt5Block(block4x4.data(), 16, out.data());
    else
        TextureBlockEncoder::encodeDxt1Block(block4x4.data(), 16, out.data());
    return out;
}

Bytes encodeImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t format,
                  platform::BackgroundThreadManager* pool = nullptr)
{
    std::unique_ptr<uint8_t[]> out;
    uint32_t length = 0;
    if (!TextureBlockEncoder::encode(pixels, width, height, stride, format, out, length, pool))
        return {};
    return Bytes(out.get(), out.get() + length);
}

constexpr Bgra kX { 40, 40, 40, 255 }, kY { 80, 60, 50, 255 }, kM { 60, 50, 45, 255 };
constexpr Bgra kHi { 8, 64, 64, 255 }, kLo { 6, 64, 64, 255 };
constexpr Bgra kW { 255, 255, 255, 255 }, kK { 0, 0, 0, 255 };

TEST(TextureBlockEncoderTest, GoldenColourBlocks)
{
    struct Case {
        const char* name;
        Bgra pixels[16];
        Bytes expected;
    };
    const Case cases[] = {
        // One colour: its 565 value, colour 1 zero, no indices.
        { "uniform", { { 0x10, 0x20, 0x30, 0x80 }, { 0x10, 0x20, 0x30, 0x80 }, { 0x10, 0x20, 0x30, 0x80 },
                       { 0x10, 0x20, 0x30, 0x80 }, { 0x10, 0x20, 0x30, 0x80 }, { 0x10, 0x20, 0x30, 0x80 },
                       { 0x10, 0x20, 0x30, 0x80 }, { 0x10, 0x20, 0x30, 0x80 }, { 0x10, 0x20, 0x30, 0x80 },
                       { 0x10, 0x20, 0x30, 0x80 }, { 0x10, 0x20, 0x30, 0x80 }, { 0x10, 0x20, 0x30, 0x80 },
                       { 0x10, 0x20, 0x30, 0x80 }, { 0x10, 0x20, 0x30, 0x80 }, { 0x10, 0x20, 0x30, 0x80 },
                       { 0x10, 0x20, 0x30, 0x80 } },
          { 0x02, 0x31, 0, 0, 0, 0, 0, 0 } },
        // Blue varies by 2 across a 565 step: measured from the maxima,
        // whose 565 value is the greater, so they get code 0 unflipped.
        { "range of 2", { kHi, kHi, kHi, kHi, kHi, kHi, kHi, kHi, kLo, kLo, kLo, kLo, kLo, kLo, kLo, kLo },
          { 0x01, 0x42, 0x00, 0x42, 0x00, 0x00, 0x55, 0x55 } },
        // Wide range: the group means; F (white) is the greater 565 value,
        // so colour 0 is F and the codes are flipped to give F code 0.
        { "wide two colours", { kW, kW, kW, kW, kW, kW, kW, kW, kK, kK, kK, kK, kK, kK, kK, kK },
          { 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x55, 0x55 } },
        // Range 40 (< 65): the high group's maxima and the low group's
        // minima; the middle pixel lies at exactly 1.5 steps, which the
        // truncated fixed-point factor rounds down to t = 1 (code 2, then
        // flipped to 3).
        { "narrow with a middle pixel", { kM, kX, kX, kX, kX, kX, kX, kX, kY, kY, kY, kY, kY, kY, kY, kY },
          { 0xEA, 0x31, 0x45, 0x29, 0x57, 0x55, 0x00, 0x00 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(encodeOne(blockOf(c.pixels), false), c.expected) << c.name;
}

TEST(TextureBlockEncoderTest, GoldenAlphaBlocks)
{
    Bgra pixels[16];
    for (Bgra& p : pixels)
        p = { 0x10, 0x20, 0x30, 0x80 };
    const Bytes uniform = encodeOne(blockOf(pixels), true);
    EXPECT_EQ(Bytes(uniform.begin(), uniform.begin() + 8), (Bytes { 0x80, 0x80, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(Bytes(uniform.begin() + 8, uniform.end()), (Bytes { 0x02, 0x31, 0, 0, 0, 0, 0, 0 }));

    // Alphas 0, 255, 128, 36 then 255: codes 1, 0, 4, 7, then 0.
    for (Bgra& p : pixels)
        p.a = 255;
    pixels[0].a = 0;
    pixels[2].a = 128;
    pixels[3].a = 36;
    const Bytes ranged = encodeOne(blockOf(pixels), true);
    EXPECT_EQ(Bytes(ranged.begin(), ranged.begin() + 8), (Bytes { 0xFF, 0x00, 0x01, 0x0F, 0, 0, 0, 0 }));
}

TEST(TextureBlockEncoderTest, OddSizesRepeatTheLastColumnAndRow)
{
    // 1 x 1: one block, the pixel repeated over all 16.
    const Bgra single { 0x10, 0x20, 0x30, 0x80 };
    EXPECT_EQ(encodeImage(reinterpret_cast<const uint8_t*>(&single), 1, 1, 4, 5),
              (Bytes { 0x80, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x31, 0, 0, 0, 0, 0, 0 }));

    // 6 x 4 with stride 24: the second block holds columns 4, 5, 5, 5.
    Bytes image(24 * 4);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 37 + (i >> 2) * 11);
    const Bytes blocks = encodeImage(image.data(), 6, 4, 24, 5);
    ASSERT_EQ(blocks.size(), 32u);
    Bytes padded(64);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            std::memcpy(&padded[size_t(y * 16 + x * 4)], &image[size_t(y * 24 + std::min(4 + x, 5) * 4)], 4);
    EXPECT_EQ(Bytes(blocks.begin() + 16, blocks.end()), encodeOne(padded, true));

    // 5 x 3 to DXT1: two blocks, the third row repeated below.
    EXPECT_EQ(encodeImage(image.data(), 5, 3, 24, 1).size(), 16u);
}

TEST(TextureBlockEncoderTest, RefusedArguments)
{
    const Bytes image(64, 0x7F);
    struct Case {
        const char* name;
        const uint8_t* pixels;
        int32_t width, height, stride, format;
    };
    const Case cases[] = {
        { "format 3", image.data(), 4, 4, 16, 3 },   { "format 4", image.data(), 4, 4, 16, 4 },
        { "format 0", image.data(), 4, 4, 16, 0 },   { "null pixels", nullptr, 4, 4, 16, 1 },
        { "width 0", image.data(), 0, 4, 16, 1 },    { "height 0", image.data(), 4, 0, 16, 1 },
        { "stride short", image.data(), 4, 4, 15, 1 },
    };
    for (const Case& c : cases) {
        std::unique_ptr<uint8_t[]> out;
        uint32_t length = 77;
        EXPECT_EQ(TextureBlockEncoder::encode(c.pixels, c.width, c.height, c.stride, c.format, out, length, nullptr), 0)
            << c.name;
        EXPECT_FALSE(out) << c.name;
        EXPECT_EQ(length, 77u) << c.name;
    }
    // Format 2 is DXT1 too.
    EXPECT_EQ(encodeImage(image.data(), 4, 4, 16, 2), encodeImage(image.data(), 4, 4, 16, 1));
}

TEST(TextureBlockEncoderTest, NegativeStrideWalksRowsUpwards)
{
    Bytes image(16 * 8);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t((i * 97) ^ (i >> 3));
    Bytes flipped(image.size());
    for (int32_t y = 0; y < 8; ++y)
        std::memcpy(&flipped[size_t(y * 16)], &image[size_t((7 - y) * 16)], 16);
    EXPECT_EQ(encodeImage(flipped.data() + 7 * 16, 4, 8, -16, 5), encodeImage(image.data(), 4, 8, 16, 5));
}

TEST(TextureBlockEncoderTest, SliceCounts)
{
    struct Case {
        int32_t blockRows, blocksPerRow, idle, slices;
    };
    const Case cases[] = {
        { 64, 64, 4, 8 },   // two per idle worker
        { 64, 64, 0, 1 },   { 64, 64, 7, 14 }, { 64, 64, 8, 15 },   // at most 15
        { 3, 64, 8, 3 },    // one per block row
        { 64, 2, 8, 2 },    // one per block of a row
        { 1, 1, 16, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextureBlockEncoder::sliceCount(c.blockRows, c.blocksPerRow, c.idle), c.slices)
            << c.blockRows << " rows, " << c.blocksPerRow << " per row, " << c.idle << " idle";
}

Bytes noiseImage(int32_t width, int32_t height)
{
    Bytes image(size_t(width) * size_t(height) * 4);
    uint32_t state = 12345;
    for (size_t i = 0; i < image.size(); ++i) {
        state = state * 1103515245u + 12345u;
        // Smooth gradients with noise, so blocks take every branch.
        const size_t pixel = i / 4;
        image[i] = uint8_t((pixel % size_t(width)) * 3 + (pixel / size_t(width)) * (i % 4 + 1) + ((state >> 16) & 31));
    }
    return image;
}

TEST(TextureBlockEncoderTest, BytesDoNotDependOnTheWorkers)
{
    // 0 workers (no pool), 1 and 7 (pools of 2 and 8; the last is kept back).
    base::SpinLock lock;
    platform::BackgroundThreadManager pairPool(lock, 2);
    platform::BackgroundThreadManager eightPool(lock, 8);
    for (const int32_t format : { 1, 5 }) {
        for (const auto& [width, height] : { std::pair { 256, 256 }, std::pair { 90, 250 }, std::pair { 1024, 60 } }) {
            const Bytes image = noiseImage(width, height);
            const Bytes alone = encodeImage(image.data(), width, height, width * 4, format);
            ASSERT_FALSE(alone.empty());
            EXPECT_EQ(encodeImage(image.data(), width, height, width * 4, format, &pairPool), alone)
                << "format " << format << " " << width << "x" << height;
            EXPECT_EQ(encodeImage(image.data(), width, height, width * 4, format, &eightPool), alone)
                << "format " << format << " " << width << "x" << height;
        }
    }
}

// ---- Outside decoders ----

struct Image {
    int32_t width = 0, height = 0;
    Bytes bgra;
};

Bytes readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Pillow (Debian's, with the system python3) reads 'path' (a PNG or a DDS file)
// into BGRA rows.
Image pillowPixels(const std::string& path)
{
    const std::string out = qx::test::temporaryPath("pillow.raw");
    const qx::test::ToolRun run = qx::test::runShell("/usr/bin/python3 '" QX_PIL_PIXELS "' '" + path + "' '" + out + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    const Bytes raw = readAll(out);
    Image image;
    if (raw.size() < 8)
        return image;
    std::memcpy(&image.width, raw.data(), 4);
    std::memcpy(&image.height, raw.data() + 4, 4);
    image.bgra.assign(raw.begin() + 8, raw.end());
    EXPECT_EQ(image.bgra.size(), size_t(image.width) * size_t(image.height) * 4) << path;
    return image;
}

void putU32(Bytes& out, uint32_t v)
{
    for (int32_t i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A DDS file of one level of DXT1 or DXT5 blocks.
std::string writeDds(const Bytes& blocks, int32_t width, int32_t height, bool dxt5)
{
    Bytes file { 'D', 'D', 'S', ' ' };
    putU32(file, 124);
    putU32(file, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);
    putU32(file, uint32_t(height));
    putU32(file, uint32_t(width));
    putU32(file, uint32_t(blocks.size()));
    putU32(file, 0);   // depth
    putU32(file, 0);   // mip levels
    for (int32_t i = 0; i < 11; ++i)
        putU32(file, 0);
    putU32(file, 32);
    putU32(file, 0x4);   // four-character code
    file.insert(file.end(), { 'D', 'X', 'T', uint8_t(dxt5 ? '5' : '1') });
    for (int32_t i = 0; i < 5; ++i)
        putU32(file, 0);
    putU32(file, 0x1000);
    for (int32_t i = 0; i < 4; ++i)
        putU32(file, 0);
    file.insert(file.end(), blocks.begin(), blocks.end());
    const std::string path = qx::test::temporaryPath(dxt5 ? "blocks5.dds" : "blocks1.dds");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
}

// The outside decoder's pixels as BGRA.
Bytes squishDecode(const Bytes& blocks, int32_t width, int32_t height, bool dxt5)
{
    Bytes rgba(size_t(width) * size_t(height) * 4);
    squish::DecompressImage(rgba.data(), width, height, blocks.data(), dxt5 ? squish::kDxt5 : squish::kDxt1);
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::swap(rgba[i], rgba[i + 2]);
    return rgba;
}

double psnr(const Bytes& a, const Bytes& b, bool withAlpha)
{
    double sum = 0;
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (i % 4 == 3 && !withAlpha)
            continue;
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
        ++count;
    }
    return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(count) / sum);
}

TEST(TextureBlockEncoderTest, OutsideDecodersReadOurBlocksAlike)
{
    struct Case {
        const char* file;
        bool dxt5;
        double floorDb;
    };
    // The floors sit 1.5 dB below what these images give: the photograph
    // 28.5 dB (colour only) and 29.8 dB (with its opaque alpha), the alpha
    // gradient 32.0 dB and 30.8 dB (colour only). An index table or
    // endpoint order gone wrong falls far below them.
    const Case cases[] = {
        { "image/testdata/video-001.png", false, 27.0 },
        { "image/testdata/video-001.png", true, 28.3 },
        { "image/png/testdata/pngsuite/basn6a08.png", true, 30.5 },
        { "image/png/testdata/pngsuite/basn6a08.png", false, 29.3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.dxt5 ? " DXT5" : " DXT1"));
        Image source = pillowPixels(std::string(QX_GO_SRC_DIR) + "/" + c.file);
        ASSERT_GT(source.width, 0);
        // The landed decoders take whole blocks: the source's top-left
        // multiple of 4.
        const int32_t width = source.width & ~3, height = source.height & ~3;
        Bytes cropped(size_t(width) * size_t(height) * 4);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(&cropped[size_t(y) * size_t(width) * 4], &source.bgra[size_t(y) * size_t(source.width) * 4],
                        size_t(width) * 4);
        const Bytes blocks = encodeImage(cropped.data(), width, height, width * 4, c.dxt5 ? 5 : 1);
        ASSERT_EQ(blocks.size(), size_t(width / 4) * size_t(height / 4) * (c.dxt5 ? 16 : 8));

        const Bytes squished = squishDecode(blocks, width, height, c.dxt5);
        const Image pillow = pillowPixels(writeDds(blocks, width, height, c.dxt5));
        EXPECT_EQ(pillow.width, width);
        EXPECT_EQ(pillow.bgra, squished);
        // The landed decoders round the interpolated colours and alphas to
        // nearest where both outside decoders truncate: within 1.
        Bytes ours(cropped.size());
        if (c.dxt5)
            decodeDxt5Image(blocks.data(), ours.data(), width, height);
        else
            decodeDxt1Image(blocks.data(), ours.data(), width, height);
        int32_t worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(int32_t(ours[i]) - int32_t(squished[i])));
        EXPECT_LE(worst, 1);
        Bytes reference = cropped;
        if (!c.dxt5)
            for (size_t i = 3; i < reference.size(); i += 4)
                reference[i] = 255;
        const double quality = psnr(squished, reference, c.dxt5);
        EXPECT_GT(quality, c.floorDb);
        std::printf("%s %s: %.2f dB\n", c.file, c.dxt5 ? "DXT5" : "DXT1", quality);
    }
}

} // namespace
} // namespace render
