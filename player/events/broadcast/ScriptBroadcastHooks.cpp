#include "player/events/broadcast/ScriptBroadcastHooks.h"

#include "player/display/list/DisplayListManager.h"
#include "player/events/broadcast/ScriptBroadcasts.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/coreservices/CoreStrings.h"

namespace coreplayer {

// A list added or removed by a listener ends the walk (the iterator is
// registered with the manager).
void ScriptBroadcastHooks::enterFrame()
{
    if (!m_lists)
        return;
    DisplayListIterator lists(*m_lists, true);
    while (DisplayList* list = lists.next())
        broadcastEnterFrame(m_core, *list);
}

void ScriptBroadcastHooks::activate(bool active) { broadcastActivate(m_core, active); }

void ScriptBroadcastHooks::throttle(const char* state, double targetFrameRate)
{
    broadcastThrottle(m_core, m_core->strings().internStringLatin1(state), targetFrameRate);
}

} // namespace coreplayer
