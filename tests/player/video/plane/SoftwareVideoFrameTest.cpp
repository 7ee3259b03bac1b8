// Frames of the software video plane: conversion with the plane's matrix,
// banded over workers, direct row writes, the border mark and resizing.
#include "base/SpinLock.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "player/video/plane/SoftwareVideoPlane.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace coreplayer {
namespace {

// The planes come from a seeded generator, so the same size and seed give the same picture on each
// run. Chroma rows round up and chroma columns round down: 46 x 157 gives planes of 23 x 79. The
// pointers in data lead into the vectors, so the object has to stay alive while data is in use,
// and a copied RandomYuv would still point at the first one's bytes.
struct RandomYuv {
    RandomYuv(int32_t width, int32_t height, uint32_t seed)
        : y(size_t(width) * height), u(size_t(width / 2) * ((height + 1) / 2)), v(u.size())
    {
        std::mt19937 rng(seed);
        for (auto* plane : { &y, &u, &v })
            for (uint8_t& b : *plane)
                b = uint8_t(rng());
        data.planes[0] = y.data();
        data.planes[1] = u.data();
        data.planes[2] = v.data();
        data.strides[0] = width;
        data.strides[1] = data.strides[2] = width / 2;
    }
    // Declared in this order because the constructor sizes v from u.size(), which needs u to be
    // built first.
    std::vector<uint8_t> y, u, v;
    YuvFrameData data;
};

// Copies row by row because rowBytes() may be larger than the visible width. The result is packed,
// so the pixel at (x, row) is out[row * width + x].
std::vector<uint32_t> pixels(const SoftwareVideoFrame& frame)
{
    std::vector<uint32_t> out(size_t(frame.width()) * frame.height());
    render::SBitmapCore* b = frame.bitmap();
    for (int32_t row = 0; row < frame.height(); ++row)
        memcpy(&out[size_t(row) * frame.width()], b->getBits() + int64_t(row) * b->rowBytes(), size_t(frame.width()) * 4);
    return out;
}

TEST(SoftwareVideoFrame, BandsOverOneToFifteenWorkersGiveTheSamePixels)
{
    SoftwareVideoPlane plane;
    plane.setColour(1.8556f, false);
    // 157 is prime, so no worker count from 2 to 15 can cut the rows into equal bands. The odd
    // height also leaves the last luma row without a partner for its chroma row.
    RandomYuv source(46, 157, 3);
    SoftwareVideoFrame* frame = plane.createFrame(0, 46, 157);
    frame->setSource(source.data);
    ASSERT_TRUE(frame->convertRows(0, 157, nullptr));
    EXPECT_EQ(frame->bandWorkers(), 0);
    std::vector<uint32_t> single = pixels(*frame);

    base::SpinLock lock;
    // Keeps a reference to the lock's scope in order: the lock is declared first and so outlives
    // both managers built on it.
    platform::BackgroundThreadManager manager(lock, 16);
    for (int32_t workers = 1; workers <= 15; ++workers) {
        SCOPED_TRACE(workers);
        // Cleared before each pass, otherwise a band that nobody converted would still hold the
        // right pixels from the pass before.
        memset(frame->bitmap()->getBits(), 0, size_t(frame->bitmap()->rowBytes()) * 157);
        frame->setSource(source.data);
        ASSERT_TRUE(frame->convertRows(0, 157, &manager, workers));
        EXPECT_EQ(frame->bandWorkers(), workers) << "each worker took a band";
        EXPECT_EQ(pixels(*frame), single);
    }

    // Deterministic runs switch the workers off: the calling thread converts every band.
    platform::BackgroundThreadManager off(lock, 16, true);
    memset(frame->bitmap()->getBits(), 0, size_t(frame->bitmap()->rowBytes()) * 157);
    frame->setSource(source.data);
    // 157 rows are enough for banding, so the zero workers counted here come from the manager's
    // third argument and not from the row limit.
    ASSERT_TRUE(frame->convertRows(0, 157, &off));
    EXPECT_EQ(frame->bandWorkers(), 0);
    EXPECT_EQ(pixels(*frame), single);
    // Below 64 rows the calling thread converts alone, workers or not.
    frame->setSource(source.data);
    ASSERT_TRUE(frame->convertRows(0, 63, &manager));
    EXPECT_EQ(frame->bandWorkers(), 0);

    // Rows from the middle: the bands start at the first row asked for.
    memset(frame->bitmap()->getBits(), 0, size_t(frame->bitmap()->rowBytes()) * 157);
    frame->setSource(source.data);
    // The second argument is a count, not an end row: 40 and 100 convert rows 40 to 139. Rows 39
    // and 140 below are therefore the nearest ones that must stay zero.
    ASSERT_TRUE(frame->convertRows(40, 100, &manager, 7));
    std::vector<uint32_t> part = pixels(*frame);
    for (int32_t row : { 0, 39, 140, 156 })
        EXPECT_EQ(part[size_t(row) * 46], 0u) << row;
    for (int32_t row : { 40, 90, 139 })
        EXPECT_EQ(part[size_t(row) * 46 + 5], single[size_t(row) * 46 + 5]) << row;
}

TEST(SoftwareVideoFrame, ConversionFollowsThePlanesMatrixAndNeedsPendingData)
{
    SoftwareVideoPlane plane;
    RandomYuv source(8, 4, 9);
    SoftwareVideoFrame* frame = plane.createFrame(2, 8, 4);
    EXPECT_FALSE(frame->convertRows(0, 4, nullptr)) << "no data yet";
    frame->setSource(source.data);

    // The second argument is the opposite of the converter's fullRange(): false here reads back as
    // true, and true further down as false.
    plane.setColour(1.826f, false);
    ASSERT_TRUE(frame->convertRows(0, 100, nullptr)) << "rows past the height are clamped";
    EXPECT_EQ(frame->converter()->kind(), render::YuvMatrixKind::Smpte240M);
    EXPECT_TRUE(frame->converter()->fullRange());
    std::vector<uint32_t> smpte = pixels(*frame);

    // No new source is set. The same data converts again with the new colour, so the matrix is
    // picked when rows are converted and not when the data is handed in.
    plane.setColour(1.772f, true);
    ASSERT_TRUE(frame->convertRows(0, 4, nullptr));
    EXPECT_EQ(frame->converter()->kind(), render::YuvMatrixKind::Bt601);
    EXPECT_FALSE(frame->converter()->fullRange());
    EXPECT_NE(pixels(*frame), smpte);

    int32_t stride = 0;
    // SRECT lists xmin, xmax, ymin, ymax. Locking for direct writes ends the claim of the earlier
    // YUV data, so the next convertRows returns false.
    ASSERT_NE(frame->lockForWriting(render::SRECT { 0, 8, 0, 4 }, stride), nullptr);
    EXPECT_FALSE(frame->convertRows(0, 4, nullptr)) << "written pixels are not converted over";
}

TEST(SoftwareVideoFrame, DirectWritesCopiesAndTheBorderMark)
{
    SoftwareVideoPlane plane;
    SoftwareVideoFrame* frame = plane.createFrame(0, 12, 6);
    int32_t stride = 0;
    uint8_t* at = frame->lockForWriting(render::SRECT { 3, 12, 2, 6 }, stride);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(stride, 48);
    // The pointer leads to the rectangle's top-left pixel: 2 rows of 48 bytes plus 3 pixels of 4
    // bytes is 108 bytes in.
    EXPECT_EQ(at - frame->bitmap()->getBits(), 2 * 48 + 3 * 4);

    // 216 bytes fit in a uint8_t without wrapping, so no two source bytes are equal and a
    // misplaced one shows.
    std::vector<uint8_t> rgb(12 * 6 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i);
    frame->copyRows(rgb.data(), 36, true);
    std::vector<uint32_t> px = pixels(*frame);
    // Pixel 13 is row 1, column 1, whose source starts at byte 36 + 3 = 39. The bytes lie blue,
    // green, red, and the missing alpha becomes 0xFF, which gives 0xFF292827.
    EXPECT_EQ(px[13], 0xFF000000u | uint32_t(rgb[41]) << 16 | uint32_t(rgb[40]) << 8 | rgb[39]);

    std::vector<uint32_t> words(12 * 6, 0x11223344u);
    frame->copyRows(reinterpret_cast<const uint8_t*>(words.data()), 48, false);
    EXPECT_EQ(pixels(*frame), words);

    // A format other than 0 makes the reset by markBorder(true) visible below.
    frame->setFormat(7);
    frame->markBorder(false);
    EXPECT_EQ(pixels(*frame), words);
    frame->markBorder(true);
    EXPECT_TRUE(frame->borderMarked());
    EXPECT_EQ(frame->format(), 0);
    px = pixels(*frame);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            // Two 4 x 4 blocks, with column 5 between them left alone, so 32 of the 72 pixels
            // change.
            bool marked = y >= 1 && y <= 4 && ((x >= 1 && x <= 4) || (x >= 6 && x <= 9));
            EXPECT_EQ(px[size_t(y) * 12 + x], marked ? SoftwareVideoFrame::kBorderMark : 0x11223344u) << x << "," << y;
        }
}

TEST(SoftwareVideoFrame, ResizingToNothingFreesTheBitmap)
{
    SoftwareVideoPlane plane;
    SoftwareVideoFrame* frame = plane.createFrame(0, 16, 8);
    ASSERT_NE(frame->bitmap(), nullptr);
    frame->resize(0, 0);
    EXPECT_EQ(frame->bitmap(), nullptr);
    RandomYuv source(16, 8, 1);
    frame->setSource(source.data);
    // Pending data is not enough: without a bitmap there is nothing to convert into. The frame
    // itself survives and gets a bitmap again from the next resize.
    EXPECT_FALSE(frame->convertRows(0, 8, nullptr));
    frame->resize(20, 10);
    ASSERT_NE(frame->bitmap(), nullptr);
    EXPECT_EQ(frame->bitmap()->width(), 20);
    EXPECT_EQ(frame->bitmap()->height(), 10);
}

} // namespace
} // namespace coreplayer
