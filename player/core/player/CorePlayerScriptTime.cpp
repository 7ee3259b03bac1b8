// The alert hand-over and the redraw-region switch.

#include "player/core/player/CorePlayer.h"

namespace coreplayer {

int CorePlayer::showAlert(const char* title, const char* message, int flag)
{
    // Without an action thread every caller is on the main thread.
    return showPlatformAlert(title, message, flag);
}

void CorePlayer::setShowRedrawRegions(bool on)
{
    if (m_showRedrawRegions && !on)
        ++m_wholeStageRepaints;   // every display list is invalidated as a whole
    m_showRedrawRegions = on;
}

} // namespace coreplayer
