// Small services: bitmap limits, the cursor switch and the cross-domain cache.

#include "player/core/player/CorePlayer.h"

#include "platform/files/CTFileManager.h"
#include "player/core/config/GlobalsSettings.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/SettingsManager.h"
#include "player/core/services/BitmapLimits.h"
#include "player/core/services/CrossDomainCache.h"

namespace coreplayer {

bool CorePlayer::isBitmapSizeValid(int64_t width, int64_t height)
{
    // The content's version picks the rule, so the answer depends on the movie and not on the
    // player alone.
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

// Returns the visibility from before the call, so a caller can restore it later.
bool CorePlayer::setCursorVisible(bool visible)
{
    bool wasVisible = !m_cursorHidden;
    // While deferral is on, a hide is only noted: m_cursorHidden stays as it was, so a second hide
    // still returns true. A show is never deferred.
    if (!visible && m_cursorDeferral) {
        m_cursorHidePending = true;
        return wasVisible;
    }
    // Reached by any show, which thereby cancels a hide still pending.
    m_cursorHidePending = false;
    m_cursorHidden = !visible;
    // With a window its View decides the cursor (the Mouse class asks it).
    if (!focusWindow() && !m_mainView)
        setPlatformCursor(visible ? 1 : 0);
    return wasVisible;
}

uint64_t CorePlayer::crossDomainCacheLimit()
{
    const GlobalsSettings& settings = m_globals.settings();
    AssetCacheLimitInputs inputs;
    inputs.localFileReadDisabled = settings.localFileReadDisable;
    // Without an administrator's value the field keeps its default. Note the units: megabytes
    // here, kilobytes for the user's setting.
    if (settings.assetCacheSizeSet)
        inputs.adminMegabytes = settings.assetCacheSize;
    inputs.userKilobytes = m_settingsManager->getInt("secureCrossDomainCacheSize");
    return assetCacheLimitBytes(inputs);
}

CrossDomainCache& CorePlayer::crossDomainCache()
{
    // Made on first use. The limit is handed over as a callback, which reads the settings afresh
    // whenever it is called.
    if (!m_crossDomainCache)
        m_crossDomainCache = std::make_unique<CrossDomainCache>(m_globals.fileManager().runtimeTemporaryDirectory(), "AssetCache",
                                                                [this] { return crossDomainCacheLimit(); });
    return *m_crossDomainCache;
}

} // namespace coreplayer
