/*
 * Reads the Stage's display state and full-screen size from the view, and turns a display state
 * request into an error code or one switchFullScreen call. The checks run in order and the first
 * to fail picks the code, before the view is asked to switch. The worker variant puts a window
 * check in front of the shared ones.
 */
#include "player/display/stagesupport/StageSupport.h"

#include <algorithm>
#include <cmath>

namespace coreplayer {

StageSupport::DisplayState StageSupportCommon::displayState() const
{
    if (!m_view.isFullScreen())
        return DisplayState::Normal;
    return m_view.isInteractiveFullScreen() ? DisplayState::FullScreenInteractive : DisplayState::FullScreen;
}

int32_t StageSupportCommon::setDisplayState(DisplayState state)
{
    const bool on = state != DisplayState::Normal;
    if (on && m_view.settingsDialogVisible())
        return kSettingsDialogVisible;
    if (m_view.contentRefusesFullScreen())
        return kFullScreenNotAllowed;
    // While a switch is running, only a request that agrees with what isFullScreen() reports goes
    // on; the opposite direction is refused until it ends.
    if (m_view.isChangingFullScreen() && on != m_view.isFullScreen())
        return kFullScreenNotAllowed;
    // The administrator's setting never applies to application content.
    const bool forbidden = m_view.administratorForbidsFullScreen() && !m_view.callerInApplicationSandbox();
    if (state == DisplayState::FullScreenInteractive && (!m_view.permitsInteractiveFullScreen() || forbidden))
        return kFullScreenNotAllowed;
    // Plain full screen is content with either permission, while the interactive state above needs
    // its own.
    if (state == DisplayState::FullScreen && (!(m_view.permitsFullScreen() || m_view.permitsInteractiveFullScreen()) || forbidden))
        return kFullScreenNotAllowed;
    if (on && !m_view.callerPrivileged())
        return kFullScreenNotAllowed;
    m_view.switchFullScreen(on, state == DisplayState::FullScreenInteractive);
    if (m_view.permitsInteractiveFullScreen())
        m_view.clearInteractiveFullScreenBlock();
    return 0;
}

bool StageSupportCommon::allowsFullScreen() const
{
    return (m_view.permitsFullScreen() || m_view.permitsInteractiveFullScreen()) && !m_view.administratorForbidsFullScreen();
}

int32_t StageSupportCommon::fullScreenSize(bool width) const
{
    int32_t w = 0, h = 0;
    m_view.devicePixelSize(w, h);
    // Device pixels to stage pixels, ties to even (the default rounding mode).
    const float scale = m_displayScale > 0 ? m_displayScale : 1.0f;
    // At scale 2, 1125 device pixels are 562.5 and give 562, while 1127 are 563.5 and give 564.
    const int32_t sw = int32_t(std::nearbyint(float(w) / scale));
    const int32_t sh = int32_t(std::nearbyint(float(h) / scale));
    // With sw 800 and sh 600, setting 1 answers width 600 and height 800.
    switch (m_view.aspectSetting()) {
    case 0: return width ? sw : sh;
    case 1: return width ? std::min(sw, sh) : std::max(sw, sh);
    case 2: return width ? std::max(sw, sh) : std::min(sw, sh);
    default: return 0;
    }
}

int32_t WorkerStageSupport::setDisplayState(DisplayState state)
{
    // A missing callback counts as a closed window.
    if (!m_windowOpen || !m_windowOpen(m_stage))
        return kWindowClosed;
    return StageSupportCommon::setDisplayState(state);
}

} // namespace coreplayer
