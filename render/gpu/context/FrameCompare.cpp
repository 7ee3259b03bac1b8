/*
 * Walks two frames of equal size pixel by pixel, sorting each position into edge or interior by
 * the software frame alone and tallying how far the GPU frame strays under that class's bound. The
 * return value says only that the comparison could be made; whether the frames agree is read from
 * the counts through withinBounds().
 */
#include "render/gpu/context/FrameCompare.h"

#include <algorithm>
#include <cstdlib>

namespace render {

namespace {

int32_t channel(uint32_t pixel, int32_t index) { return int32_t((pixel >> (index * 8)) & 0xff); }

// The largest difference in one channel, not a sum: deltas of 3, 0, 5 and 1 give 5.
int32_t channelDelta(uint32_t a, uint32_t b)
{
    int32_t delta = 0;
    for (int32_t c = 0; c < 4; ++c)
        delta = std::max(delta, std::abs(channel(a, c) - channel(b, c)));
    return delta;
}

// Takes the spread of each channel on its own and stops at the first that exceeds the limit.
// Values from 100 to 108 spread by 8 and stay interior; 100 to 109 makes an edge.
bool isEdge(const FrameView& frame, int32_t x, int32_t y)
{
    for (int32_t c = 0; c < 4; ++c) {
        int32_t low = 255;
        int32_t high = 0;
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t nx = x + dx;
                const int32_t ny = y + dy;
                // Neighbours outside the frame are left out, so a corner pixel is judged on four
                // pixels. The centre is inside, which keeps low from exceeding high.
                if (nx < 0 || ny < 0 || nx >= frame.width || ny >= frame.height)
                    continue;
                const int32_t value = channel(frame.pixels[size_t(ny) * frame.width + nx], c);
                low = std::min(low, value);
                high = std::max(high, value);
            }
        }
        if (high - low > kEdgeVariation)
            return true;
    }
    return false;
}

} // namespace

bool compareFrames(const FrameView& software, const FrameView& gpu, int32_t interiorBound, int32_t edgeBound,
                   FrameComparison& out, std::string& error)
{
    out = FrameComparison {};
    if (software.width != gpu.width || software.height != gpu.height) {
        error = "the frames differ in size: " + std::to_string(software.width) + " x " + std::to_string(software.height) + " and "
            + std::to_string(gpu.width) + " x " + std::to_string(gpu.height);
        return false;
    }
    // Negative sizes count as zero; two such equal frames compare as true with no pixels visited.
    const size_t count = size_t(std::max(0, software.width)) * size_t(std::max(0, software.height));
    if (software.pixels.size() < count || gpu.pixels.size() < count) {
        error = "a frame has fewer pixels than its size";
        return false;
    }
    for (int32_t y = 0; y < software.height; ++y) {
        for (int32_t x = 0; x < software.width; ++x) {
            const size_t at = size_t(y) * software.width + x;
            const int32_t delta = channelDelta(software.pixels[at], gpu.pixels[at]);
            ++out.pixels;
            if (isEdge(software, x, y)) {
                ++out.edgePixels;
                out.maxEdgeDelta = std::max(out.maxEdgeDelta, delta);
                // The comparison adds 1 or 0; a delta equal to the bound is still within it.
                out.edgeOver += delta > edgeBound;
            } else {
                out.maxInteriorDelta = std::max(out.maxInteriorDelta, delta);
                out.interiorOver += delta > interiorBound;
            }
        }
    }
    return true;
}

} // namespace render
