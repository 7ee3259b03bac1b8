#pragma once
// What a View asks of the player's input dispatch: hit testing, button
// states, the script and legacy events of pointer, touch and gesture
// input, and dragging. The player installs the host that dispatches; the
// defaults here take nothing (no display objects are reached).

#include <cstdint>

namespace coreplayer {

class DisplayList;
class SObject;
struct GestureRecord;
struct TouchSample;

class ViewInputHost {
public:
    // Mouse action codes.
    static constexpr int kMove = 1;
    static constexpr int kRefreshAtPoint = 2;
    static constexpr int kDown = 3;
    static constexpr int kUp = 4;
    static constexpr int kDoubleClick = 10;
    static constexpr int kSyntheticMove = 11;
    // Clip-event flags.
    static constexpr int kClipMouseMove = 8;
    static constexpr int kClipMouseDown = 16;
    static constexpr int kClipMouseUp = 32;
    static constexpr int kClipKeyDown = 64;
    static constexpr int kClipKeyUp = 128;

    virtual ~ViewInputHost() = default;

    // Hit-tests (x, y) (view pixels), computes over/out and roll over/out
    // and dispatches the mouse events of 'code'.
    virtual bool handleMouseEvent(DisplayList& list, int code, int32_t x, int32_t y, int clickCount) { return false; }
    // 'delta' in lines, positive away from the user.
    virtual bool handleMouseWheel(DisplayList& list, int32_t x, int32_t y, int32_t delta) { return false; }
    virtual bool handleTouchEvent(DisplayList& list, const TouchSample& touch) { return false; }
    virtual bool handleGestureEvent(DisplayList& list, const GestureRecord& gesture) { return false; }
    // The topmost node under (x, y), or null.
    virtual SObject* hitTest(DisplayList& list, int32_t x, int32_t y) { return nullptr; }
    // 1 when the states changed.
    virtual int updateButtonState(DisplayList& list, SObject* node, bool pressed, int mode) { return 0; }
    // The queued actions, then the URL requests.
    virtual void doActions() { }
    virtual bool broadcastClipEvent(int flag) { return false; }
    // The method of every legacy listener of the built-in object.
    virtual bool broadcastLegacyEvent(const char* object, const char* method) { return false; }
    virtual bool dragActive() { return false; }
    virtual void updateDrag(int32_t x, int32_t y) { }
    // False when the touch point drags nothing.
    virtual bool updateTouchDrag(int32_t touchId, int32_t x, int32_t y) { return false; }
};

} // namespace coreplayer
