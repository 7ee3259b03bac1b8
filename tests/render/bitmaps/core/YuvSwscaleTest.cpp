// The YUV rows conversion against the scaler library's, matrix by matrix and
// range by range, on a frame of random planes. The scaler gets the same
// chroma repeated over each 2x2 block, so only the matrices are compared.
#include "render/bitmaps/core/VideoFrame.h"
#include "render/bitmaps/core/YuvMatrix.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace coreplayer {
namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 32;

struct Frame420 {
    std::vector<uint8_t> y, u, v;
};

// Video range keeps to its legal values (luma 16-235, chroma 16-240): beyond
// them the scaler's arithmetic wraps instead of clamping.
Frame420 randomFrame(uint32_t seed, bool fullRange)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> luma(fullRange ? 0 : 16, fullRange ? 255 : 235);
    std::uniform_int_distribution<int> chroma(fullRange ? 0 : 16, fullRange ? 255 : 240);
    Frame420 f;
    f.y.resize(size_t(kWidth) * kHeight);
    f.u.resize(size_t(kWidth / 2) * (kHeight / 2));
    f.v.resize(f.u.size());
    for (uint8_t& b : f.y)
        b = uint8_t(luma(rng));
    for (auto* plane : { &f.u, &f.v })
        for (uint8_t& b : *plane)
            b = uint8_t(chroma(rng));
    return f;
}

std::vector<uint32_t> ours(const Frame420& f, YuvMatrixKind kind, bool fullRange)
{
    YuvConverter converter(kind, fullRange);
    YuvConversion c {};
    c.planes[0] = f.y.data();
    c.planes[1] = f.u.data();
    c.planes[2] = f.v.data();
    c.strides[0] = kWidth;
    c.strides[1] = c.strides[2] = kWidth / 2;
    c.width = kWidth;
    c.height = kHeight;
    c.table = &converter.table();
    std::vector<uint32_t> out(size_t(kWidth) * kHeight);
    yuvaRowsToRgb(reinterpret_cast<uint8_t*>(out.data()), kWidth * 4, kWidth, c, 0, kHeight);
    return out;
}

// RGB24 from the scaler, its source the 4:4:4 form of 'f'.
std::vector<uint8_t> scalers(const Frame420& f, int colorspace, bool fullRange)
{
    std::vector<uint8_t> u444(size_t(kWidth) * kHeight), v444(u444.size());
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const size_t c = size_t(y / 2) * (kWidth / 2) + size_t(x / 2);
            u444[size_t(y) * kWidth + x] = f.u[c];
            v444[size_t(y) * kWidth + x] = f.v[c];
        }
    SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV444P, kWidth, kHeight, AV_PIX_FMT_RGB24,
                                         SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_BITEXACT, nullptr, nullptr,
                                         nullptr);
    EXPECT_NE(context, nullptr);
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    if (!context)
        return rgb;
    const int* coefficients = sws_getCoefficients(colorspace);
    EXPECT_GE(sws_setColorspaceDetails(context, coefficients, fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                       1 << 16, 1 << 16),
              0);
    const uint8_t* source[3] = { f.y.data(), u444.data(), v444.data() };
    const int sourceStrides[3] = { kWidth, kWidth, kWidth };
    uint8_t* target[1] = { rgb.data() };
    const int targetStrides[1] = { kWidth * 3 };
    EXPECT_EQ(sws_scale(context, source, sourceStrides, 0, kHeight, target, targetStrides), kHeight);
    sws_freeContext(context);
    return rgb;
}

TEST(YuvSwscale, BothRangesOfEachMatrixAgreeWithTheScalerWithinOne)
{
    struct Case {
        YuvMatrixKind kind;
        int colorspace;
        bool fullRange;
    };
    const Case cases[] = {
        { YuvMatrixKind::Bt601, SWS_CS_ITU601, false }, { YuvMatrixKind::Bt601, SWS_CS_ITU601, true },
        { YuvMatrixKind::Bt709, SWS_CS_ITU709, false }, { YuvMatrixKind::Bt709, SWS_CS_ITU709, true },
        { YuvMatrixKind::Smpte240M, SWS_CS_SMPTE240M, false }, { YuvMatrixKind::Smpte240M, SWS_CS_SMPTE240M, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "matrix " << int(c.kind) << " full range " << c.fullRange);
        const Frame420 frame = randomFrame(2026, c.fullRange);
        const std::vector<uint32_t> got = ours(frame, c.kind, c.fullRange);
        const std::vector<uint8_t> want = scalers(frame, c.colorspace, c.fullRange);
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const uint32_t w = got[i];
            worst = std::max({ worst, std::abs(int(w >> 16 & 255) - want[i * 3]), std::abs(int(w >> 8 & 255) - want[i * 3 + 1]),
                               std::abs(int(w & 255) - want[i * 3 + 2]) });
        }
        EXPECT_LE(worst, 1);
    }
}

} // namespace
} // namespace coreplayer
