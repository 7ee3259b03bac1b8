#pragma once
// The scaler library as the oracle of the YUV conversions: random 4:2:0
// frames, and the scaler's RGB24 for them with a chosen matrix and range.
// The scaler gets the chroma repeated over each 2x2 block, so only the
// matrices are compared, not the chroma upsampling.

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <random>
#include <vector>

namespace coreplayer::test {

struct Frame420 {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> y, u, v;
};

// Video range keeps to its legal values (luma 16-235, chroma 16-240):
// beyond them the scaler's arithmetic wraps instead of clamping.
inline Frame420 randomFrame(int32_t width, int32_t height, uint32_t seed, bool fullRange)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> luma(fullRange ? 0 : 16, fullRange ? 255 : 235);
    std::uniform_int_distribution<int> chroma(fullRange ? 0 : 16, fullRange ? 255 : 240);
    Frame420 f;
    f.width = width;
    f.height = height;
    f.y.resize(size_t(width) * height);
    f.u.resize(size_t(width / 2) * (height / 2));
    f.v.resize(f.u.size());
    for (uint8_t& b : f.y)
        b = uint8_t(luma(rng));
    for (auto* plane : { &f.u, &f.v })
        for (uint8_t& b : *plane)
            b = uint8_t(chroma(rng));
    return f;
}

// RGB24 from the scaler, its source the 4:4:4 form of 'f'.
inline std::vector<uint8_t> scalerRgb(const Frame420& f, int colorspace, bool fullRange)
{
    const int32_t w = f.width, h = f.height;
    std::vector<uint8_t> u444(size_t(w) * h), v444(u444.size());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t c = size_t(y / 2) * (w / 2) + size_t(x / 2);
            u444[size_t(y) * w + x] = f.u[c];
            v444[size_t(y) * w + x] = f.v[c];
        }
    SwsContext* context = sws_getContext(w, h, AV_PIX_FMT_YUV444P, w, h, AV_PIX_FMT_RGB24,
                                         SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_BITEXACT, nullptr, nullptr,
                                         nullptr);
    EXPECT_NE(context, nullptr);
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    if (!context)
        return rgb;
    EXPECT_GE(sws_setColorspaceDetails(context, sws_getCoefficients(colorspace), fullRange ? 1 : 0,
                                       sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16),
              0);
    const uint8_t* source[3] = { f.y.data(), u444.data(), v444.data() };
    const int sourceStrides[3] = { w, w, w };
    uint8_t* target[1] = { rgb.data() };
    const int targetStrides[1] = { w * 3 };
    EXPECT_EQ(sws_scale(context, source, sourceStrides, 0, h, target, targetStrides), h);
    sws_freeContext(context);
    return rgb;
}

} // namespace coreplayer::test
