#include "player/core/clock/PlayerClock.h"

#include "base/Clock.h"

namespace coreplayer {

PlayerClock::PlayerClock(const base::Clock& clock, uint64_t startNanos)
    : m_clock(&clock)
    , m_startNanos(startNanos)
{
}

int64_t PlayerClock::roundMicrosToMs(int64_t micros)
{
    // Floor division keeps the rounding the same on both sides of 0.
    int64_t shifted = micros + 500;
    int64_t q = shifted / 1000;
    if (shifted % 1000 < 0)
        --q;
    return q;
}

int64_t PlayerClock::nowMs() const
{
    uint64_t now = m_clock->nowMicros();
    uint64_t start = m_startNanos / 1000;
    int64_t micros = now >= start ? int64_t(now - start) : -int64_t(start - now);
    return roundMicrosToMs(micros);
}

int32_t PlayerClock::scriptTime(int64_t ms)
{
    // Rounded before the reduction, so 2^31 itself is never answered.
    int64_t r = ms % kScriptWrap;
    if (r < 0)
        r += kScriptWrap;
    return int32_t(r);
}

} // namespace coreplayer
