#pragma once
// Reading YUV4MPEG2 files: the stream header (width, height, frame rate,
// 4:2:0 chroma only) and the frames, each the luma plane and two chroma
// planes of ceil(w/2) x ceil(h/2). Every length is checked against the
// bytes there before a frame is handed out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace streamprobe {

struct Y4mVideo {
    static constexpr int kLargestSide = 16384;

    int width = 0;
    int height = 0;
    int rateNumerator = 25;   // frames a second as a fraction (F)
    int rateDenominator = 1;
    // Each frame's planes: where its luma starts in the bytes given.
    std::vector<size_t> frameOffsets;

    size_t lumaBytes() const { return size_t(width) * size_t(height); }
    size_t chromaBytes() const { return size_t((width + 1) / 2) * size_t((height + 1) / 2); }
    size_t frameBytes() const { return lumaBytes() + 2 * chromaBytes(); }
};

// The header and frames of 'bytes', or nothing with 'error' saying why.
std::optional<Y4mVideo> parseY4m(std::string_view bytes, std::string& error);

}
