#include "player/events/broadcast/InstalledBroadcasts.h"

#include "player/core/player/CorePlayer.h"

namespace coreplayer {

InstalledBroadcasts::InstalledBroadcasts(CorePlayer& player, PlayerOxmCore& core, DisplayList& list)
    : m_player(player), m_list(list), m_formerCore(player.oxmCore()), m_hooks(&core, &m_lists)
{
    m_lists.add(&list);
    m_player.setOxmCore(&core);
    m_player.setBroadcastHooks(&m_hooks);
}

InstalledBroadcasts::~InstalledBroadcasts()
{
    m_player.setBroadcastHooks(nullptr);
    m_player.setOxmCore(m_formerCore);
    m_lists.remove(&m_list);
}

} // namespace coreplayer
