// The core's inline checks' slow paths and the profiler.

#include "vm/core/oxmcore/OxmCore.h"

#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/oxmcore/CoreHooks.h"

namespace qorex {

// Handles a pending interrupt before raising stack overflow, delivers interrupts with the current
// toplevel if hooks are installed, and clears the sampling state whenever the profiler is set or
// removed.
void OxmCore::stackOverflowSlow()
{
    if (isInterruptPending())
        m_interrupts->handleInterrupt(nullptr, 1);
    stackOverflow(nullptr);
}

void OxmCore::deliverPendingInterrupt()
{
    m_interrupts->handleInterrupt(m_hooks ? m_hooks->currentToplevel() : nullptr, 1);
}

void OxmCore::attachProfiler(void* profiler)
{
    m_profiler = profiler;
    m_profilerAttached = profiler != nullptr;
    m_samplingActive = 0;
}

} // namespace qorex
