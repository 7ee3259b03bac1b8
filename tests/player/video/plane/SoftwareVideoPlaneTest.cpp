// The software plane's 24 frame slots, the frame it shows and the bitmap it
// keeps for the compositor until the next one is asked for.
#include "player/video/plane/SoftwareVideoPlane.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace coreplayer {
namespace {

TEST(SoftwareVideoPlane, SlotsHoldFramesAndReuseThemBySize)
{
    SoftwareVideoPlane plane;
    // Slots run from 0 to kFrameSlots - 1. An index just outside either end gives null.
    EXPECT_EQ(plane.createFrame(-1, 4, 4), nullptr);
    EXPECT_EQ(plane.createFrame(SoftwareVideoPlane::kFrameSlots, 4, 4), nullptr);
    SoftwareVideoFrame* last = plane.createFrame(23, 4, 4);
    ASSERT_NE(last, nullptr);
    // Counts up to the highest slot in use, not the frames that exist: one frame in slot 23 gives
    // 24. Once that one is deleted the frame in slot 0 makes it 1.
    EXPECT_EQ(plane.frameCount(), 24);

    SoftwareVideoFrame* first = plane.frame(0, 8, 6);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(plane.frame(0, 8, 6), first) << "same size: the same frame";
    // The slot's frame object stays the same across a size change, so a held frame pointer remains
    // good. Its bitmap does not: after a resize it has to be fetched again.
    EXPECT_EQ(plane.frame(0, 10, 6), first) << "a new size resizes the slot's frame";
    ASSERT_NE(first->bitmap(), nullptr);
    EXPECT_EQ(first->bitmap()->width(), 10);
    EXPECT_EQ(first->width(), 10);

    plane.deleteFrame(23);
    EXPECT_EQ(plane.frameAt(23), nullptr);
    EXPECT_EQ(plane.frameCount(), 1);
}

TEST(SoftwareVideoPlane, SelectingAFrameResizesThePlaneAndUpdatesItsGeometry)
{
    SoftwareVideoPlane plane;
    SoftwareVideoFrame* a = plane.createFrame(1, 32, 18);
    SoftwareVideoFrame* b = plane.createFrame(2, 32, 18);
    // Built on this plane but sitting in none of its slots, so selecting it is refused just as
    // null is.
    SoftwareVideoFrame stray(plane);
    EXPECT_FALSE(plane.selectFrame(&stray));
    EXPECT_FALSE(plane.selectFrame(nullptr));

    ASSERT_TRUE(plane.selectFrame(a));
    EXPECT_EQ(plane.currentIndex(), 1);
    EXPECT_TRUE(plane.dirty());
    EXPECT_EQ(plane.width(), 32);
    EXPECT_EQ(plane.height(), 18);
    EXPECT_EQ(plane.geometryUpdates(), 1);
    ASSERT_TRUE(plane.selectFrame(b));
    EXPECT_EQ(plane.geometryUpdates(), 1) << "same size: no geometry update";
    EXPECT_EQ(plane.currentBitmap(), b->bitmap());
    // Asking for the bitmap is what clears the dirty flag, so this check has to come after
    // currentBitmap().
    EXPECT_FALSE(plane.dirty());
}

TEST(SoftwareVideoPlane, AShownBitmapOutlivesItsFrameUntilTheNextRequest)
{
    SoftwareVideoPlane plane;
    SoftwareVideoFrame* frame = plane.createFrame(0, 16, 16);
    plane.selectFrame(frame);
    render::SBitmapCore* shown = plane.currentBitmap();
    ASSERT_NE(shown, nullptr);

    // The resize gives the frame a new bitmap while the plane holds on to the one it handed out.
    frame->resize(8, 8);
    EXPECT_NE(frame->bitmap(), shown);
    EXPECT_EQ(plane.shownBitmap(), shown);
    EXPECT_EQ(shown->width(), 16) << "still readable by the compositor";

    // This request ends the hold on the old bitmap, so shown must not be read from here on.
    render::SBitmapCore* next = plane.currentBitmap();
    EXPECT_EQ(next, frame->bitmap());
    plane.deleteFrame(0);
    EXPECT_EQ(plane.currentBitmap(), nullptr);
}

TEST(SoftwareVideoPlane, KeepsAtMostFourRegions)
{
    SoftwareVideoPlane plane;
    render::SRECT sources[5], destinations[5];
    for (int i = 0; i < 5; ++i) {
        sources[i] = { i, i + 10, 0, 10 };
        destinations[i] = { 0, 20, i, i + 20 };
    }
    // Five are passed and the fifth is dropped without an error. Index 3 is the last one kept,
    // with source { 3, 13, 0, 10 } and destination { 0, 20, 3, 23 }.
    plane.setRegions(sources, destinations, 5);
    SoftwareVideoPlane::Region got[SoftwareVideoPlane::kMaxRegions];
    ASSERT_EQ(plane.regions(got), 4);
    EXPECT_EQ(got[3].source, sources[3]);
    EXPECT_EQ(got[3].destination, destinations[3]);
    plane.clearRegions();
    EXPECT_EQ(plane.regions(got), 0);
}

// An 8 x 4 picture of one colour, planes of its own.
struct FlatPicture {
    // Luma is 8 x 4, which is 32 bytes. Chroma is halved both ways to 4 x 2, which is 8 bytes a
    // plane.
    uint8_t y[32], u[8], v[8];
    explicit FlatPicture(uint8_t luma, uint8_t cb = 90, uint8_t cr = 200)
    {
        std::fill(std::begin(y), std::end(y), luma);
        std::fill(std::begin(u), std::end(u), cb);
        std::fill(std::begin(v), std::end(v), cr);
    }
    // The returned struct points into this object. Calls such as FlatPicture(60).data() work as an
    // argument because the temporary lives until the call has returned. Stored in a variable, the
    // pointers would dangle.
    YuvFrameData data() const { return { { y, u, v, nullptr }, { 8, 4, 4, 0 }, false }; }
};

// One pixel is enough to tell pictures apart, since a FlatPicture has a single colour throughout.
uint32_t firstPixel(SoftwareVideoFrame* frame)
{
    uint32_t pixel = 0;
    std::memcpy(&pixel, frame->bitmap()->getBits(), sizeof pixel);
    return pixel;
}

TEST(SoftwareVideoPlane, DecodedPicturesCycleTwoFramesOfTheRingAndNeverOverwriteAHeldOne)
{
    SoftwareVideoPlane plane;
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(showDecodedPicture(plane, FlatPicture(uint8_t(40 + i)).data(), 8, 4, 1, false, nullptr)) << i;
    EXPECT_EQ(plane.ringSize(), RingVideoPlane::kInitialRing) << "one frame shown, one being filled";
    EXPECT_LE(plane.frameCount(), 2);
    const int32_t shown = plane.currentIndex();
    EXPECT_TRUE(plane.inUse(shown)) << "the shown frame stays acquired";
    // The 1 - shown index works because at most slots 0 and 1 have been used so far, as checked
    // just above.
    EXPECT_FALSE(plane.inUse(1 - shown)) << "the frame it replaced is released";

    // Another holder takes every free frame: the next picture has none.
    std::vector<RingFrame*> held;
    // acquireFrame returns null once no frame is free, which ends the loop. With one of the 24
    // slots still shown, 23 are taken.
    while (RingFrame* frame = plane.acquireFrame(8, 4))
        held.push_back(frame);
    ASSERT_EQ(held.size(), size_t(RingVideoPlane::kFrameSlots - 1));
    const uint32_t before = firstPixel(plane.frameAt(shown));
    std::vector<uint32_t> heldPixels;
    for (RingFrame* frame : held)
        heldPixels.push_back(firstPixel(static_cast<SoftwareVideoFrame*>(frame)));
    // The refused picture must change nothing: the shown index, the shown pixel and the pixels of
    // the 23 held frames are compared with the values noted before.
    EXPECT_FALSE(showDecodedPicture(plane, FlatPicture(250).data(), 8, 4, 1, false, nullptr));
    EXPECT_EQ(plane.currentIndex(), shown);
    EXPECT_EQ(firstPixel(plane.frameAt(shown)), before);
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(firstPixel(static_cast<SoftwareVideoFrame*>(held[i])), heldPixels[i]) << "held frame " << i;

    // One handed back: the next picture goes there and the old one is let go.
    plane.releaseFrame(held[5]);
    // Exactly one frame is free now, so the picture has to land in held[5]. The frame shown until
    // then is released by the switch.
    ASSERT_TRUE(showDecodedPicture(plane, FlatPicture(250).data(), 8, 4, 1, false, nullptr));
    EXPECT_EQ(plane.frameAt(plane.currentIndex()), held[5]);
    // Luma 250 against the 69 of the last picture shown, 40 + 29, so the two pixels differ.
    EXPECT_NE(firstPixel(plane.frameAt(plane.currentIndex())), before);
    EXPECT_FALSE(plane.inUse(shown));
}

// Pictures shown between two compositor requests never go into the frame
// whose bitmap the compositor was handed: the ring grows by one instead,
// and the next request lets that frame go again.
TEST(SoftwareVideoPlane, PicturesShownBetweenRequestsLeaveTheHandedFrameAlone)
{
    SoftwareVideoPlane plane;
    ASSERT_TRUE(showDecodedPicture(plane, FlatPicture(60).data(), 8, 4, 1, false, nullptr));
    // This request does more than read: it marks the current frame as handed to the compositor,
    // and pictures must keep out of it until the next request.
    render::SBitmapCore* handed = plane.currentBitmap();
    ASSERT_NE(handed, nullptr);
    uint32_t handedPixel = 0;
    std::memcpy(&handedPixel, handed->getBits(), sizeof handedPixel);
    const int32_t handedSlot = plane.currentIndex();

    for (uint8_t luma : { 120, 180, 235 }) {
        ASSERT_TRUE(showDecodedPicture(plane, FlatPicture(luma).data(), 8, 4, 1, false, nullptr));
        EXPECT_NE(plane.currentIndex(), handedSlot);
        uint32_t pixel = 0;
        std::memcpy(&pixel, handed->getBits(), sizeof pixel);
        EXPECT_EQ(pixel, handedPixel) << "luma " << int(luma);
    }
    // Three frames are busy at the peak: the handed one, the one shown and the one being filled.
    EXPECT_EQ(plane.ringSize(), RingVideoPlane::kInitialRing + 1);
    EXPECT_EQ(plane.handedIndex(), handedSlot);

    // The next request hands the newest picture and frees the old frame.
    render::SBitmapCore* next = plane.currentBitmap();
    EXPECT_EQ(next, plane.frameAt(plane.currentIndex())->bitmap());
    EXPECT_EQ(plane.handedIndex(), plane.currentIndex());
    // Two more pictures after the hand-over prove that the old frame went back into use. If it
    // were still held, the ring would have to grow again.
    ASSERT_TRUE(showDecodedPicture(plane, FlatPicture(90).data(), 8, 4, 1, false, nullptr));
    ASSERT_TRUE(showDecodedPicture(plane, FlatPicture(95).data(), 8, 4, 1, false, nullptr));
    EXPECT_EQ(plane.ringSize(), RingVideoPlane::kInitialRing + 1) << "no more frames than the three";
}

TEST(SoftwareVideoPlane, DecodedPicturesSetTheFrameSourceThatChoosesTheConversion)
{
    struct Case {
        int32_t matrixCode;
        bool fullRange;
        // The code the plane reports for a picture's matrix code: 1, 2 and 3 stay as they are,
        // while 0 and 6 both come out as 0 with the Bt601 matrix.
        int32_t colourCode;
        render::YuvMatrixKind kind;
    };
    for (Case c : { Case { 1, false, 1, render::YuvMatrixKind::Bt709 }, Case { 2, true, 2, render::YuvMatrixKind::Smpte240M },
                    Case { 3, false, 3, render::YuvMatrixKind::Fcc }, Case { 0, true, 0, render::YuvMatrixKind::Bt601 },
                    Case { 6, false, 0, render::YuvMatrixKind::Bt601 } }) {
        SoftwareVideoPlane plane;
        ASSERT_TRUE(showDecodedPicture(plane, FlatPicture(120).data(), 8, 4, c.matrixCode, c.fullRange, nullptr));
        // Both variables start with values that are wrong for the case, so a getColorInfo that
        // leaves one unwritten fails.
        int32_t code = -1;
        bool fullRange = !c.fullRange;
        plane.getColorInfo(code, fullRange);
        EXPECT_EQ(code, c.colourCode) << c.matrixCode;
        EXPECT_EQ(fullRange, c.fullRange) << c.matrixCode;
        EXPECT_EQ(plane.matrixKind(), c.kind) << c.matrixCode;
        // The converter is checked apart from the plane, since the plane could report the right
        // kind while the frame had been converted with another.
        const render::YuvConverter* converter = plane.frameAt(plane.currentIndex())->converter();
        ASSERT_NE(converter, nullptr);
        EXPECT_EQ(converter->kind(), c.kind) << c.matrixCode;
        EXPECT_EQ(converter->fullRange(), c.fullRange) << c.matrixCode;
    }
    SoftwareVideoPlane plane;
    ASSERT_TRUE(showDecodedPicture(plane, FlatPicture(120).data(), 8, 4, 1, false, nullptr));
    // The picture, setColour and setColorSpace write the same setting, and whichever ran last
    // decides. Here Bt709 from the picture gives way to Bt601 and then comes back.
    plane.setColour(1.772f, false);
    EXPECT_EQ(plane.matrixKind(), render::YuvMatrixKind::Bt601) << "the later setting wins";
    EXPECT_TRUE(plane.setColorSpace(1, true));
    EXPECT_EQ(plane.matrixKind(), render::YuvMatrixKind::Bt709);
    // setColorSpace takes true for full range, so videoRange() is the opposite.
    EXPECT_FALSE(plane.videoRange());
}

} // namespace
} // namespace coreplayer
