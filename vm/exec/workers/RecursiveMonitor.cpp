/*
 * Creates and destroys the mutex and its condition variable; the mutex is destroyed only if its
 * creation succeeded.
 */
#include "vm/exec/workers/RecursiveMonitor.h"

namespace qorex {

RecursiveMonitor::RecursiveMonitor()
{
    m_initialized = VMPI_recursiveMutexInit(&m_mutex);
    VMPI_condVarInit(&m_condition);
}

RecursiveMonitor::~RecursiveMonitor()
{
    VMPI_condVarDestroy(&m_condition);
    if (m_initialized)
        VMPI_recursiveMutexDestroy(&m_mutex);
}

} // namespace qorex
