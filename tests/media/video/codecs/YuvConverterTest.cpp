// The YUV to RGB conversion: the packed evaluation against the formulas it
// stands for, the edge cases of the tables, whole pictures (fields, bottom-up
// targets, interleaved chroma, alpha), the accessors and the 16-bit forms;
// and whole pictures in every matrix against numpy's evaluation of the same
// formulas.

#include "media/video/codecs/DecoderHead.h"
#include "media/video/codecs/PixelImage.h"
#include "media/video/codecs/yuv/YuvConversion.h"
#include "media/video/codecs/yuv/YuvToRgbConverter.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace media::video {
namespace {

// Checks the conversion from single pixels up to whole pictures. convertOne takes the library's
// packed path while direct unpacks the same table entries lane by lane, so their agreement proves
// the packing but not the tables' contents; fixed colours and the numpy run cover those.
// convertOne then supplies the expected values in the picture tests. Picture owns the planes and
// the converter and lends raw pointers to its head, and convertAll runs that head into a buffer
// prefilled with a marker, so pixels the conversion skipped stay recognisable. The converter is
// owned by a unique_ptr whose deleter gives it back to yuvConverterDestroy.
struct ConverterDeleter {
    void operator()(YuvToRgbConverter* c) const { yuvConverterDestroy(c); }
};
using Converter = std::unique_ptr<YuvToRgbConverter, ConverterDeleter>;

// The chroma term depends on u and v alone; luma is added in the second step.
uint32_t convertOne(const YuvToRgbConverter& c, uint8_t y, uint8_t u, uint8_t v) { return yuvPixel(c, yuvChromaTerm(c, u, v), y); }

// The per-pixel result the packed lanes stand for.
uint32_t direct(const YuvToRgbConverter& c, uint8_t y, uint8_t u, uint8_t v)
{
    // An entry holds three 10-bit lanes: red from bit 22, green from bit 12 and blue from bit 2.
    auto lane = [](uint32_t entry, int low) { return int32_t((entry >> low) & 0x3FF); };
    const int32_t luma = lane(c.lumaTable[y], 22);
    // Chroma contributions are stored with 256 added so that negative ones fit an unsigned lane: a
    // stored 200 means -56. Luma carries no such bias.
    const int32_t r = lane(c.vTable[v], 22) - 256, gV = lane(c.vTable[v], 12) - 256;
    const int32_t b = lane(c.uTable[u], 2) - 256, gU = lane(c.uTable[u], 12) - 256;
    // Green takes a share from both chroma tables, red from V alone and blue from U alone.
    // Clamping comes after the whole sum, since a partial sum may leave 0 to 255 and return.
    const uint32_t R = uint32_t(std::clamp(luma + r, 0, 255)), G = uint32_t(std::clamp(luma + gU + gV, 0, 255)), B = uint32_t(std::clamp(luma + b, 0, 255));
    return 0xFF000000u | R << 16 | G << 8 | B;
}

TEST(YuvConverter, ThePackedLanesGiveTheFormulasForEveryTriple)
{
    for (int matrix = 0; matrix <= 3; ++matrix) {
        for (int range = 0; range <= 1; ++range) {
            // Each of the eight configurations runs through all 256 * 256 * 256 triples, about
            // 16.8 million, and the test ends at the first mismatch.
            Converter c(yuvConverterCreate(matrix, range));
            for (int y = 0; y < 256; ++y)
                for (int u = 0; u < 256; ++u)
                    for (int v = 0; v < 256; ++v)
                        if (convertOne(*c, uint8_t(y), uint8_t(u), uint8_t(v)) != direct(*c, uint8_t(y), uint8_t(u), uint8_t(v)))
                            FAIL() << "matrix " << matrix << " range " << range << " at " << y << "," << u << "," << v;
        }
    }
}

TEST(YuvConverter, TableEdgeCases)
{
    Converter video(yuvConverterCreate(0, 0));
    EXPECT_EQ(convertOne(*video, 16, 128, 128), 0xFF000000u);
    EXPECT_EQ(convertOne(*video, 235, 128, 128), 0xFFFFFFFFu);
    // Luma below the video range's black level of 16 gives the same black as 16.
    EXPECT_EQ(convertOne(*video, 0, 128, 128), convertOne(*video, 16, 128, 128));
    // The strongest V overflows red, which must saturate at 255 without a carry into another lane,
    // while the same V pulls green below 255.
    const uint32_t redHeavy = convertOne(*video, 235, 128, 240);
    EXPECT_EQ(redHeavy >> 16 & 0xFF, 255u);
    EXPECT_EQ(redHeavy, direct(*video, 235, 128, 240));
    EXPECT_LT(redHeavy >> 8 & 0xFF, 255u);
    // Low U and V drive red and blue below zero, which must clamp to 0 and not borrow from green,
    // which they raise.
    const uint32_t dark = convertOne(*video, 16, 16, 16);
    EXPECT_EQ(dark >> 16 & 0xFF, 0u);
    EXPECT_EQ(dark & 0xFF, 0u);
    EXPECT_GT(dark >> 8 & 0xFF, 0u);

    Converter full(yuvConverterCreate(0, 1));
    // With range 1, matrix 0 turns luma 255 into 0xEB, or 235, in all three channels.
    EXPECT_EQ(convertOne(*full, 255, 128, 128), 0xFFEBEBEBu);

    // A byte copy of the whole converter, so that configuring it again with the same codes can be
    // shown to change nothing, while a new matrix must rewrite the V table.
    YuvToRgbConverter before = *video;
    yuvConverterConfigure(video.get(), 0, 0);
    EXPECT_EQ(std::memcmp(&before, video.get(), sizeof before), 0);
    yuvConverterConfigure(video.get(), 1, 0);
    EXPECT_NE(std::memcmp(before.vTable, video->vTable, sizeof before.vTable), 0);
    EXPECT_EQ(video->matrixCode, 1);
}

// A small decoded picture the tests fill: planes with the decoders' layout.
struct Picture {
    int32_t width, height;
    std::vector<uint8_t> y, u, v, a;
    uint8_t* planes[4] {};
    Converter converter { yuvConverterCreate(0, 0) };
    // The head points at this object's own planes array and converter, so a Picture has to stay
    // where it was constructed.
    VideoDecoderHead head;

