#include "player/accessibility/script/AccessibilityClass.h"

#include "player/core/player/CorePlayer.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"

namespace qorex {

void AccessibilityClass::sendEvent(DisplayObject*, uint32_t, uint32_t, bool)
{
    toplevel()->throwIllegalOperationError(coreplayer::kFeatureNotAvailable);
}

void AccessibilityClass::updateProperties()
{
    coreplayer::CorePlayer* player = static_cast<coreplayer::PlayerToplevel*>(toplevel())->playerCore()->corePlayer();
    if (!player || player->rootPlayer() == player)
        toplevel()->throwIllegalOperationError(coreplayer::kFeatureNotAvailable);
}

} // namespace qorex
