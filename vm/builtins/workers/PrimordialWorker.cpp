/*
 * Builds an aggregate around the calling thread and its core, then takes it apart in finish.
 */
#include "vm/builtins/workers/PrimordialWorker.h"

#include "vm/builtins/workers/ScriptMessageCodec.h"

namespace qorex {

PrimordialWorker::PrimordialWorker(OxmCore* core, WorkerLauncher* launcher, IsolateStateObserver* observer)
    : m_core(core)
    , m_aggregate(Aggregate::create())
{
    m_aggregate->setObjectCodec(&ScriptMessageCodec::instance());
    m_aggregate->setWorkerLauncher(launcher);
    m_aggregate->setStateObserver(observer);
    m_isolate = m_aggregate->newIsolate(0);
    m_aggregate->setIsolateState(*m_isolate, IsolateState::Starting);
    m_attached.emplace(*m_isolate, core);
    m_blocking = std::make_unique<WorkerBlockingScope>(core, m_aggregate.get());
}

void PrimordialWorker::finish(bool coreAlive)
{
    // finish empties m_attached, so a second call, such as the destructor's after an explicit one,
    // does nothing.
    if (!m_attached)
        return;
    m_aggregate->shutdownAll();
    m_attached.reset();
    m_aggregate->endIsolate(*m_isolate);
    m_aggregate->waitAllTerminated();
    // Cleared only after the wait, so state changes of ending workers can still reach the
    // observer.
    m_aggregate->setStateObserver(nullptr);
    if (coreAlive)
        m_blocking.reset();
    else
        (void)m_blocking.release();   // its release would reach the core
}

} // namespace qorex
