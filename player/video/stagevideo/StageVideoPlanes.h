#pragma once
// How a View places its stage videos: the number of planes the window
// offers, the mapping of each entry's viewport into device sub-samples, and
// the ordering of the entries' planes by depth, each offered to the display
// context in turn. The plane at position 0 that the context does not take
// is composited by the display list itself. Nothing here touches collected
// objects; the entries are the View's plain records of its StageVideos.

#include "render/raster/primitives/SRect.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace coreplayer {

class SObject;
class VideoPlane;

// A 2-D affine matrix in doubles: x' = a x + c y + tx, y' = b x + d y + ty.
struct MatrixD {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr double kEmpty = 134217727.0;
    struct Rect {
        double xmin, ymin, xmax, ymax;
    };
    // The bounding box of the four mapped corners; a rectangle with any
    // coordinate kEmpty stays all kEmpty.
    Rect transformRect(const Rect& r) const;
};

// The display context's side of plane attachment.
class VideoPlaneTarget {
public:
    virtual ~VideoPlaneTarget() = default;
    virtual int32_t maxVideoPlanes() { return 0; }
    // False when the context does not take the plane at that position.
    virtual bool attachPlane(int32_t position, VideoPlane* plane) { return false; }
    virtual void detachPlane(int32_t position) { }
};

struct StageVideoEntry {
    double viewport[4] = { 0, 0, 0, 0 };   // left, top, right, bottom in stage pixels
    double panZoom[4] = { 0, 0, 1, 1 };
    int32_t depth = 0;
    bool visible = true;
    VideoPlane* plane = nullptr;
    render::SRECT mapped;
    SObject* node = nullptr;   // the placeholder display node
};

// Planes the window offers: none unless stage video is allowed; the
// context's maximum (negative as 0) when hardware planes are allowed and it
// has any; else 1 with hardware planes disabled or content above version
// 25, otherwise 0.
int32_t stageVideoPlaneCount(bool stageVideoAllowed, VideoPlaneTarget* context, bool hardwarePlanesDisabled,
                             int32_t contentVersion);

// The viewport in device sub-samples through 'device' (twips to device);
// all zero when it has no width or height or the entry is hidden.
render::SRECT mapStageVideoViewport(const double viewport[4], bool visible, const MatrixD& device);

class StageVideoPlanes {
public:
    // Maps every entry, orders the planes by depth (equal depths in list
    // order), sets their geometry and z-order and offers them to 'context'
    // unless hardware planes are disabled; positions past the new count
    // are detached.
    void update(std::vector<StageVideoEntry>& entries, VideoPlaneTarget* context, bool hardwarePlanesDisabled,
                const MatrixD& device);
    // The same over entries kept elsewhere, in list order.
    void update(const std::vector<StageVideoEntry*>& entries, VideoPlaneTarget* context, bool hardwarePlanesDisabled,
                const MatrixD& device);
    // Detaches every attached position.
    void clear(VideoPlaneTarget* context);
    // Detaches one position (the composited plane too, for position 0).
    void detach(VideoPlaneTarget* context, int32_t position);

    VideoPlane* compositedPlane() const { return m_composited; }
    // A plane that goes is composited no more, and the positions where
    // 'context' took it (or the plane offered in its place) are detached,
    // so the context keeps no pointer to it until the next update.
    void forget(const VideoPlane* plane, VideoPlaneTarget* context);
    int32_t attachedCount() const { return m_attached; }
    // By position, the planes the context took (null where it refused or
    // a position was detached since).
    const std::vector<VideoPlane*>& takenPlanes() const { return m_taken; }

private:
    VideoPlane* m_composited = nullptr;
    std::vector<VideoPlane*> m_taken;
    int32_t m_attached = 0;
};

// The part of a w x h video a stage video shows, in the video's pixels.
struct StageVideoSourceRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const StageVideoSourceRect&) const = default;
};

// From the viewport (stage pixels) clipped to 'clip' (null: none): in the
// stream's video mode 1 the whole video is scaled, otherwise the viewport's
// share the clip leaves; each side is divided by its zoom and the part is
// centred, then moved by pan times half the rest. 'panZoom' as in
// StageVideoEntry (pan x, pan y, zoom x, zoom y).
StageVideoSourceRect stageVideoSourceRect(const render::SRECT& viewport, const render::SRECT* clip, int32_t w, int32_t h,
                                          const double panZoom[4], bool wholeVideoMode);

// The name scripts see of a colour-space index (matrix type, plus 16 for
// full range); "Unknown" above 21.
const char* colourSpaceName(int32_t index);
// Whether the software planes show a colour space: the four matrices of the
// software conversion, in video range.
bool softwareColourSpace(int32_t index);

} // namespace coreplayer
