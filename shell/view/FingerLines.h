#pragma once
// Plays the finger lines of an input file (FingerInputLines.h) into a
// stage view, headless: the run loop's manual clock is moved to each
// line's time first, so the view's tap windows expire as they would. The
// lines of one time and one word are one touch call. A finger that begins
// alone within 0.5 s and 16 points of the lift of a one-finger tap counts
// as that tap's next one (tapCount 2 for a double tap).

#include "base/Clock.h"
#include "platform/runloop/RunLoop.h"
#include "player/session/replay/InputScript.h"
#include "shell/view/CTStageView.h"

#include <vector>

namespace shell {

class FingerLines {
public:
    static constexpr int64_t kMultiTapMillis = 500;
    static constexpr float kMultiTapPoints = 16;

    FingerLines(CTStageView& view, platform::RunLoop& loop, base::ManualClock& clock);

    // Plays every finger line (other lines are skipped), then runs the
    // loop up to 'untilMs' (the timers still due by then fire).
    void play(const std::vector<coreplayer::InputLine>& lines, int64_t untilMs);

private:
    struct Down {
        int32_t finger;
        CTTouch touch;
    };
    void advanceTo(int64_t ms);
    void call(int kind, std::vector<CTTouch> touches);

    CTStageView& m_view;
    platform::RunLoop& m_loop;
    base::ManualClock& m_clock;
    int64_t m_nowMs = 0;
    std::vector<Down> m_down;
    // The last one-finger tap: its lift time, point and count.
    bool m_hasTap = false;
    int64_t m_tapMs = 0;
    ViewPoint m_tapPoint;
    int32_t m_tapCount = 0;
    bool m_sequenceHadOneFinger = true;
};

} // namespace shell
