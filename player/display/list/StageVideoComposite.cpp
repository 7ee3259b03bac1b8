#include "player/display/list/StageVideoComposite.h"

#include "player/display/list/DisplayList.h"
#include "player/display/list/StageViewPort.h"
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

// The view facts a plane's placement asks for, from the list's stage port:
// the view's client area (from 0, 0) as its clip, and the stage's size in
// pixels (the movie frame's while no view has sized the stage).
class PortPlaneClient final : public VideoPlaneViewClient {
public:
    PortPlaneClient(StageViewPort& port, const DisplayList& list) : m_port(port), m_list(list) { }

    void viewBounds(int32_t& offsetX, int32_t& offsetY, render::SRECT& clip) override
    {
        offsetX = offsetY = 0;
        contentBounds(clip);
    }
    bool isFullScreen() override { return m_port.isFullScreen(); }
    void contentBounds(render::SRECT& clip) override
    {
        render::SRECT client;
        m_port.getClientRect(client);
        clip = client.isEmpty() ? render::SRECT { 0, 0, 0, 0 } : render::SRECT { 0, client.xmax - client.xmin, 0, client.ymax - client.ymin };
    }
    render::SRECT stageRect() override
    {
        if (m_list.stageWidth() > 0 && m_list.stageHeight() > 0)
            return { 0, m_list.stageWidth(), 0, m_list.stageHeight() };
        const render::SRECT& frame = m_list.movieFrame();
        if (frame.isEmpty())
            return { 0, 0, 0, 0 };
        return { 0, (frame.xmax - frame.xmin) / 20, 0, (frame.ymax - frame.ymin) / 20 };
    }
    bool hasGpuContext() override { return m_port.hasGpuRenderer(); }

private:
    StageViewPort& m_port;
    const DisplayList& m_list;
};

// The plane placed against the view as it is now: which part of its frame
// shows (pan, zoom, crop). The client is lent for the call only: the plane
// may outlive the view.
bool placePlane(VideoPlane& plane, StageViewPort& port, const DisplayList& list)
{
    PortPlaneClient client(port, list);
    VideoPlaneViewClient* before = plane.viewClient();
    plane.setViewClient(&client);
    plane.updateGeometry(false);
    plane.setViewClient(before);
    return plane.placed();
}

} // namespace

void compositeStageVideo(const DisplayList& list, render::LockablePixelStore& store, const render::SRECT& bounds)
{
    clearUnderTakenPlanes(list, store, bounds);
    VideoPlane* plane = list.view() ? list.view()->compositedVideoPlane() : nullptr;
    uint8_t* pixels = store.getPixels();
    if (!plane || !pixels || render::bitDepthOfPixelFormat(store.format()) != 32 || !placePlane(*plane, *list.view(), list))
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
    // The part of the frame the placement shows, inside the frame.
    const render::SRECT& window = plane->sourceWindow();
    const int32_t wx0 = std::clamp(window.xmin, 0, width), wx1 = std::clamp(window.xmax, 0, width);
    const int32_t wy0 = std::clamp(window.ymin, 0, height), wy1 = std::clamp(window.ymax, 0, height);
    if (source && wx1 > wx0 && wy1 > wy0) {
        // Nearest sample of the window for each destination pixel; the
        // column of each is worked out once.
        std::vector<int32_t> columns(size_t(x1 - x0));
        for (int32_t x = x0; x < x1; ++x)
            columns[size_t(x - x0)] = wx0 + int32_t(int64_t(x - dest.xmin) * (wx1 - wx0) / destWidth);
        for (int32_t y = y0; y < y1; ++y) {
            const int32_t sy = wy0 + int32_t(int64_t(y - dest.ymin) * (wy1 - wy0) / destHeight);
            const auto* from = reinterpret_cast<const uint32_t*>(source + size_t(sy) * size_t(bitmap->rowBytes()));
            uint32_t* to = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(store.getRowBytes())) + x0;
            for (size_t i = 0; i < columns.size(); ++i)
                to[i] = from[columns[i]];
        }
    }
    bitmap->unlockBits();
}

} // namespace coreplayer
