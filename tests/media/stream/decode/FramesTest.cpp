// Planar frames (plane layout, reuse, conversion), the colour matrix and
// the stream's frame allocator over in-memory surfaces.

#include "media/stream/decode/FrameOutput.h"
#include "media/stream/decode/MediaFormat.h"
#include "media/stream/decode/PlanarVideoFrame.h"
#include "media/stream/decode/StreamFrameAllocator.h"
#include "media/video/codecs/DecoderHead.h"
#include "media/video/codecs/yuv/YuvColourMatrix.h"
#include "tests/media/stream/decode/MemorySurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace media::stream {
namespace {

using test::MemoryBitmap;
using test::MemorySurfaceFactory;

// A codec picture over owned planes: luma value 10 + row, chroma 100 + row, alpha 200.
struct Picture {
    // Strides run 8 bytes past the width, so code that mixes up stride and width reads the wrong
    // row. Chroma rows round up: a height of 5 gives 3. The sizes of v and a are read from u and
    // y, which works because members are built in declaration order.
    Picture(int32_t w, int32_t h, bool alpha)
        : y(size_t(w + 8) * size_t(h))
        , u(size_t(w / 2 + 8) * size_t((h + 1) / 2))
        , v(u.size())
        , a(alpha ? y.size() : 0)
    {
        head.width = w;
        head.height = h;
        head.yStride = w + 8;
        head.uvStride = w / 2 + 8;
        head.alphaStride = alpha ? w + 8 : 0;
        for (int32_t r = 0; r < h; ++r)
            for (int32_t x = 0; x < head.yStride; ++x)
                y[size_t(r * head.yStride + x)] = uint8_t(10 + r);
        for (int32_t r = 0; r < (h + 1) / 2; ++r)
            for (int32_t x = 0; x < head.uvStride; ++x)
                u[size_t(r * head.uvStride + x)] = v[size_t(r * head.uvStride + x)] = uint8_t(100 + r);
        std::fill(a.begin(), a.end(), uint8_t(200));
        pointers[0] = y.data();
        pointers[1] = u.data();
        pointers[2] = v.data();
        pointers[3] = alpha ? a.data() : nullptr;
        head.planes = pointers;
    }
    // The pointers array aims into these vectors and head.planes refers to that array, so a copied
    // Picture would still refer to the source's storage. Keep each one in place while a frame
    // references its planes.
    std::vector<uint8_t> y, u, v, a;
    uint8_t* pointers[4] = {};
    video::VideoDecoderHead head;
};

TEST(PlanarVideoFrame, PlanesLieInOneAlignedBufferWithChromaOfHalfTheRowsRoundedUp)
{
    PlanarVideoFrame frame;
    // Strides here are 24 for luma and alpha and 16 for chroma, so plane 1 starts 5 * 24 = 120
    // bytes in and planes 2 and 3 follow at steps of 3 * 16 = 48.
    const Picture picture(16, 5, true);
    ASSERT_TRUE(frame.copyPlanes(picture.head, 0, 0));
    EXPECT_EQ(frame.height(), 5);
    EXPECT_EQ(frame.planeSet(), 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(frame.plane(0)) % 4, 0u);
    EXPECT_EQ(frame.plane(1) - frame.plane(0), 5 * picture.head.yStride);
    EXPECT_EQ(frame.plane(2) - frame.plane(1), 3 * picture.head.uvStride);   // 3 chroma rows
    EXPECT_EQ(frame.plane(3) - frame.plane(2), 3 * picture.head.uvStride);
    EXPECT_EQ(frame.plane(2)[2 * picture.head.uvStride], 102);   // the third chroma row came over
    EXPECT_EQ(frame.plane(0)[4 * picture.head.yStride], 14);
    EXPECT_EQ(frame.plane(3)[0], 200);

    // The same strides and height keep the buffer; another height does not.
    const uint8_t* buffer = frame.ownedBuffer();
    Picture again(16, 5, true);
    // One changed luma byte, 77 where the fill wrote 10, shows that the kept buffer is written
    // again rather than the copy being skipped.
    again.y[0] = 77;
    ASSERT_TRUE(frame.copyPlanes(again.head, 0, 0));
    EXPECT_EQ(frame.ownedBuffer(), buffer);
    EXPECT_EQ(frame.plane(0)[0], 77);
    // Without alpha the plane set goes from 2 to 1. Row 8 exists only in the taller picture and
    // holds 10 + 8 = 18.
    const Picture taller(16, 9, false);
    ASSERT_TRUE(frame.copyPlanes(taller.head, 0, 0));
    EXPECT_EQ(frame.planeSet(), 1);
    EXPECT_EQ(frame.plane(0)[8 * taller.head.yStride], 18);

    // Referenced planes are the picture's own.
    frame.referencePlanes(picture.head, 0, 0);
    EXPECT_FALSE(frame.ownsBuffer());
    EXPECT_EQ(frame.plane(0), picture.head.planes[0]);
    EXPECT_EQ(frame.planeSet(), 2);
    frame.acquirePlanes();
    EXPECT_EQ(frame.useCount(), 1);

    // A size the heap cannot give leaves the frame empty.
    PlanarVideoFrame huge;
    // Borrowing planes first gives the failed allocation something to clear; on a new frame a
    // plane set of 0 afterwards would prove nothing.
    huge.referencePlanes(picture.head, 16, 0x10000);
    EXPECT_FALSE(huge.allocatePlanes(0x10000, 0x8000, 0, 4));
    EXPECT_EQ(huge.planeSet(), 0);
    EXPECT_FALSE(huge.allocatePlanes(0, 0, 0, 1));   // a request of 0 bytes
}

TEST(PlanarVideoFrame, ConversionIsDroppedOnlyWhenTypeOrRangeChange)
{
    PlanarVideoFrame frame;
    frame.setConversion(0, 0);
    ASSERT_NE(frame.converter(), nullptr);
    frame.setConversion(-1, 0);   // -1 counts as 0
    EXPECT_TRUE(frame.hasConverter());
    frame.setConversion(1, 0);
    EXPECT_FALSE(frame.hasConverter());
    EXPECT_EQ(frame.colorType(), 1);
    // Called only so that a converter exists again. The type change has just dropped the last one,
    // and without this call the final check would pass whatever the range change did.
    frame.converter();
    frame.setConversion(1, 1);
    EXPECT_FALSE(frame.hasConverter());
}

// Each row of three holds a luma weight and then the two chroma weights, which is why indices 0, 3
// and 6 are 1 at full range. The rows run blue, green, red: m[1] is 2 - 2 * 0.0722 = 1.8556 and
// m[8] is 2 - 2 * 0.2126 = 1.5748.
TEST(ColorMatrix, RangeScalesWeightsAndPrimaries)
{
    float m[9];
    media::video::yuvMatrix(1, true, m);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[3], 1.0f);
    EXPECT_EQ(m[6], 1.0f);
    EXPECT_FLOAT_EQ(m[1], float(2 - 2 * 0.0722));
    EXPECT_FLOAT_EQ(m[8], float(2 - 2 * 0.2126));
    media::video::yuvMatrix(0, false, m);
    // Limited range stretches luma by 255 / 219 = 1.16438 and chroma by 255 / 224 = 1.13839. The
    // red weight m[8] thus becomes 1.13839 * 1.402, about 1.596, and green's m[4] about -0.392.
    EXPECT_FLOAT_EQ(m[0], 1.1643835f);
    EXPECT_FLOAT_EQ(m[8], float(1.1383928571428572 * (2 - 2 * 0.299)));
    EXPECT_FLOAT_EQ(m[4], float(-0.114 * (1.1383928571428572 * (2 - 2 * 0.114)) / (1 - 0.299 - 0.114)));

