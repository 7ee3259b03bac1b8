/*
 * Ties a core to its aggregate's safepoints for a scope, by registering the calling thread and
 * installing the handshake that parks it.
 */
#include "vm/exec/workers/WorkerBlockingScope.h"

#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/exec/workers/Aggregate.h"
#include "vm/exec/workers/Safepoint.h"

namespace qorex {

namespace {

bool parkAtSafepoint(void*)
{
    return Safepoint::parkAtSafepoint();
}

} // namespace

WorkerBlockingScope::WorkerBlockingScope(OxmCore* core, Aggregate* aggregate)
    : m_core(core)
    , m_aggregate(aggregate)
{
    if (!aggregate)
        return;
    m_registration.emplace(aggregate->waiterList(), &CoreInterrupts::of(core).interruptWord(), reinterpret_cast<uintptr_t>(core));
    CoreInterrupts::of(core).setSafepointHandshake(&parkAtSafepoint, nullptr);
}

void WorkerBlockingScope::release()
{
    if (!m_registration)
        return;
    // Undone in reverse: the handshake goes while the record is still registered, and the
    // aggregate reference goes last because the registration uses its waiter list.
    CoreInterrupts::of(m_core).setSafepointHandshake(nullptr, nullptr);
    m_registration.reset();
    m_aggregate.reset();
}

} // namespace qorex