    Picture(int32_t w, int32_t h, bool alpha = false) : width(w), height(h)
    {
        y.assign(size_t(w * h), 0);
        // Chroma dimensions round up, so a 3x3 picture has 2x2 samples. 128 is neutral: until a
        // test changes it, the picture is grey.
        u.assign(size_t(((w + 1) / 2) * ((h + 1) / 2)), 128);
        v = u;
        if (alpha)
            a.assign(size_t(w * h), 255);
        // Tests may refill a plane or assign the same number of samples, but growing a vector
        // would move its storage and leave these pointers dangling.
        planes[0] = y.data();
        planes[1] = u.data();
        planes[2] = v.data();
        planes[3] = alpha ? a.data() : nullptr;
        head.colorConverter = converter.get();
        head.width = w;
        head.height = h;
        head.planes = planes;
        head.yStride = w;
        head.uvStride = (w + 1) / 2;
        head.alphaStride = alpha ? w : 0;
    }
};

std::vector<uint32_t> convertAll(Picture& p, bool bottomUp = false, int field = 0)
{
    std::vector<uint32_t> out(size_t(p.width * p.height), 0x12345678u);
    // The image describes out's memory with 4 bytes per pixel. It is local because converting a
    // single field changes its height and stride.
    PixelImage target { kPixelFormat32, p.width, p.height, bottomUp ? 1 : 0, p.width * 4, reinterpret_cast<uint8_t*>(out.data()) };
    EXPECT_EQ(yuvConvertField(p.head, target, field), 0);
    return out;
}

TEST(YuvPictures, OddEdgesUseTheirOwnChromaSamples)
{
    Picture p(3, 3);
    std::fill(p.y.begin(), p.y.end(), 120);
    // Index 1 of the 2x2 samples covers column 2 in rows 0 and 1; index 2 below covers row 2 in
    // columns 0 and 1.
    p.v = { 128, 200, 128, 128 };   // the third column's sample in row pair 0
    p.u = { 128, 128, 60, 128 };    // the third row's first sample
    const std::vector<uint32_t> out = convertAll(p);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(out[2], convertOne(*p.converter, 120, 128, 200));
    EXPECT_EQ(out[5], out[2]);
    EXPECT_EQ(out[6], convertOne(*p.converter, 120, 60, 128));
    EXPECT_EQ(out[8], convertOne(*p.converter, 120, 128, 128));
}

TEST(YuvPictures, BottomUpTargetsFieldsAndInterleavedChroma)
{
    Picture p(4, 4);
    // Rows get luma 40, 90, 140 and 190, so a row written to the wrong place shows.
    for (int row = 0; row < 4; ++row)
        std::fill(p.y.begin() + row * 4, p.y.begin() + row * 4 + 4, uint8_t(40 + 50 * row));
    const std::vector<uint32_t> down = convertAll(p);
    const std::vector<uint32_t> up = convertAll(p, true);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(up[size_t((3 - row) * 4)], down[size_t(row * 4)]);

    // Field 2: rows 1 and 3 into the target's rows 1 and 3; rows 0 and 2 untouched.
    const std::vector<uint32_t> field = convertAll(p, false, 2);
    EXPECT_EQ(field[4], down[4]);
    EXPECT_EQ(field[12], down[12]);
    EXPECT_EQ(field[0], 0x12345678u);
    EXPECT_EQ(field[8], 0x12345678u);
    std::vector<uint32_t> upField(16, 0x12345678u);
    PixelImage target { kPixelFormat32, 4, 4, 1, 16, reinterpret_cast<uint8_t*>(upField.data()) };
    // Field 1 takes picture rows 0 and 2. Bottom-up, these land in buffer rows 3 and 1, that is at
    // indices 12 and 4.
    ASSERT_EQ(yuvConvertField(p.head, target, 1), 0);
    // The caller's image has been turned into a view of one field: half the rows at twice the
    // stride. It cannot be reused for the other field as it stands.
    EXPECT_EQ(target.height, 2);
    EXPECT_EQ(target.stride, 32);
    EXPECT_EQ(upField[12], down[0]) << "bottom-up: picture row 0 in the last row";
    EXPECT_EQ(upField[4], down[8]);
    EXPECT_EQ(upField[8], 0x12345678u);

    // Interleaved chroma: V, U pairs in one row, U at V + 1.
    Picture q(4, 2);
    std::fill(q.y.begin(), q.y.end(), 100);
    std::vector<uint8_t> pairs = { 200, 60, 90, 170 };   // V0 U0 V1 U1
    q.planes[2] = pairs.data();
    q.planes[1] = pairs.data() + 1;
    // One chroma row is now two pairs, so the stride is 4 bytes instead of 2. The head sees the
    // new plane pointers because it refers to the planes array itself.
    q.head.uvStride = 4;
    const std::vector<uint32_t> out = convertAll(q);
    EXPECT_EQ(out[0], convertOne(*q.converter, 100, 60, 200));
    EXPECT_EQ(out[3], convertOne(*q.converter, 100, 170, 90));
    EXPECT_EQ(out[7], out[3]);

    // The buffer has 4 bytes where this image would need 24, so the format must be refused before
    // anything is written.
    PixelImage wrong { kPixelFormat24, 4, 2, 0, 12, reinterpret_cast<uint8_t*>(pairs.data()) };
    EXPECT_EQ(yuvConvertPicture(q.head, wrong), kYuvResultBadFormat);
}

TEST(YuvPictures, AlphaPremultipliedColour)
{
    Picture p(2, 1, true);
    // Both pixels are white before alpha. Alpha 0 clears the whole word, and 128 scales 255 to
    // 128, giving 0x80 in every channel.
    p.y = { 235, 235 };
    p.a = { 0, 128 };
    const std::vector<uint32_t> out = convertAll(p);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 0x80808080u);
}

