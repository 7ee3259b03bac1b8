#pragma once
// The player's one clock. It reads an injectable base::Clock (the system's
// monotonic clock, or a base::ManualClock in headless and deterministic
// runs) relative to the process start stamp. The frame driver, script-time
// accounting and every internal time use the 64-bit millisecond reading;
// only getTimer, which scripts see, wraps below 2^31.

#include <cstdint>

namespace base { class Clock; }

namespace coreplayer {

class PlayerClock {
public:
    static constexpr int64_t kScriptWrap = int64_t(1) << 31;

    // 'startNanos' is the clock reading taken as time 0.
    PlayerClock(const base::Clock& clock, uint64_t startNanos);

    // Milliseconds since the start stamp, from whole microseconds, rounded
    // half up; negative while the clock reads before the stamp.
    int64_t nowMs() const;
    // nowMs reduced into [0, 2^31): the script-visible timer.
    int32_t getTimer() const { return scriptTime(nowMs()); }

    static int32_t scriptTime(int64_t ms);
    static int64_t roundMicrosToMs(int64_t micros);

    const base::Clock& source() const { return *m_clock; }
    uint64_t startNanos() const { return m_startNanos; }

private:
    const base::Clock* m_clock;
    uint64_t m_startNanos;
};

} // namespace coreplayer