    // BT.709's primaries then the display matrix are nearly the identity:
    // the full matrix stays the plain one within the tables' rounding.
    float full[9], plain[9];
    media::video::displayColourMatrix(1, true, full);
    media::video::yuvMatrix(1, true, plain);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(full[i], plain[i], 2e-3) << i;
    // BT.601's primaries are not sRGB's: the product moves the matrix.
    media::video::displayColourMatrix(0, true, full);
    media::video::yuvMatrix(0, true, plain);
    // The differences are summed as absolute values so that shifts of opposite sign cannot cancel
    // out.
    double moved = 0;
    for (int i = 0; i < 9; ++i)
        moved += std::fabs(full[i] - plain[i]);
    EXPECT_GT(moved, 0.05);
    // A type without primaries takes the display matrix alone.
    media::video::displayColourMatrix(7, true, full);
    media::video::yuvMatrix(7, true, plain);
    // The expected value is the dot product of the plain matrix's first row with three display
    // matrix factors, so a swapped multiplication order would show up here.
    EXPECT_NEAR(full[0], plain[0] * 3.2405f + plain[1] * -0.9683f + plain[2] * 0.0556f, 1e-5);
}

TEST(StreamFrameAllocator, APlanarFrameGivenBackIsHandedOutAgain)
{
    // Locals are destroyed in reverse order, so the allocator goes before the lock and the view it
    // was given. Keep this declaration order in the tests below too.
    std::recursive_mutex lock;
    MemorySurfaceFactory view;
    StreamFrameAllocator allocator(lock, nullptr, &view, false);
    PlanarVideoFrame* first = allocator.createPlanarFrame(16, 16, 3);
    DecodedFrame frame;
    frame.planar = first;
    allocator.releaseFrame(&frame);
    EXPECT_FALSE(frame.hasContent());
    EXPECT_EQ(allocator.pooledFrames(), 1u);
    EXPECT_EQ(allocator.createPlanarFrame(16, 16, 3), first);
    // The pool's single frame was handed out just above, so this request finds the pool empty and
    // must yield a different object.
    PlanarVideoFrame* second = allocator.createPlanarFrame(16, 16, 3);
    EXPECT_NE(second, first);
    allocator.recyclePlanarFrame(first);
    allocator.recyclePlanarFrame(second);
    allocator.reset();   // the pool's frames are deleted (leak-checked runs see it)
    EXPECT_EQ(allocator.pooledFrames(), 0u);
}

