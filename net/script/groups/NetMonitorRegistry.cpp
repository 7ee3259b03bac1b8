/*
 * Keeps a player's monitors and script-VM streams in two weak lists and tells the permitted
 * monitors about each new stream. The registry sits in a slot of the player: of() makes it when it
 * is absent, while existing() only looks, so an announcement never creates one. Adding to a full
 * list first sweeps out collected entries, and reading copies the survivors into a plain vector.
 * Such a vector keeps nothing alive, so a caller that may allocate has to hold the objects itself,
 * as announceStream does.
 */
#include "net/script/groups/NetMonitorRegistry.h"

#include "gc/collector/GC.h"
#include "gc/containers/GCList.h"
#include "gc/containers/WeakRefList.h"
#include "net/script/groups/NetMonitorNatives.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/security/SecurityContext.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/events/types/EventTypeIndex.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"

namespace coreplayer {

// Both lists are built by placement new in memory taken from the collector, so a plain delete must
// not be used on them; the destructor undoes the two steps separately.
NetMonitorRegistry::NetMonitorRegistry(CorePlayer& player, KKgc::GC* gc)
    : m_player(player), m_gc(gc),
      m_monitors(new (gc->allocRootMemory(sizeof(KKgc::WeakRefList<NetMonitorObject>)))
              KKgc::WeakRefList<NetMonitorObject>(gc, kInitialCapacity)),
      m_streams(new (gc->allocRootMemory(sizeof(KKgc::WeakRefList<qorex::OxmObject>)))
              KKgc::WeakRefList<qorex::OxmObject>(gc, kInitialCapacity))
{
}

NetMonitorRegistry::~NetMonitorRegistry()
{
    // Each list's destructor has to run before its memory is given back, since it works on that
    // memory.
    m_streams->~WeakRefList();
    m_gc->freeRootMemory(m_streams);
    m_monitors->~WeakRefList();
    m_gc->freeRootMemory(m_monitors);
}

NetMonitorRegistry& NetMonitorRegistry::of(CorePlayer& player)
{
    if (NetMonitorRegistry* made = existing(player))
        return *made;
    auto slot = std::make_unique<NetMonitorRegistry>(player, player.gc());
    // Taken before the move, which leaves 'slot' null; the registry itself stays at the same
    // address, so the reference remains good.
    NetMonitorRegistry& registry = *slot;
    player.setNetMonitors(std::move(slot));
    return registry;
}

NetMonitorRegistry* NetMonitorRegistry::existing(CorePlayer& player)
{
    // The cast gives null for an empty slot and also for one that holds some other kind of
    // NetMonitorSlot.
    return dynamic_cast<NetMonitorRegistry*>(player.netMonitors());
}

void NetMonitorRegistry::add(NetMonitorObject* monitor)
{
    // Entries of collected monitors make room before the list grows.
    if (m_monitors->length() == m_monitors->capacity())
        m_monitors->removeCollected();
    m_monitors->add(monitor);
}

void NetMonitorRegistry::remove(NetMonitorObject* monitor)
{
    int32_t index = m_monitors->indexOf(monitor);
    if (index >= 0)
        m_monitors->removeAt(uint32_t(index));
}

std::vector<NetMonitorObject*> NetMonitorRegistry::liveMonitors() const
{
    std::vector<NetMonitorObject*> live;
    for (uint32_t i = 0, n = m_monitors->length(); i < n; ++i) {
        // The entry of a collected monitor reads as null and is passed over, so the result may be
        // shorter than the list.
        if (NetMonitorObject* monitor = m_monitors->get(i))
            live.push_back(monitor);
    }
    return live;
}

void NetMonitorRegistry::addStream(qorex::OxmObject* stream)
{
    // The same sweep as for monitors: if 30 of 128 entries were collected, 98 remain and the new
    // stream fits without growth.
    if (m_streams->length() == m_streams->capacity())
        m_streams->removeCollected();
    m_streams->add(stream);
}

std::vector<qorex::OxmObject*> NetMonitorRegistry::liveStreams() const
{
    std::vector<qorex::OxmObject*> live;
    for (uint32_t i = 0, n = m_streams->length(); i < n; ++i) {
        if (qorex::OxmObject* stream = m_streams->get(i))
            live.push_back(stream);
    }
    return live;
}

int announceStream(CorePlayer& player, qorex::OxmObject* stream, SecurityContext* creator)
{
    NetMonitorRegistry* registry = NetMonitorRegistry::existing(player);
    if (!registry || !creator)
        return 0;
    // A listener may make or drop monitors: the copy, held strongly for the
    // collector, is what gets told. The list is made before the monitors
    // are read: its allocation may collect (and collections only take
    // monitors away, so they fit).
    KKgc::GCList<NetMonitorObject> held(player.gc(), uint32_t(registry->liveMonitors().size()));
    for (NetMonitorObject* monitor : registry->liveMonitors())
        held.add(monitor);
    int told = 0;
    for (uint32_t i = 0; i < held.length(); ++i) {
        NetMonitorObject* monitor = held.get(i);
        SecurityContext* context = monitor->securityContext();
        if (!context || !context->allowsAccess(creator, true))
            continue;
        dispatchNetMonitorEvent(monitor, monitor->playerCore()->constantString(eventtype::kNetStreamCreate), false, false,
                                stream);
        // Counts the monitors the event was sent to, whatever their listeners did with it. With
        // three held and one lacking a context, the result is at most 2.
        ++told;
    }
    return told;
}

} // namespace coreplayer
