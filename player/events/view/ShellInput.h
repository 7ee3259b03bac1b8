#pragma once
// How a platform shell hands pointer, touch and gesture input to its View:
// a press is a forced move and a press with click count 1, a release a
// release with count 1, a double tap a double click with count 2. Touch
// samples go to the View while the player's input mode is touch points,
// gestures while it is gestures; with mapTouchToMouse on, the primary
// touch also drives the mouse.

#include <cstdint>

namespace coreplayer {

class View;
struct GestureRecord;
struct TouchSample;

class ShellInput {
public:
    // The player's input modes.
    static constexpr int kModeNone = 0;
    static constexpr int kModeTouchPoint = 1;
    static constexpr int kModeGesture = 2;

    explicit ShellInput(View& view) : m_view(view) { }

    // A desktop shell without a double-tap recogniser lets the player
    // count clicks (press and release carry click count -1) and sends no
    // double clicks of its own; its press at the last mouse point is not
    // preceded by a forced move (the pointer is there already).
    void setPlayerCountsClicks(bool on) { m_clickCount = on ? -1 : 1; }

    bool move(int32_t x, int32_t y);
    bool press(int32_t x, int32_t y);
    bool release(int32_t x, int32_t y);
    bool doubleClick(int32_t x, int32_t y);
    bool wheel(int32_t x, int32_t y, int32_t delta);
    bool touch(const TouchSample& sample);
    // A record carrying both the begin and the end bit is handed over as
    // two records, the begin first.
    bool gesture(const GestureRecord& record);

private:
    bool oneGesture(GestureRecord record);

    View& m_view;
    int m_clickCount = 1;
};

} // namespace coreplayer