TEST(StreamFrameAllocator, BitmapsAskTheViewAsTheContextKindAndFlagsSay)
{
    struct Case {
        int32_t kind;
        uint32_t flags;
        bool refuse;
        int requests;
        bool made;
    };
    const Case cases[] = {
        { 2, 0, false, 1, true },        // the context's surface
        { 0, 0, false, 1, true },        // another kind: the view once
        { 0, 0x1000, false, 0, false },  // another kind with 0x1000: null, the view not asked
        { 2, 0x1000, true, 1, false },   // a refusal with 0x1000: no second try
        { 2, 0, true, 2, false },        // a refusal: asked once more
    };
    // The lock, view and allocator are made anew for each case, so request counts start from zero
    // and used() reflects this case's one call alone.
    for (const Case& c : cases) {
        std::recursive_mutex lock;
        MemorySurfaceFactory view;
        view.kind = c.kind;
        view.refuseBitmaps = c.refuse;
        StreamFrameAllocator allocator(lock, nullptr, &view, false);
        FrameBitmap* bitmap = allocator.createBitmap(8, 4, 1, c.flags);
        EXPECT_EQ(view.bitmapRequests, c.requests) << c.kind << " " << c.flags;
        EXPECT_EQ(bitmap != nullptr, c.made) << c.kind << " " << c.flags;
        EXPECT_EQ(allocator.used(), c.made);
        DecodedFrame frame;
        frame.bitmap = bitmap;
        // Refused cases pass a frame whose bitmap is null, so releaseFrame has to accept that. In
        // the others the live count returning to 0 shows that the bitmap went back.
        allocator.releaseFrame(&frame);
        EXPECT_EQ(view.liveBitmaps, 0);
    }
}