TEST(YuvAccessors, RowsPixelsAndSixteenBitForms)
{
    Picture p(6, 4);
    std::fill(p.y.begin(), p.y.end(), 235);
    // The single black pixel, at column 4 of row 1, shows whether an accessor is off by one.
    p.y[1 * 6 + 4] = 16;
    uint32_t row[3];
    // Row accessors take the start as 16.16 fixed point and then a pixel count: columns 3, 4 and 5
    // of row 1. The pixel accessors take whole numbers.
    yuvRowToRgb32(p.head, 3 << 16, 1 << 16, 3, row);
    EXPECT_EQ(row[0], 0xFFFFFFFFu);
    EXPECT_EQ(row[1], 0xFF000000u);
    uint32_t pixel = 0;
    yuvPixelToRgb32(p.head, 4, 1, &pixel);
    EXPECT_EQ(pixel, 0xFF000000u);
    yuvPixelToRgb32(p.head, 5, 3, &pixel);
    EXPECT_EQ(pixel, 0xFFFFFFFFu);
    // Past the picture: x = width or y = height is outside, not the next row.
    for (const auto& at : { std::pair { 6, 0 }, std::pair { 0, 4 }, std::pair { -1, 0 } }) {
        // Cleared first, so that opaque black has to be written by the call. The 16-bit value
        // starts at 1 for the same reason, as its black is 0.
        pixel = 0;
        yuvPixelToRgb32(p.head, at.first, at.second, &pixel);
        EXPECT_EQ(pixel, 0xFF000000u) << at.first << "," << at.second;
        uint16_t small = 1;
        yuvPixelToRgb16(p.head, at.first, at.second, &small, kPixelFormat16x565);
        EXPECT_EQ(small, 0) << at.first << "," << at.second;
    }
    uint32_t past[2] = { 1, 1 };
    // The span starts in the last column, 5, so its second pixel lies outside and must be black
    // instead of the start of row 1.
    yuvRowToRgb32(p.head, 5 << 16, 0, 2, past);
    EXPECT_EQ(past[1], 0xFF000000u);
    yuvRowToRgb32(p.head, 0, 4 << 16, 1, past);
    EXPECT_EQ(past[0], 0xFF000000u);

    uint16_t white = 0;
    yuvPixelToRgb16(p.head, 0, 0, &white, kPixelFormat16x565);
    // White in this form has 62 of 63 in the six-bit green field, so its lowest bit is clear; red
    // and blue are full at 31.
    EXPECT_EQ(white, 0xFFDF);
    yuvPixelToRgb16(p.head, 0, 0, &white, kPixelFormat16x555);
    EXPECT_EQ(white, 0x7FFF);
    uint16_t span[2];
    yuvRowToRgb16(p.head, 3 << 16, 1 << 16, 2, span, kPixelFormat16x555);
    EXPECT_EQ(span[0], 0x7FFF);
    EXPECT_EQ(span[1], 0);
}

