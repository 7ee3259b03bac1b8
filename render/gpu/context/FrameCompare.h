#pragma once
// Comparing a GPU frame with the software frame of the same run. An edge
// pixel is one whose 3 x 3 neighbourhood in the software frame varies by
// more than 8 in some channel; interior and edge pixels have bounds of
// their own (a channel may differ by at most the bound).

#include <cstdint>
#include <span>
#include <string>

namespace render {

struct FrameView {
    int32_t width = 0;
    int32_t height = 0;
    // Row by row, 0xAARRGGBB words.
    std::span<const uint32_t> pixels;
};

struct FrameComparison {
    // The largest channel difference over interior and over edge pixels.
    int32_t maxInteriorDelta = 0;
    int32_t maxEdgeDelta = 0;
    // Pixels over their bound.
    int64_t interiorOver = 0;
    int64_t edgeOver = 0;
    int64_t edgePixels = 0;
    int64_t pixels = 0;

    bool withinBounds() const { return interiorOver == 0 && edgeOver == 0; }
};

inline constexpr int32_t kEdgeVariation = 8;

// False with 'error' set when the sizes differ or a frame is short.
bool compareFrames(const FrameView& software, const FrameView& gpu, int32_t interiorBound, int32_t edgeBound,
                   FrameComparison& out, std::string& error);

} // namespace render
