#include "player/display/list/StageVideoComposite.h"

#include "player/display/list/DisplayList.h"
#include "player/video/plane/VideoPlane.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/core/PixelFormat.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>
#include <vector>

namespace coreplayer {

namespace {

void clearUnderTakenPlanes(const DisplayList& list, render::LockablePixelStore& store, const render::SRECT& bounds)
{
    const std::vector<VideoPlane*>* taken = list.view() ? list.view()->takenVideoPlanes() : nullptr;
    uint8_t* pixels = store.getPixels();
    if (!taken || !pixels || render::bitDepthOfPixelFormat(store.format()) != 32)
        return;
    for (VideoPlane* plane : *taken) {
        // A plane without a frame leaves the background.
        if (!plane || plane->width() <= 0 || plane->height() <= 0)
            continue;
        render::SRECT dest = plane->destination();
        if (dest.xmax <= dest.xmin || dest.ymax <= dest.ymin)
            continue;
        render::SRECT::divideBySubsamples(dest, DisplayList::antialiasFactorOf(&list));
        const int32_t x0 = std::max({ dest.xmin, bounds.xmin, 0 }), x1 = std::min({ dest.xmax, bounds.xmax, store.width() });
        const int32_t y0 = std::max({ dest.ymin, bounds.ymin, 0 }), y1 = std::min({ dest.ymax, bounds.ymax, store.height() });
        for (int32_t y = y0; y < y1; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(store.getRowBytes())) + x0, std::max(x1 - x0, 0), 0u);
    }
}

} // namespace

void compositeStageVideo(const DisplayList& list, render::LockablePixelStore& store, const render::SRECT& bounds)
{
    clearUnderTakenPlanes(list, store, bounds);
    VideoPlane* plane = list.view() ? list.view()->compositedVideoPlane() : nullptr;
    uint8_t* pixels = store.getPixels();
    if (!plane || !pixels || render::bitDepthOfPixelFormat(store.format()) != 32)
        return;
    render::SRECT dest = plane->destination();
    if (dest.isEmpty() || dest.xmax <= dest.xmin || dest.ymax <= dest.ymin)
        return;
    render::SRECT::divideBySubsamples(dest, DisplayList::antialiasFactorOf(&list));
    const int32_t destWidth = dest.xmax - dest.xmin, destHeight = dest.ymax - dest.ymin;
    render::SBitmapCore* bitmap = plane->currentBitmap();
    if (!bitmap || destWidth <= 0 || destHeight <= 0 || render::bitsPerPixelOfFormat(bitmap->format()) != 32)
        return;
    const int32_t x0 = std::max({ dest.xmin, bounds.xmin, 0 }), x1 = std::min({ dest.xmax, bounds.xmax, store.width() });
    const int32_t y0 = std::max({ dest.ymin, bounds.ymin, 0 }), y1 = std::min({ dest.ymax, bounds.ymax, store.height() });
    if (x0 >= x1 || y0 >= y1)
        return;
    bitmap->lockBits(false);
    const uint8_t* source = bitmap->getBits();
    const int32_t width = bitmap->width(), height = bitmap->height();
    if (source && width > 0 && height > 0) {
        // Nearest sample of the frame for each destination pixel; the
        // column of each is worked out once.
        std::vector<int32_t> columns(size_t(x1 - x0));
        for (int32_t x = x0; x < x1; ++x)
            columns[size_t(x - x0)] = int32_t(int64_t(x - dest.xmin) * width / destWidth);
        for (int32_t y = y0; y < y1; ++y) {
            const int32_t sy = int32_t(int64_t(y - dest.ymin) * height / destHeight);
            const auto* from = reinterpret_cast<const uint32_t*>(source + size_t(sy) * size_t(bitmap->rowBytes()));
            uint32_t* to = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(store.getRowBytes())) + x0;
            for (size_t i = 0; i < columns.size(); ++i)
                to[i] = from[columns[i]];
        }
    }
    bitmap->unlockBits();
}

} // namespace coreplayer
