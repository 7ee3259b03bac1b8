/*
 * Answers the platform-dependent getters for the class object that owns it: printing goes back to
 * the owner's legacy lookup, while the touchscreen type is a number turned into a fixed name.
 */
#include "player/system/script/CapabilitiesSupport.h"

#include "platform/device/DeviceProfile.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/system/script/CapabilitiesClass.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreStrings.h"

namespace qorex {

bool PlayerCapabilitiesSupport::hasPrinting() { return m_owner->getBooleanCapability("hasPrinting"); }

String* PlayerCapabilitiesSupport::touchscreenType()
{
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(m_owner->toplevel());
    coreplayer::PlayerOxmCore* core = toplevel->playerCore();
    coreplayer::CorePlayer* player = core->corePlayer();
    // The player's own kind wins. The device profile is consulted only without a player, and that
    // call may load the profile from the environment.
    int32_t kind = player ? touchscreenTypeOf(*player) : core->deviceProfile().touchscreenKind;
    return CoreStrings::of(m_owner->core()).internStringLatin1(touchscreenTypeName(kind));
}

const char* PlayerCapabilitiesSupport::touchscreenTypeName(int32_t kind)
{
    switch (kind) {
    case 1:
        return "finger";
    case 2:
        return "stylus";
    default:
        return "none";
    }
}

} // namespace qorex
