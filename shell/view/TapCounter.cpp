/*
 * Counts taps across two calls: end stores the tap once no finger is left down, and the next begin
 * compares against it.
 */
#include "shell/view/TapCounter.h"

#include <cmath>

namespace shell {

int32_t TapCounter::begin(size_t alreadyDown, size_t began, ViewPoint point, int64_t ms)
{
    if (began == 0)
        return 1;
    m_oneFinger = alreadyDown == 0 && began == 1;
    // Both limits are inclusive: after a tap of count 1 lifted at 1000 ms, 1500 ms gives 2, 1501
    // ms gives 1.
    if (m_oneFinger && m_hasTap && ms - m_tapMs <= kMultiTapMillis
        && std::hypot(point.x - m_tapPoint.x, point.y - m_tapPoint.y) <= kMultiTapPoints)
        return m_tapCount + 1;
    return 1;
}

void TapCounter::end(size_t leftDown, size_t ended, ViewPoint point, int64_t ms, int32_t tapCount)
{
    if (leftDown != 0 || ended == 0)
        return;
    m_hasTap = m_oneFinger && ended == 1;
    m_tapMs = ms;
    m_tapPoint = point;
    m_tapCount = tapCount;
}

} // namespace shell