TEST(StreamFrameAllocator, RenderTargetsAndSurfacesFollowTheHardwareChoice)
{
    std::recursive_mutex lock;
    MemorySurfaceFactory view;
    view.kind = 2;
    {
        // The software allocator lives in its own scope and is gone before the hardware one starts
        // on the same view. It passes surface format 3 through unchanged, while the hardware one
        // below asks for 7 instead.
        StreamFrameAllocator software(lock, nullptr, &view, false);
        EXPECT_EQ(software.getRenderTarget(32, 16), nullptr);
        FrameBitmap* surface = software.createSurface(3);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(view.surfaceFormats, (std::vector<int32_t> { 3 }));
        surface->release();
        // checkFormat answers by output kind and hardware choice: for format 7 the video kind
        // gives 1 in software and 2 in hardware, and kind 2 gives 0 in software.
        EXPECT_EQ(software.checkFormat(7, kOutputKindVideo), 1);
        EXPECT_EQ(software.checkFormat(7, 2), 0);
    }
    view.surfaceFormats.clear();
    StreamFrameAllocator hardware(lock, nullptr, &view, true);
    VideoRenderTarget* target = hardware.getRenderTarget(32, 16);
    ASSERT_EQ(target, &view.target);
    EXPECT_EQ(view.target.width, 32);
    EXPECT_EQ(view.target.height, 16);
    FrameBitmap* surface = hardware.createSurface(3);
    EXPECT_EQ(view.surfaceFormats, (std::vector<int32_t> { 7 }));
    surface->release();
    view.contextSurfacesLost = true;
    EXPECT_EQ(hardware.createSurface(3), nullptr);   // lost surfaces are released, never handed out
    EXPECT_EQ(view.liveBitmaps, 0);
    EXPECT_EQ(hardware.checkFormat(7, kOutputKindVideo), 2);

    // A frame filled through the target uploads the planes into it.
    Picture picture(16, 6, false);
    DecodedFrame frame;
    // The target route leaves frame.planar null. One begin and one end show a single paired
    // upload, 6 rows match the picture's height, and the first luma byte is row 0's value of 10.
    EXPECT_TRUE(fillFrame(frame, picture.head, hardware, 0, 0, true));
    EXPECT_EQ(frame.renderTarget, &view.target);
    EXPECT_EQ(frame.planar, nullptr);
    EXPECT_EQ(view.target.begins, 1);
    EXPECT_EQ(view.target.ends, 1);
    EXPECT_EQ(view.target.uploadedRows, 6);
    EXPECT_EQ(view.target.firstLuma, 10);
    hardware.releaseFrame(&frame);
    EXPECT_EQ(view.target.freed, (std::vector<VideoRenderTarget*> { &view.target }));
    // releaseFrame has handed the target back to the view by now; after the reset the view has
    // counted one drop and one release, and the allocator no longer reports itself as used.
    hardware.reset();
    EXPECT_EQ(view.target.drops, 1);
    EXPECT_EQ(view.target.releases, 1);
    EXPECT_FALSE(hardware.used());

    // Without a target the planes go into a pooled planar frame, copied.
    StreamFrameAllocator software(lock, nullptr, &view, false);
    DecodedFrame planar;
    // The colour type is set on the decoded frame before filling, because fillFrame carries it
    // over to the planar frame's conversion, as checked below.
    planar.colorType = 1;
    EXPECT_TRUE(fillFrame(planar, picture.head, software, 0, 0, true));
    ASSERT_NE(planar.planar, nullptr);
    // A differing plane address shows that the picture's memory is not borrowed, and row 5, at
    // byte 5 * 24 = 120, still reads 10 + 5 = 15.
    EXPECT_NE(planar.planar->plane(0), picture.head.planes[0]);
    EXPECT_EQ(planar.planar->colorType(), 1);
    EXPECT_EQ(planar.planar->plane(0)[5 * picture.head.yStride], 15);
    software.releaseFrame(&planar);
    EXPECT_EQ(software.pooledFrames(), 1u);
}

}
}
