/*
 * Answers accessibility calls by throwing, where updateProperties first looks up the current
 * player to decide whether to throw or do nothing.
 */
#include "player/accessibility/script/AccessibilityClass.h"

#include "player/core/player/PlayerFacts.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"

namespace qorex {

void AccessibilityClass::sendEvent(DisplayObject*, uint32_t, uint32_t, bool)
{
    toplevel()->throwIllegalOperationError(coreplayer::kFeatureNotAvailable);
}

void AccessibilityClass::updateProperties()
{
    coreplayer::CorePlayer* player = corePlayerOf(static_cast<coreplayer::PlayerToplevel*>(toplevel())->playerCore());
    // The null test must come first, because rootPlayerOf is given the dereferenced player.
    if (!player || rootPlayerOf(*player) == player)
        toplevel()->throwIllegalOperationError(coreplayer::kFeatureNotAvailable);
}

} // namespace qorex