// Whole pictures of every size class in the four matrices and both ranges
// against numpy's evaluation of the table formulas (yuv_reference.py).
TEST(YuvPictures, EqualNumpysEvaluationOfTheFormulas)
{
    const std::string folder = qx::test::temporaryPath("numpy");
    std::filesystem::create_directories(folder);
    std::mt19937 random(3);
    struct Size {
        int32_t w, h;
    };
    for (const Size size : { Size { 3, 3 }, Size { 16, 9 }, Size { 641, 479 } }) {
        for (int matrix = 0; matrix <= 3; ++matrix) {
            // Matrices 0 and 2 run with range 0, and 1 and 3 with range 1, so each matrix meets
            // one range here.
            const int range = matrix % 2;
            SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " matrix " + std::to_string(matrix));
            Picture p(size.w, size.h);
            // Configured in place, so the pointer in the head remains valid.
            yuvConverterConfigure(p.converter.get(), matrix, range);
            for (auto* plane : { &p.y, &p.u, &p.v })
                for (uint8_t& s : *plane)
                    s = uint8_t(random());
            const std::vector<uint32_t> ours = convertAll(p);
            const std::string in = folder + "/in.yuv", out = folder + "/out.rgb";
            {
                // The stream lives in its own block so that it is flushed and closed before the
                // script reads the file.
                std::ofstream file(in, std::ios::binary);
                for (auto* plane : { &p.y, &p.u, &p.v })
                    file.write(reinterpret_cast<const char*>(plane->data()), std::streamsize(plane->size()));
            }
            const qx::test::ToolRun run = qx::test::runShell("/usr/bin/python3 '" QX_YUV_REFERENCE "' " + std::to_string(size.w) + " " + std::to_string(size.h) + " " +
                                                             std::to_string(matrix) + " " + std::to_string(range) + " '" + in + "' '" + out + "'");
            ASSERT_EQ(run.exitCode(), 0) << run.output;
            std::ifstream result(out, std::ios::binary);
            std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(result)), std::istreambuf_iterator<char>());
            // Three bytes per pixel from the script against one word here. This must hold before
            // the loop below indexes rgb.
            ASSERT_EQ(rgb.size(), ours.size() * 3);
            for (size_t i = 0; i < ours.size(); ++i) {
                const uint32_t expected = 0xFF000000u | uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
                ASSERT_EQ(ours[i], expected) << "pixel " << i % size_t(size.w) << "," << i / size_t(size.w);
            }
        }
    }
}

}
}
