#pragma once
// The mouse as fingers of the stage view, for a desktop without a
// touchscreen. Button 1 is one finger: its press begins it, drags move it,
// its release ends it, and the press's click count is its tap count. With
// Control held at the press a second finger begins at the same point and
// moves mirrored about it (a pinch, and a twist when the drag turns); with
// Shift held it moves together with the first (a pan). Points are view
// points.

#include "shell/view/CTStageView.h"

#include <cstdint>

namespace shell {

class MouseFingers {
public:
    // The fingers' identities, apart from any touchscreen's.
    static constexpr uint64_t kFirstFinger = ~uint64_t(0);
    static constexpr uint64_t kSecondFinger = ~uint64_t(0) - 1;

    enum class Mode { kNone, kOne, kMirrored, kTogether };

    explicit MouseFingers(CTStageView& view) : m_view(view) { }

    void press(ViewPoint point, double timestamp, int32_t clicks, bool control, bool shift);
    // A drag while the button is down; other moves are ignored.
    void drag(ViewPoint point);
    void release(ViewPoint point);
    // The window lost the button (focus lost, window closed): the fingers
    // are cancelled where they are.
    void cancel();

    Mode mode() const { return m_mode; }

private:
    std::vector<CTTouch> fingersAt(ViewPoint point) const;

    CTStageView& m_view;
    Mode m_mode = Mode::kNone;
    ViewPoint m_press;
    ViewPoint m_last;
    double m_timestamp = 0;
    int32_t m_clicks = 1;
};

} // namespace shell
