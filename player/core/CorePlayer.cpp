#include "player/core/CorePlayer.h"

#include "gc/collector/GC.h"
#include "gc/enter/HeapEnterFrame.h"
#include "player/core/CTGlobals.h"
#include "player/core/PlayerList.h"

namespace coreplayer {

CorePlayer::CorePlayer(CTGlobals& globals, KKgc::GC* gc, CorePlayer* parent, bool ownsGC)
    : m_globals(globals)
    , m_gc(gc)
    , m_parent(parent)
    , m_ownsGC(ownsGC)
{
    m_globals.initialize();
    m_registered = m_globals.addPlayer(this);
    m_globals.updatePlatformActivity();
}

CorePlayer::~CorePlayer()
{
    if (m_registered)
        m_globals.removePlayer(this);
    m_globals.updatePlatformActivity();
    if (m_ownsGC && m_gc) {
        // The collector's pages go back to the heap inside a frame. A heap
        // that refuses entry has aborted: its pages are no longer ours.
        KKgc::HeapEnterFrame frame;
        if (!frame.isRefused())
            delete m_gc;
        m_gc = nullptr;
    }
    m_globals.shutdown();
}

bool CorePlayer::isRegistered(const CorePlayer* player)
{
    PlayerList::lock();
    PlayerList* list = PlayerList::instance();
    bool found = list && list->contains(player);
    PlayerList::unlock();
    return found;
}

} // namespace coreplayer
