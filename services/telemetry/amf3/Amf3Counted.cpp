/*
 * Carries out reference counting for single objects and for groups that may refer to each other in
 * cycles. Calls on an object are passed to its group once it has one, and the group then decides
 * when all members die.
 */
#include "services/telemetry/amf3/Amf3Counted.h"

namespace services::telemetry {

void Amf3Counted::retain()
{
    ++m_refCount;
    if (Amf3CycleGroup* group = cycleGroup())
        group->retain();
}

void Amf3Counted::release()
{
    if (Amf3CycleGroup* group = cycleGroup()) {
        group->release();
        return;
    }
    if (--m_refCount == 0)
        delete this;
}

void Amf3Counted::tableRetain()
{
    if (Amf3CycleGroup* group = cycleGroup()) {
        group->tableRetain();
        return;
    }
    ++m_refCount;
    // The low bit marks a count rather than a pointer: a tagged count of 2 becomes 3 << 1 | 1 = 7.
    m_group = uintptr_t(taggedCount() + 1) << 1 | 1;
}

Amf3CycleGroup::Amf3CycleGroup(Amf3Counted* first) : m_count(-1)
{
    add(first);
}

uint32_t Amf3CycleGroup::memberCount() const
{
    uint32_t n = 0;
    for (const Member* m = m_members; m; m = m->next)
        ++n;
    return n;
}

void Amf3CycleGroup::add(Amf3Counted* object)
{
    // A first member with 2 table references takes the count from -1 to -3, and finish() turns
    // that into 2.
    m_count -= object->taggedCount();
    object->m_group = reinterpret_cast<uintptr_t>(this);
    m_members = new Member{object, m_members};
}

void Amf3CycleGroup::release()
{
    if (m_count > 0 && --m_count == 0)
        destroy();
}

void Amf3CycleGroup::destroyIfUnreferenced()
{
    if (m_count == 0)
        destroy();
}

void Amf3CycleGroup::destroy()
{
    m_count = -1;
    // All members let go before any is deleted; otherwise one could release another that was
    // already freed.
    for (Member* m = m_members; m; m = m->next)
        m->object->dropHeld();
    for (Member* m = m_members; m;) {
        Member* next = m->next;
        delete m->object;
        delete m;
        m = next;
    }
    delete this;
}

} // namespace services::telemetry
