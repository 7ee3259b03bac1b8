#pragma once
// The straightforward blur the implementation must equal bit for bit: for
// every output pixel the box sum f * (p[x-h] + ... + p[x+h]) + m * p[x-h-1]
// + m * p[x+h+1] over replicated edges, in 64-bit integers per channel,
// then (floor(2^24 / r) + 1) * S >> 24 (0 when the alpha sum is 0).

#include <algorithm>
#include <cstdint>
#include <vector>

namespace coreplayer::test {

struct ReferenceBox {
    bool blurs = false;
    int64_t f = 0, h = 0, m = 0, r = 0;
};

inline ReferenceBox referenceBox(int32_t n, double size)
{
    double b = std::min({ size, 254.0, n * 0.5 });
    if (b <= 1.0)
        return {};
    int s = b < 2 ? 6 : b < 4 ? 5 : b < 8 ? 4 : b < 16 ? 3 : b < 32 ? 2 : b < 64 ? 1 : 0;
    ReferenceBox box;
    box.blurs = true;
    box.f = int64_t(1) << s;
    double g = b * 0.5 - 0.5;
    box.h = int64_t(g);
    box.m = int64_t(g * double(box.f) - double(box.h) * double(box.f));
    box.r = box.f * (2 * box.h + 1) + 2 * box.m;
    return box;
}

// One pass over one line of 'channels'-channel values (alpha is channel
// 'alphaChannel'), in place.
inline void referencePass(std::vector<std::vector<int64_t>>& line, const ReferenceBox& box, int alphaChannel)
{
    int64_t n = int64_t(line.size());
    auto at = [&](int64_t i) -> const std::vector<int64_t>& { return line[std::clamp<int64_t>(i, 0, n - 1)]; };
    uint64_t reciprocal = uint64_t(16777216 / box.r) + 1;
    std::vector<std::vector<int64_t>> out(line.size(), std::vector<int64_t>(line[0].size()));
    for (int64_t x = 0; x < n; ++x) {
        std::vector<int64_t> sum(line[0].size(), 0);
        for (size_t c = 0; c < sum.size(); ++c) {
            for (int64_t k = -box.h; k <= box.h; ++k)
                sum[c] += box.f * at(x + k)[c];
            sum[c] += box.m * at(x - box.h - 1)[c] + box.m * at(x + box.h + 1)[c];
        }
        for (size_t c = 0; c < sum.size(); ++c)
            out[x][c] = sum[alphaChannel] == 0 ? 0 : int64_t((reciprocal * uint64_t(sum[c])) >> 24);
    }
    line = std::move(out);
}

// Blurs a width x height image of 'channels' channels (values per pixel,
// row by row): 'passes' passes along rows of size bx, then along columns of
// size by.
inline void referenceBlur(std::vector<std::vector<int64_t>>& image, int32_t width, int32_t height, int passes,
                          double bx, double by, int alphaChannel)
{
    ReferenceBox rowBox = referenceBox(width, bx), columnBox = referenceBox(height, by);
    for (int32_t y = 0; rowBox.blurs && y < height; ++y) {
        std::vector<std::vector<int64_t>> line(image.begin() + y * width, image.begin() + (y + 1) * width);
        for (int p = 0; p < passes; ++p)
            referencePass(line, rowBox, alphaChannel);
        std::copy(line.begin(), line.end(), image.begin() + y * width);
    }
    for (int32_t x = 0; columnBox.blurs && x < width; ++x) {
        std::vector<std::vector<int64_t>> line;
        for (int32_t y = 0; y < height; ++y)
            line.push_back(image[y * width + x]);
        for (int p = 0; p < passes; ++p)
            referencePass(line, columnBox, alphaChannel);
        for (int32_t y = 0; y < height; ++y)
            image[y * width + x] = line[y];
    }
}

// 0xAARRGGBB words as channel vectors (alpha first) and back.
inline std::vector<std::vector<int64_t>> channelsOf(const std::vector<uint32_t>& pixels)
{
    std::vector<std::vector<int64_t>> out;
    for (uint32_t p : pixels)
        out.push_back({ p >> 24, (p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff });
    return out;
}

inline std::vector<uint32_t> pixelsOf(const std::vector<std::vector<int64_t>>& channels)
{
    std::vector<uint32_t> out;
    for (const auto& c : channels)
        out.push_back(uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | uint32_t(c[3]));
    return out;
}

} // namespace coreplayer::test
