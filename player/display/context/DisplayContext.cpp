/*
 * Supplies the base behaviour of a display context: deciding whether the screen store must be
 * remade, giving colour-space codes, and splitting a screen into picture and letterbox bars. The
 * resize test and the windowed viewport both ask the derived class for its store through
 * getScreenSurface, and both cope with null. setScreenFlags steers the resize test.
 */
#include "player/display/context/DisplayContext.h"

#include "player/display/context/DisplayGPULock.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/primitives/FixedPoint.h"

#include <cmath>

namespace coreplayer {

DisplayContext::DisplayContext(View* view)
    : m_view(view)
    , m_lock(std::make_unique<DisplayGPULock>(this))
{
}

// Defined here, where DisplayGPULock is a complete type; the header only forward declares it, and
// unique_ptr cannot delete it there.
DisplayContext::~DisplayContext() = default;

bool DisplayContext::screenNeedsResize(int32_t width, int32_t height)
{
    // The forced answer comes before any look at the store, so it holds even at an equal size, and
    // stays until setScreenFlags clears it.
    if (m_forceResize)
        return true;
    render::LockablePixelStore* screen = getScreenSurface();
    return !screen || screen->width() != width || screen->height() != height;
}

bool DisplayContext::colorSpaceCode(int32_t index, int32_t& code)
{
    // Even and odd places pair up to index 7: index 4 gives 2 and index 5 gives 18, the values
    // colorSpaceKindCode returns for kind 2 without and with full range.
    static constexpr int32_t kCodes[] = { 0, 16, 1, 17, 2, 18, 3, 19, 6 };
    if (index < 0 || index >= int32_t(std::size(kCodes)))
        return false;
    code = kCodes[index];
    return true;
}

int32_t DisplayContext::colorSpaceKindCode(int32_t kind, bool fullRange)
{
    if (kind < 0 || kind > 3)
        return 5;
    return fullRange ? kind + 16 : kind;
}

void DisplayContext::setSecondaryCompositing(render::IGPUCompositing* source, int32_t value, const render::SRECT* rect)
{
    m_secondary.source = source;
    m_secondary.value = value;
    m_secondary.hasRect = rect != nullptr;
    // Without a rectangle the earlier one stays stored, so readers must ask secondaryHasRect
    // before using secondaryRect.
    if (rect)
        m_secondary.rect = *rect;
}

void DisplayContext::setScreenFlags(bool forceResize, bool forceRecreate)
{
    m_forceResize = forceResize;
    m_forceRecreate = forceRecreate;
}

Viewport DisplayContext::computeViewport(const ViewportRequest& request)
{
    Viewport v;
    // Windowed: the screen surface, whole.
    if (!request.fullScreen) {
        render::LockablePixelStore* screen = getScreenSurface();
        v.width = screen ? screen->width() : 0;
        v.height = screen ? screen->height() : 0;
        v.content = v.viewport = { 0, v.width, 0, v.height };
        return v;
    }
    // Full screen: the stage, whole without a source rectangle.
    v.width = request.stageWidth;
    v.height = request.stageHeight;
    const int32_t w = v.width;
    const int32_t h = v.height;
    if (!request.sourceRect || request.sourceRect->isEmpty()) {
        v.content = v.viewport = { 0, w, 0, h };
        return v;
    }
    // Otherwise the source scaled to fit and centred, with the strips beside it.
    const int32_t sw = request.sourceRect->xmax - request.sourceRect->xmin;
    const int32_t sh = request.sourceRect->ymax - request.sourceRect->ymin;
    v.content = { 0, sw, 0, sh };
    if (sw <= 0 || sh <= 0) {
        v.viewport = { 0, w, 0, h };
        return v;
    }
    render::SRECT strips[2];
    // The smaller of the two scales wins. A 400x300 source on a 1920x1080 stage compares 4.8 with
    // 3.6, so height limits: width 1440, left 240, strips 0..240 and 1680..1920. An odd remainder
    // leaves the extra pixel in the second strip.
    if (float(w) / float(sw) >= float(h) / float(sh)) {
        int32_t width = render::roundToInt(float(sw) * float(h) / float(sh));
        int32_t left = (w - width) / 2;
        v.viewport = { left, left + width, 0, h };
        strips[0] = { 0, left, 0, h };
        strips[1] = { left + width, w, 0, h };
    } else {
        int32_t height = render::roundToInt(float(sh) * float(w) / float(sw));
        int32_t top = (h - height) / 2;
        v.viewport = { 0, w, top, top + height };
        strips[0] = { 0, w, 0, top };
        strips[1] = { 0, w, top + height, h };
    }
    // Strips without area are not counted.
    for (const render::SRECT& s : strips) {
        if (s.xmax > s.xmin && s.ymax > s.ymin)
            v.bars[v.barCount++] = s;
    }
    return v;
}

} // namespace coreplayer
