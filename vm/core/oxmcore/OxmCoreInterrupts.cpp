// Interrupts, safepoints and the native stack limit.

#include "vm/core/oxmcore/OxmCore.h"

#include "base/vmpi/VMPIThreads.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/oxmcore/NativeStackHeadroom.h"

namespace qorex {

namespace {

// Method flag of every method of the builtin pool.
constexpr uint32_t kBuiltinMethodFlag = 0x800;

} // namespace

void OxmCore::requestInterrupt(int32_t reason)
{
    if (m_interruptReason.load(std::memory_order_acquire) == kInterruptSafepoint)
        m_deferredInterruptReason.store(reason, std::memory_order_release);
    else
        m_interruptReason.store(reason, std::memory_order_release);
}

int32_t OxmCore::handleInterrupt(Toplevel* toplevel, int32_t interruptible)
{
    // Take the reason. A safepoint request stays pending until the thread
    // has parked, so that a request made meanwhile is deferred behind it.
    // A reason deferred by code that could not be interrupted is served
    // by the next check that can.
    int32_t reason = m_interruptReason.load(std::memory_order_acquire);
    if (reason != kInterruptSafepoint)
        reason = m_interruptReason.exchange(kInterruptNone, std::memory_order_acq_rel);
    if (reason == kInterruptNone)
        reason = m_deferredInterruptReason.load(std::memory_order_acquire);
    if (reason == kInterruptNone)
        return 0;

    // A safepoint parks the thread (the handshake spills its registers
    // for the scan), then an interrupt requested while it was pending follows.
    if (reason == kInterruptSafepoint) {
        bool parked = m_safepointHandshake && m_safepointHandshake(m_safepointContext);
        int32_t expected = kInterruptSafepoint;
        m_interruptReason.compare_exchange_strong(expected, kInterruptNone, std::memory_order_acq_rel);
        if (parked) {
            reason = m_deferredInterruptReason.load(std::memory_order_acquire);
            if (reason == kInterruptNone)
                return 0;
            if (interruptible != 1)
                return 1;
            return deliverInterrupt(toplevel, reason);
        }
    }

    // Not interruptible here: deliver later.
    if (interruptible != 1) {
        m_deferredInterruptReason.store(reason, std::memory_order_release);
        return 0;
    }
    return deliverInterrupt(toplevel, reason);
}

// The embedding raises the error of the reason.
int32_t OxmCore::deliverInterrupt(Toplevel* toplevel, int32_t reason)
{
    m_deferredInterruptReason.store(kInterruptNone, std::memory_order_release);
    return interrupt(toplevel, reason);
}

int32_t OxmCore::handleInterruptFromEnv(MethodEnv* env)
{
    const CoreHooks& h = hooks();
    bool builtin = h.methodFlags(h.methodOf(env)) & kBuiltinMethodFlag;
    return handleInterrupt(h.toplevelOf(env), builtin ? 0 : 1);
}

void OxmCore::setStackLimit(uintptr_t address)
{
    m_realStackLimit = address;
    if (!isInterruptPending())
        m_stackLimit = address;
}

void OxmCore::setStackLimitForCallingThread()
{
    setStackLimit(VMPI_threadStackLimit() + kNativeStackHeadroom);
}

void OxmCore::handleStackOverflow(Toplevel* toplevel)
{
    if (!toplevel)
        return;
    if (isInterruptPending())
        handleInterrupt(toplevel, 1);
    stackOverflow(toplevel);
}

void OxmCore::handleStackOverflowFromEnv(MethodEnv* env)
{
    handleStackOverflow(hooks().toplevelOf(env));
}

void OxmCore::stackOverflowSlow()
{
    if (isInterruptPending())
        handleInterrupt(nullptr, 1);
    stackOverflow(nullptr);
}

void OxmCore::deliverPendingInterrupt()
{
    handleInterrupt(m_hooks ? m_hooks->currentToplevel() : nullptr, 1);
}

void OxmCore::attachProfiler(void* profiler)
{
    m_profiler = profiler;
    m_profilerAttached = profiler != nullptr;
    m_samplingActive = 0;
}

} // namespace qorex
