// Interrupts, safepoints and the native stack limit.

#include "vm/core/coreservices/CoreInterrupts.h"

#include "base/vmpi/VMPIThreads.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/oxmcore/NativeStackHeadroom.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

namespace {

// Method flag of every method of the builtin pool.
constexpr uint32_t kBuiltinMethodFlag = 0x800;

} // namespace

void CoreInterrupts::requestInterrupt(InterruptReason reason)
{
    if (m_core.m_interruptReason.load(std::memory_order_acquire) == InterruptReason::Safepoint)
        m_core.m_deferredInterruptReason.store(reason, std::memory_order_release);
    else
        m_core.m_interruptReason.store(reason, std::memory_order_release);
}

void CoreInterrupts::clearInterrupt() { m_core.m_interruptReason.store(InterruptReason::None, std::memory_order_release); }

InterruptReason CoreInterrupts::interruptReason() const { return m_core.m_interruptReason.load(std::memory_order_acquire); }

InterruptReason CoreInterrupts::deferredInterruptReason() const
{
    return m_core.m_deferredInterruptReason.load(std::memory_order_acquire);
}

InterruptWord& CoreInterrupts::interruptWord() { return m_core.m_interruptReason; }

int32_t CoreInterrupts::handleInterrupt(Toplevel* toplevel, int32_t interruptible)
{
    InterruptWord& word = m_core.m_interruptReason;
    InterruptWord& deferred = m_core.m_deferredInterruptReason;
    // Take the reason. A safepoint request stays pending until the thread
    // has parked, so that a request made meanwhile is deferred behind it.
    // A reason deferred by code that could not be interrupted is served
    // by the next check that can.
    InterruptReason reason = word.load(std::memory_order_acquire);
    if (reason != InterruptReason::Safepoint)
        reason = word.exchange(InterruptReason::None, std::memory_order_acq_rel);
    if (reason == InterruptReason::None)
        reason = deferred.load(std::memory_order_acquire);
    if (reason == InterruptReason::None)
        return 0;

    // A safepoint parks the thread (the handshake spills its registers
    // for the scan), then an interrupt requested while it was pending follows.
    if (reason == InterruptReason::Safepoint) {
        bool parked = m_safepointHandshake && m_safepointHandshake(m_safepointContext);
        InterruptReason expected = InterruptReason::Safepoint;
        word.compare_exchange_strong(expected, InterruptReason::None, std::memory_order_acq_rel);
        if (parked) {
            reason = deferred.load(std::memory_order_acquire);
            if (reason == InterruptReason::None)
                return 0;
            if (interruptible != 1)
                return 1;
            return deliverInterrupt(toplevel, reason);
        }
    }

    // Not interruptible here: deliver later.
    if (interruptible != 1) {
        deferred.store(reason, std::memory_order_release);
        return 0;
    }
    return deliverInterrupt(toplevel, reason);
}

// The embedding raises the error of the reason.
int32_t CoreInterrupts::deliverInterrupt(Toplevel* toplevel, InterruptReason reason)
{
    m_core.m_deferredInterruptReason.store(InterruptReason::None, std::memory_order_release);
    return m_core.interrupt(toplevel, reason);
}

int32_t CoreInterrupts::handleInterruptFromEnv(MethodEnv* env)
{
    const CoreHooks& h = m_core.hooks();
    bool builtin = h.methodFlags(h.methodOf(env)) & kBuiltinMethodFlag;
    return handleInterrupt(h.toplevelOf(env), builtin ? 0 : 1);
}

void CoreInterrupts::setStackLimit(uintptr_t address)
{
    m_realStackLimit = address;
    if (!m_core.isInterruptPending())
        m_core.m_stackLimit = address;
}

void CoreInterrupts::setStackLimitForCallingThread()
{
    setStackLimit(VMPI_threadStackLimit() + kNativeStackHeadroom);
}

void CoreInterrupts::handleStackOverflow(Toplevel* toplevel)
{
    if (!toplevel)
        return;
    if (m_core.isInterruptPending())
        handleInterrupt(toplevel, 1);
    m_core.stackOverflow(toplevel);
}

void CoreInterrupts::handleStackOverflowFromEnv(MethodEnv* env)
{
    handleStackOverflow(m_core.hooks().toplevelOf(env));
}

} // namespace qorex
