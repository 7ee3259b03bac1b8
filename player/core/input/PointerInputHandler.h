#pragma once
// The player's pointer entry points as the platform view calls them
// (CorePlayer::handleMouseEvent, handleTouchEvent, handleGestureEvent):
// the records they take and the handler that the events layer installs
// on the player (PointerInput, player/events/pointer).
//
// Mouse action codes: 1 moved, 11 moved relative (the event's movement
// fields get x and y), 2 refresh the roll-over state at a point, 5 refresh
// over nothing, 3/4 left down/up, 6/7 right, 8/9 middle, 10 a platform
// double click; others are ignored. Points are view twips (pixels × 20).
// A click count of -1 asks the player to detect double clicks itself.

#include <cstdint>
#include <vector>

namespace coreplayer {

class DisplayList;
class SObject;

namespace mouse {
enum : int32_t {
    kMove = 1,
    kRefresh = 2,
    kLeftDown = 3,
    kLeftUp = 4,
    kRefreshOverNothing = 5,
    kRightDown = 6,
    kRightUp = 7,
    kMiddleDown = 8,
    kMiddleUp = 9,
    kDoubleClick = 10,
    kMoveRelative = 11,
};
} // namespace mouse

// One touch or stylus sample. 'stage' is a set of phases.
struct TouchEventData {
    static constexpr uint32_t kMove = 0x01;
    static constexpr uint32_t kBegin = 0x02;
    static constexpr uint32_t kEnd = 0x04;
    static constexpr uint32_t kHoverMove = 0x08;
    static constexpr uint32_t kHoverBegin = 0x10;
    static constexpr uint32_t kHoverEnd = 0x20;

    double timestamp = 0;
    int32_t id = 0;
    bool primaryPoint = false;
    float x = 0;   // view twips
    float y = 0;
    float sizeX = 0;
    float sizeY = 0;
    float pressure = 0;
    uint32_t stage = 0;
    // The coalesced samples: x, y (view pixels) and pressure triples.
    std::vector<float> samples;
};

// One gesture event: its type ("gestureZoom", "gesturePan", ...), its point
// (view twips) and its phase (0 for the first event of a gesture), the
// phase the event names ("begin", "update", "end", "all"; null for none)
// and, for a transform gesture (zoom, rotate, pan, swipe), its steps.
struct GestureData {
    const char* type = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t phase = 0;
    const char* phaseName = nullptr;
    bool transform = false;
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0;   // degrees
    double offsetX = 0;
    double offsetY = 0;
};

class PointerInputHandler {
public:
    virtual ~PointerInputHandler() = default;
    // True when at least one event was dispatched; 'prevented' (may be
    // null) receives the default-prevented answer of a button-down event.
    virtual bool handleMouseEvent(DisplayList* list, int32_t code, int32_t x, int32_t y, int32_t clickCount,
                                  bool* prevented) = 0;
    virtual bool handleTouchEvent(DisplayList* list, const TouchEventData& sample, bool* prevented) = 0;
    virtual bool handleGestureEvent(DisplayList* list, const GestureData& gesture, bool* prevented) = 0;
    // The mouse drag of 'node' from the last pointer position, limited by
    // the bounds (pixels, either order) when given; ending it records the
    // node's drop target.
    virtual void startDrag(SObject* node, bool lockCenter, bool hasBounds, double left, double top, double right,
                           double bottom) = 0;
    virtual void stopDrag() = 0;
    // Forgets the last press (and its click time) once it is older than
    // the double-click time at 'nowMs' (player clock); every tick asks.
    virtual void forgetStalePress(int64_t nowMs) { }
    virtual bool dragging() const = 0;
    // The pointer's last position (global twips) into 'x' and 'y'; (0, 0)
    // before any pointer input.
    virtual void pointerPosition(int32_t& x, int32_t& y) const
    {
        x = 0;
        y = 0;
    }
    // The drag of live touch point 'touchId' (other ids are ignored), as
    // the mouse drag but from the point's present position; stopping it
    // records the node's drop target at the point.
    virtual void startTouchDrag(int32_t touchId, SObject* node, bool lockCenter, bool hasBounds, double left, double top,
                                double right, double bottom) = 0;
    virtual void stopTouchDrag(int32_t touchId) = 0;
    // The node the touch point drags follows (x, y) (view twips); false
    // when the point drags nothing.
    virtual bool updateTouchDrag(int32_t touchId, int32_t x, int32_t y) = 0;
};

} // namespace coreplayer
