// Frames converted by the software plane against the scaler library's
// conversion: the plane picks the matrix from its colour coefficient and
// range flag, converts a 4:2:0 frame in bands over the background workers,
// and every channel stays within one of the scaler's with the same matrix
// and range. The scaler gets the chroma repeated over each 2x2 block, so
// only the matrices are compared, not the chroma upsampling.
#include "base/SpinLock.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "player/video/plane/SoftwareVideoPlane.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include "tests/render/bitmaps/core/SwscaleOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace coreplayer {
namespace {

using test::Frame420;

// Tall enough for banded conversion over many workers.
constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 160;

TEST(SoftwarePlaneSwscale, PlaneConversionsOfBothRangesStayWithinOneOfTheScaler)
{
    // The plane's coefficient is scaled by 224/255 in video range before the
    // matrix is chosen, so video range names BT.709 by 1.8556 * 255 / 224.
    const struct {
        const char* name;
        float coefficient;
        bool videoRange;
        render::YuvMatrixKind kind;
        int colorspace;
    } cases[] = {
        { "BT.601 video range", 1.772f, true, render::YuvMatrixKind::Bt601, SWS_CS_ITU601 },
        { "BT.601 full range", 1.772f, false, render::YuvMatrixKind::Bt601, SWS_CS_ITU601 },
        { "BT.709 video range", float(1.8556 * 255.0 / 224.0), true, render::YuvMatrixKind::Bt709, SWS_CS_ITU709 },
        { "BT.709 full range", 1.8556f, false, render::YuvMatrixKind::Bt709, SWS_CS_ITU709 },
    };
    base::SpinLock lock;
    platform::BackgroundThreadManager pool(lock, 16);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame420 source = test::randomFrame(kWidth, kHeight, 77, !c.videoRange);
        SoftwareVideoPlane plane;
        plane.setColour(c.coefficient, c.videoRange);
        SoftwareVideoFrame* frame = plane.createFrame(0, kWidth, kHeight);
        ASSERT_NE(frame, nullptr);
        YuvFrameData data;
        data.planes[0] = source.y.data();
        data.planes[1] = source.u.data();
        data.planes[2] = source.v.data();
        data.strides[0] = kWidth;
        data.strides[1] = data.strides[2] = kWidth / 2;
        frame->setSource(data);
        ASSERT_TRUE(frame->convertRows(0, kHeight, &pool));
        ASSERT_NE(frame->converter(), nullptr);
        EXPECT_EQ(frame->converter()->kind(), c.kind);
        EXPECT_EQ(frame->converter()->fullRange(), !c.videoRange);

        ASSERT_TRUE(plane.selectFrame(frame));
        render::SBitmapCore* shown = plane.currentBitmap();
        ASSERT_NE(shown, nullptr);
        const std::vector<uint8_t> want = test::scalerRgb(source, c.colorspace, !c.videoRange);
        int worst = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            const uint8_t* row = shown->getBits() + int64_t(y) * shown->rowBytes();
            for (int32_t x = 0; x < kWidth; ++x) {
                uint32_t word;
                memcpy(&word, row + 4 * x, 4);
                const uint8_t* rgb = &want[(size_t(y) * kWidth + size_t(x)) * 3];
                EXPECT_EQ(word >> 24, 0xFFu);
                worst = std::max({ worst, std::abs(int(word >> 16 & 255) - rgb[0]), std::abs(int(word >> 8 & 255) - rgb[1]),
                                   std::abs(int(word & 255) - rgb[2]) });
            }
        }
        EXPECT_LE(worst, 1);
    }
}

} // namespace
} // namespace coreplayer
