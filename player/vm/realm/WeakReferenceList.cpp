#include "player/vm/realm/WeakReferenceList.h"

#include <algorithm>

namespace coreplayer {

void WeakReferenceList::note(KKgc::GCWeakRef* ref)
{
    if (!ref || !m_noted.insert(ref).second)
        return;
    if (m_refs.count() >= m_compactAt) {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < m_refs.count(); ++i) {
            auto* held = reinterpret_cast<KKgc::GCWeakRef*>(m_refs[i]);
            if (held->peek())
                m_refs[kept++] = uintptr_t(held);
            else
                m_noted.erase(held);
        }
        m_refs.truncate(kept);
        m_compactAt = std::max<uint32_t>(64, kept * 2);
    }
    m_refs.push(uintptr_t(ref));
}

} // namespace coreplayer
