// The YUV rows conversion against the scaler library's, matrix by matrix and
// range by range, on a frame of random planes. The scaler gets the same
// chroma repeated over each 2x2 block, so only the matrices are compared.
#include "render/bitmaps/core/VideoFrame.h"
#include "render/bitmaps/core/YuvMatrix.h"

#include "tests/render/bitmaps/core/SwscaleOracle.h"
#include "tests/render/bitmaps/core/PackedYuv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace coreplayer {
namespace {

using test::Frame420;

// Converts the same random 4:2:0 frame with the project's row converter and with libswscale, then
// compares the results channel by channel. Each case picks a matrix and a range, makes a frame
// whose values are legal for that range, and passes it through both paths. The two results differ
// in layout, packed words against RGB bytes, so the comparison unpacks one and indexes the other.
// A difference of one step is accepted.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 32;

// Takes its sizes from the constants above, not from the frame, so the frame must be kWidth by
// kHeight.
std::vector<uint32_t> ours(const Frame420& f, render::YuvMatrixKind kind, bool fullRange)
{
    render::YuvConverter converter(kind, fullRange);
    const render::YuvConversion c = test::packedYuv420(f.y.data(), f.u.data(), f.v.data(), kWidth, kHeight, converter.table());
    std::vector<uint32_t> out(size_t(kWidth) * kHeight);
    render::yuvaRowsToRgb(reinterpret_cast<uint8_t*>(out.data()), kWidth * 4, kWidth, c, 0, kHeight);
    return out;
}

TEST(YuvSwscale, BothRangesOfEachMatrixAgreeWithTheScalerWithinOne)
{
    struct Case {
        render::YuvMatrixKind kind;
        int colorspace;
        bool fullRange;
    };
    // Each kind must stand beside the scaler's constant for the same matrix, or the two sides
    // would be computing different conversions.
    const Case cases[] = {
        { render::YuvMatrixKind::Bt601, SWS_CS_ITU601, false }, { render::YuvMatrixKind::Bt601, SWS_CS_ITU601, true },
        { render::YuvMatrixKind::Bt709, SWS_CS_ITU709, false }, { render::YuvMatrixKind::Bt709, SWS_CS_ITU709, true },
        { render::YuvMatrixKind::Smpte240M, SWS_CS_SMPTE240M, false }, { render::YuvMatrixKind::Smpte240M, SWS_CS_SMPTE240M, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "matrix " << int(c.kind) << " full range " << c.fullRange);
        // The seed is fixed, but the range changes which values are drawn, so both sides must get
        // this same frame.
        const Frame420 frame = test::randomFrame(kWidth, kHeight, 2026, c.fullRange);
        const std::vector<uint32_t> got = ours(frame, c.kind, c.fullRange);
        const std::vector<uint8_t> want = test::scalerRgb(frame, c.colorspace, c.fullRange);
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const uint32_t w = got[i];
            // The scaler's pixel i starts at byte i * 3 in the order red, green, blue; the word
            // holds the same channels from bit 16 down.
            worst = std::max({ worst, std::abs(int(w >> 16 & 255) - want[i * 3]), std::abs(int(w >> 8 & 255) - want[i * 3 + 1]),
                               std::abs(int(w & 255) - want[i * 3 + 2]) });
        }
        EXPECT_LE(worst, 1);
    }
}

} // namespace
} // namespace coreplayer
