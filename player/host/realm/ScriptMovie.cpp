/*
 * Keeps a movie's listener targets as weak references, each noted once, and detaches the movie
 * from its toplevel when it is destroyed.
 */
#include "player/host/realm/ScriptMovie.h"

#include "player/host/toplevel/PlayerToplevel.h"

#include <algorithm>

namespace coreplayer {

ScriptMovie::~ScriptMovie()
{
    if (PlayerToplevel* t = toplevel())
        t->detachMovie(this);
}

void ScriptMovie::noteListenerTarget(KKgc::GCWeakRef* target)
{
    if (!target || !m_noted.insert(target).second)
        return;
    // Dead references are swept only at this threshold: 100 kept put the next sweep at 200, while
    // 10 put it at 64.
    if (m_listenerTargets.count() >= m_compactAt) {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < m_listenerTargets.count(); ++i) {
            auto* ref = reinterpret_cast<KKgc::GCWeakRef*>(m_listenerTargets[i]);
            if (ref->peek())
                m_listenerTargets[kept++] = uintptr_t(ref);
            else
                m_noted.erase(ref);
        }
        m_listenerTargets.truncate(kept);
        m_compactAt = std::max<uint32_t>(64, kept * 2);
    }
    m_listenerTargets.push(uintptr_t(target));
}

} // namespace coreplayer
