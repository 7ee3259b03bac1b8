// Small services: bitmap limits and the cursor switch.

#include "player/core/player/CorePlayer.h"

#include "player/core/services/BitmapLimits.h"

namespace coreplayer {

bool CorePlayer::isBitmapSizeValid(int64_t width, int64_t height)
{
    return bitmapSizeValidForVersion(contentVersion(), width, height);
}

int32_t CorePlayer::maxBitmapWidth()
{
    return maxBitmapSideForVersion(contentVersion());
}

int32_t CorePlayer::maxBitmapHeight()
{
    return maxBitmapSideForVersion(contentVersion());
}

bool CorePlayer::setCursorVisible(bool visible)
{
    bool wasVisible = !m_cursorHidden;
    if (!visible && m_cursorDeferral) {
        m_cursorHidePending = true;
        return wasVisible;
    }
    m_cursorHidePending = false;
    m_cursorHidden = !visible;
    // With a window its View decides the cursor (the Mouse class asks it).
    if (!focusWindow() && !m_mainView)
        setPlatformCursor(visible ? 1 : 0);
    return wasVisible;
}

} // namespace coreplayer
