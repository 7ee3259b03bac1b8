#pragma once
// What the gpu-mode runs are measured by: a value of qvxrun's summary line
// and framediff's comparison of a cpu frame and a gpu one.

#include "tests/tools/qvxrun/PngRgb.h"

#include "render/gpu/context/FrameCompare.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace coreplayer::test {

// The number after " key=" in the summary line; -1 when it is missing.
inline long long summaryValue(const std::string& summary, const std::string& key)
{
    const size_t at = summary.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::atoll(summary.c_str() + at + key.size() + 2);
}

inline std::vector<uint32_t> frameWords(const RgbPicture& p)
{
    std::vector<uint32_t> words(size_t(p.width) * size_t(p.height));
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = 0xff000000u | uint32_t(p.rgb[3 * i]) << 16 | uint32_t(p.rgb[3 * i + 1]) << 8 | p.rgb[3 * i + 2];
    return words;
}

// framediff's comparison of the two frames (interior bound 2, edge bound
// 64), and what it measured in 'seen'.
inline render::FrameComparison compareCpuAndGpuFrames(const RgbPicture& cpu, const RgbPicture& gpu, std::string& seen)
{
    const std::vector<uint32_t> a = frameWords(cpu), b = frameWords(gpu);
    render::FrameComparison r;
    std::string error;
    EXPECT_TRUE(render::compareFrames({int32_t(cpu.width), int32_t(cpu.height), a}, {int32_t(gpu.width), int32_t(gpu.height), b},
                                      2, 64, r, error))
        << error;
    seen = "interior max " + std::to_string(r.maxInteriorDelta) + " over " + std::to_string(r.interiorOver) + ", edge max "
        + std::to_string(r.maxEdgeDelta) + " over " + std::to_string(r.edgeOver) + " of " + std::to_string(r.edgePixels);
    return r;
}

} // namespace coreplayer::test
