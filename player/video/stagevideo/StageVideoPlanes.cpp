/*
 * Places stage videos on the window: it converts their viewports to device rectangles, orders
 * their planes by depth and offers each to the display context. The update calls rebuild the whole
 * assignment each time, while forget, clear and detach undo parts of it between updates. A
 * position is a plane's index after sorting, and it ties together the z-order, the context's
 * attachment and the slot in m_taken. The planes are borrowed pointers, so forget must be called
 * before one is destroyed. The remaining functions are stateless helpers for plane counts, source
 * rectangles and colour space names.
 */
#include "player/video/stagevideo/StageVideoPlanes.h"

#include "base/Saturating.h"
#include "player/video/plane/VideoPlane.h"
#include "player/video/stagevideo/VideoVersionRules.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace coreplayer {

namespace {

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t nearest(double v) { return int32_t(std::lround(v)); }

} // namespace

MatrixD::Rect MatrixD::transformRect(const Rect& r) const
{
    if (r.xmin == kEmpty || r.ymin == kEmpty || r.xmax == kEmpty || r.ymax == kEmpty)
        return { kEmpty, kEmpty, kEmpty, kEmpty };
    const double xs[4] = { r.xmin, r.xmax, r.xmax, r.xmin };
    const double ys[4] = { r.ymin, r.ymin, r.ymax, r.ymax };
    Rect out { 0, 0, 0, 0 };
    // All four corners are needed because rotation or skew can make any of them the extreme. The
    // first corner seeds the box, so the zeros above never widen it.
    for (int i = 0; i < 4; ++i) {
        double x = a * xs[i] + c * ys[i] + tx;
        double y = b * xs[i] + d * ys[i] + ty;
        if (i == 0) {
            out = { x, y, x, y };
            continue;
        }
        out.xmin = std::min(out.xmin, x);
        out.xmax = std::max(out.xmax, x);
        out.ymin = std::min(out.ymin, y);
        out.ymax = std::max(out.ymax, y);
    }
    return out;
}

int32_t stageVideoPlaneCount(bool stageVideoAllowed, VideoPlaneTarget* context, bool hardwarePlanesDisabled,
                             int32_t contentVersion)
{
    if (!stageVideoAllowed)
        return 0;
    if (context && !hardwarePlanesDisabled) {
        int32_t planes = std::max(context->maxVideoPlanes(), 0);
        if (planes != 0)
            return planes;
    }
    // Reached with no context, with hardware planes disabled, or when the context reports none.
    // Disabled hardware gives 1 at any version; otherwise version 26 gives 1 and version 25 gives
    // 0.
    return hardwarePlanesDisabled || versions::offersSoftwareVideoPlane(contentVersion) ? 1 : 0;
}

render::SRECT mapStageVideoViewport(const double viewport[4], bool visible, const MatrixD& device)
{
    render::SRECT zero { 0, 0, 0, 0 };
    // Written as negated comparisons so that a NaN coordinate also yields the zero rectangle.
    if (!visible || !(viewport[2] - viewport[0] > 0) || !(viewport[3] - viewport[1] > 0))
        return zero;
    // A stage pixel is 20 twips, so the scale terms grow by 20 while tx and ty, already in device
    // units, stay as they are. With a = 0.2 and tx = 5, x = 10 maps to 0.2 * 20 * 10 + 5 = 45.
    MatrixD twips = device;
    twips.a *= 20;
    twips.b *= 20;
    twips.c *= 20;
    twips.d *= 20;
    MatrixD::Rect r = twips.transformRect({ viewport[0], viewport[1], viewport[2], viewport[3] });
    return { nearest(r.xmin), nearest(r.xmax), nearest(r.ymin), nearest(r.ymax) };
}

void StageVideoPlanes::update(std::vector<StageVideoEntry>& entries, VideoPlaneTarget* context,
                              bool hardwarePlanesDisabled, const MatrixD& device)
{
    // The pointers lead into the caller's vector and are used only during this call.
    std::vector<StageVideoEntry*> listed;
    for (StageVideoEntry& e : entries)
        listed.push_back(&e);
    update(listed, context, hardwarePlanesDisabled, device);
}

