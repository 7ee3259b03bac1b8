#pragma once
// Plays the finger lines of an input file (FingerInputLines.h) into a
// stage view, headless: the run loop's manual clock is moved to each
// line's time first, so the view's tap windows expire as they would. The
// lines of one time and one word are one touch call; tap counts are
// TapCounter's.

#include "base/Clock.h"
#include "platform/runloop/RunLoop.h"
#include "player/session/replay/FingerInputLines.h"
#include "player/session/replay/InputScript.h"
#include "shell/view/CTStageView.h"
#include "shell/view/TapCounter.h"

#include <algorithm>
#include <vector>

namespace shell {

class FingerLines {
public:
    FingerLines(CTStageView& view, platform::RunLoop& loop, base::ManualClock& clock);

    // Plays every finger line (other lines are skipped), then runs the
    // loop up to 'untilMs' (the timers still due by then fire).
    void play(const std::vector<coreplayer::InputLine>& lines, int64_t untilMs);
    // The clock was moved to 'ms' by its owner: later lines advance it from
    // there, not from the last line played.
    void syncTo(int64_t ms) { m_nowMs = std::max(m_nowMs, ms); }

private:
    struct Down {
        int32_t finger;
        CTTouch touch;
    };
    void advanceTo(int64_t ms);
    void call(coreplayer::FingerAction::Kind kind, std::vector<CTTouch> touches);

    CTStageView& m_view;
    platform::RunLoop& m_loop;
    base::ManualClock& m_clock;
    int64_t m_nowMs = 0;
    std::vector<Down> m_down;
    TapCounter m_taps;
};

} // namespace shell
