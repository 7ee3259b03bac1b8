#pragma once
// The system's tap count of a finger source: a finger that begins alone
// within 0.5 s and 16 points of the lift of a one-finger tap is that tap's
// next one (2 for the second tap of a double tap); any other finger is a
// first tap. A sequence with more than one finger ends the count.

#include "shell/view/Gestures.h"

#include <cstddef>
#include <cstdint>

namespace shell {

class TapCounter {
public:
    static constexpr int64_t kMultiTapMillis = 500;
    static constexpr float kMultiTapPoints = 16;

    // 'began' fingers begin while 'alreadyDown' are down; answers the tap
    // count of the first of them.
    int32_t begin(size_t alreadyDown, size_t began, ViewPoint point, int64_t ms);
    // 'ended' fingers end, 'leftDown' stay; the first ended one's point and count.
    void end(size_t leftDown, size_t ended, ViewPoint point, int64_t ms, int32_t tapCount);

private:
    bool m_oneFinger = true;
    bool m_hasTap = false;
    int64_t m_tapMs = 0;
    ViewPoint m_tapPoint;
    int32_t m_tapCount = 0;
};

} // namespace shell
