#include "player/host/realm/ScriptMovie.h"

#include "player/host/toplevel/PlayerToplevel.h"

namespace coreplayer {

ScriptMovie::~ScriptMovie()
{
    if (PlayerToplevel* t = toplevel())
        t->detachMovie(this);
}

void ScriptMovie::noteListenerTarget(KKgc::GCWeakRef* target)
{
    if (target && m_noted.insert(target).second)
        m_listenerTargets.push(uintptr_t(target));
}

} // namespace coreplayer
