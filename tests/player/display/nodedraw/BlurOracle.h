#pragma once
// The blur effect applied straight to a picture of the stage (premultiplied
// 0xAARRGGBB words), and the whole-pixel offsets at which a drawn picture
// equals it.

#include "render/bitmaps/filters/BlurEffect.h"
#include "tests/player/display/nodedraw/ScreenWords.h"
#include "tests/render/bitmaps/PixelStoreTestSupport.h"

#include <cstring>
#include <utility>
#include <vector>

namespace coreplayer::test {

// 'plain' (width x height) blurred by BlurEffect(blurX, blurY, quality); the
// part of the effect's grown output that lies on the stage. Empty when the
// effect fails.
inline std::vector<uint32_t> blurredPicture(const std::vector<uint32_t>& plain, int32_t width, int32_t height,
                                            double blurX, double blurY, int32_t quality)
{
    base::SpinLock lock;
    render::CpuPixelStore source(lock, width, height, render::kStoreArgb);
    source.lock(nullptr, 0);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(source.getPixels() + size_t(y) * size_t(source.getRowBytes()), &plain[size_t(y) * size_t(width)],
                    size_t(width) * 4);
    source.unlock(true);
    render::BlurEffect effect;
    effect.params().blurX = blurX;
    effect.params().blurY = blurY;
    effect.params().quality = quality;
    TestFilterHost host(lock);
    // The effect's output covers the source grown by its margins.
    const render::SRECT all {0, width, 0, height};
    render::SRECT grown;
    effect.computeBounds(all, all, grown, 1, render::FilterScale());
    const int32_t gw = grown.xmax - grown.xmin, gh = grown.ymax - grown.ymin;
    render::CpuPixelStore blurred(lock, gw, gh, render::kStoreArgb);
    // The destination rectangle is in the source's coordinates; the store's
    // first pixel is its corner.
    if (!effect.applyToStores(host, &source, all, &blurred, grown, all, render::FilterScale()))
        return {};
    const std::vector<uint32_t> output = storeWords(blurred);
    std::vector<uint32_t> onStage(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            onStage[size_t(y) * size_t(width) + size_t(x)] =
                output[size_t(y - grown.ymin) * size_t(gw) + size_t(x - grown.xmin)];
    return onStage;
}

// The offsets (dx, dy), each within ±reach, at which 'shown' holds exactly
// 'expected' moved by them (transparent where it moved in from outside).
inline std::vector<std::pair<int, int>> placesOf(const std::vector<uint32_t>& shown,
                                                 const std::vector<uint32_t>& expected, int32_t width, int32_t height,
                                                 int reach)
{
    std::vector<std::pair<int, int>> matches;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            bool same = shown.size() == expected.size();
            for (int32_t y = 0; y < height && same; ++y) {
                for (int32_t x = 0; x < width && same; ++x) {
                    const int32_t sx = x + dx, sy = y + dy;
                    const bool inside = sx >= 0 && sx < width && sy >= 0 && sy < height;
                    same = shown[size_t(y) * size_t(width) + size_t(x)] ==
                           (inside ? expected[size_t(sy) * size_t(width) + size_t(sx)] : 0u);
                }
            }
            if (same)
                matches.emplace_back(dx, dy);
        }
    }
    return matches;
}

} // namespace coreplayer::test