void StageVideoPlanes::update(const std::vector<StageVideoEntry*>& entries, VideoPlaneTarget* context,
                              bool hardwarePlanesDisabled, const MatrixD& device)
{
    struct Placed {
        VideoPlane* plane;
        int32_t depth;
        int32_t index;
    };
    std::vector<Placed> placed;
    for (size_t i = 0; i < entries.size(); ++i) {
        StageVideoEntry& e = *entries[i];
        // Entries without a plane are still mapped, but they take no position in the order.
        e.mapped = mapStageVideoViewport(e.viewport, e.visible, device);
        if (!e.plane)
            continue;
        e.plane->setDestination(e.mapped);
        e.plane->setViewport(
            { nearest(e.viewport[0]), nearest(e.viewport[2]), nearest(e.viewport[1]), nearest(e.viewport[3]) });
        e.plane->setPanZoom(e.panZoom);
        placed.push_back({ e.plane, e.depth, int32_t(i) });
    }
    // A stable sort keeps equal depths in list order, so overlapping videos do not swap places
    // between updates. Depths 2, 0, 2 become entries 1, 0, 2.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& l, const Placed& r) { return l.depth < r.depth; });

    m_composited = nullptr;
    m_taken.clear();
    int32_t count = int32_t(placed.size());
    for (int32_t position = 0; position < count; ++position) {
        VideoPlane* plane = placed[position].plane;
        plane->setZOrder(position);
        // The context is offered contextPlane(), which may differ from the plane itself; m_taken
        // records the offered one, and forget therefore compares against both.
        VideoPlane* offered = plane->contextPlane();
        bool taken = !hardwarePlanesDisabled && context && context->attachPlane(position, offered);
        // Only the lowest plane can fall back to compositing; a refused plane at a higher position
        // just leaves a null slot.
        if (position == 0 && !taken)
            m_composited = plane;
        m_taken.push_back(taken ? offered : nullptr);
        plane->updateGeometry(true);
    }
    // Drops positions left from a longer previous list: going from 3 planes to 1 detaches 1 and 2.
    // m_attached still holds the old count here, so it is updated afterwards.
    for (int32_t position = count; position < m_attached; ++position)
        detach(context, position);
    m_attached = count;
}

void StageVideoPlanes::forget(const VideoPlane* plane, VideoPlaneTarget* context)
{
    if (!plane)
        return;
    if (plane == m_composited)
        m_composited = nullptr;
    const VideoPlane* offered = plane->contextPlane();
    // detach only nulls a slot and never shortens m_taken, so the loop may go on while detaching.
    // Null slots are skipped so that a null contextPlane() cannot match them.
    for (size_t position = 0; position < m_taken.size(); ++position)
        if (m_taken[position] && (m_taken[position] == plane || m_taken[position] == offered))
            detach(context, int32_t(position));
}

void StageVideoPlanes::clear(VideoPlaneTarget* context)
{
    // Detaching position 0 also resets the composited plane, so it needs no separate reset here.
    for (int32_t position = 0; position < m_attached; ++position)
        detach(context, position);
    m_attached = 0;
    m_taken.clear();
}

void StageVideoPlanes::detach(VideoPlaneTarget* context, int32_t position)
{
    if (context)
        context->detachPlane(position);
    if (position == 0)
        m_composited = nullptr;
    // update may pass positions beyond the rebuilt list; those reach the context but have no slot
    // to clear.
    if (position >= 0 && position < int32_t(m_taken.size()))
        m_taken[size_t(position)] = nullptr;
}

StageVideoSourceRect stageVideoSourceRect(const render::SRECT& viewport, const render::SRECT* clip, int32_t w, int32_t h,
                                          const double panZoom[4], bool wholeVideoMode)
{
    render::SRECT shown = viewport;
    if (clip)
        render::SRECT::intersect(shown, viewport, *clip);
    double sx = 1, sy = 1;
    if (!wholeVideoMode) {
        // The subtraction is done in doubles, so extreme coordinates cannot overflow. An empty
        // clipped side keeps a factor of 1 instead of dividing by zero.
        const double shownWidth = double(shown.xmax) - shown.xmin, shownHeight = double(shown.ymax) - shown.ymin;
        sx = shownWidth > 0 ? (double(viewport.xmax) - viewport.xmin) / shownWidth : 1;
        sy = shownHeight > 0 ? (double(viewport.ymax) - viewport.ymin) / shownHeight : 1;
    }
    StageVideoSourceRect out;
    out.width = base::saturatingToInt32(std::trunc(sx * w) / panZoom[2]);
    out.height = base::saturatingToInt32(std::trunc(sy * h) / panZoom[3]);
    // Half the rest centres the part, and pan shifts it by up to that half. Unclipped, with w =
    // 640 and zoom 2, the width is 320 and x is 160; pan 1 moves x to 320, the right edge, and pan
    // -1 to 0.
    out.x = (w - out.width) / 2 + base::saturatingToInt32(panZoom[0] * (w - out.width) / 2);
    out.y = (h - out.height) / 2 + base::saturatingToInt32(panZoom[1] * (h - out.height) / 2);
    return out;
}

const char* colourSpaceName(int32_t index)
{
    static constexpr const char* kNames[22] = {
        "BT.601", "BT.709", "SMP240M", "USFCC", "Custom", "Unknown", "RGB", "Unknown", "Unknown", "Unknown", "Unknown",
        "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "BT.601 full range", "BT.709 full range",
        "SMP240M full range", "USFCC full range", "Custom full range", "None",
    };
    return index >= 0 && index < 22 ? kNames[index] : "Unknown";
}

// Full-range variants start at 16 and so fail this test, as do "Custom" (4) and negative indices.
bool softwareColourSpace(int32_t index) { return index >= 0 && index <= 3; }

} // namespace coreplayer
