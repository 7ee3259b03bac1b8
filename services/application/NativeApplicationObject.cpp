#include "services/application/NativeApplicationObject.h"

#include "player/events/helpers/EventHelpers.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <cstring>

namespace coreplayer {

namespace {

constexpr const char* kNetworkChange = "networkChange";

} // namespace

NativeApplicationObject::~NativeApplicationObject()
{
    if (m_registeredWith)
        m_registeredWith->removeNetworkChangeTarget(this);
}

void NativeApplicationObject::listenerAdded(qorex::String* type)
{
    if (m_registeredWith || !type || !qorex::String::equalsLatin1(type, kNetworkChange, int32_t(std::strlen(kNetworkChange))))
        return;
    CorePlayer* player = playerCore() ? playerCore()->corePlayer() : nullptr;
    if (!player)
        return;
    player->ensureNetworkDetector();
    player->addNetworkChangeTarget(this);
    m_registeredWith = player;
}

void NativeApplicationObject::dispatchNetworkChange()
{
    dispatchSimpleEvent(this, qorex::CoreStrings::of(core()).internConstantString(kNetworkChange), false, false);
}

} // namespace coreplayer
