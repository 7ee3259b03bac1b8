#pragma once
// The core's interrupts, safepoints and native stack limit. The interrupt
// words are the only words of a core other threads write. They and the
// effective stack limit sit in the core itself, whose inline checks
// (OxmCore::pollInterrupts, isInterruptPending, stackOverflowCheck) read
// them on every backward branch and call; this service writes them and
// serves what the checks find.

#include "vm/core/frames/InterruptReason.h"

#include <atomic>
#include <cstdint>

namespace qorex {

class MethodEnv;
class OxmCore;
class Toplevel;

class CoreInterrupts {
public:
    explicit CoreInterrupts(OxmCore& core) : m_core(core) { }
    // The service of 'core' for code that needs nothing else of the core and so
    // does not include OxmCore.h: one call, where core->interrupts() is inline.
    static CoreInterrupts& of(const OxmCore* core);
    CoreInterrupts(const CoreInterrupts&) = delete;
    CoreInterrupts& operator=(const CoreInterrupts&) = delete;

    // ---- Interrupts. ----
    // Stored as the deferred reason while a safepoint request is pending.
    void requestInterrupt(InterruptReason reason);
    void clearInterrupt();
    InterruptReason interruptReason() const;
    InterruptReason deferredInterruptReason() const;
    // Serves the pending interrupt: a safepoint parks the thread first; code
    // that is not interruptible (builtin methods) defers the reason to the
    // next interruptible check. Answers the core's interrupt operation.
    int32_t handleInterrupt(Toplevel* toplevel, int32_t interruptible);
    int32_t handleInterruptFromEnv(MethodEnv* env);
    // The word itself, for the stopper's compare-and-swap.
    InterruptWord& interruptWord();
    // The handshake a safepoint request runs (set by the VM-thread machinery).
    void setSafepointHandshake(SafepointHandshake handshake, void* context)
    {
        m_safepointHandshake = handshake;
        m_safepointContext = context;
    }

    // ---- Native stack limit: code checks the stack pointer against the
    // effective limit (OxmCore::stackLimit). ----
    uintptr_t realStackLimit() const { return m_realStackLimit; }
    // A pending interrupt leaves the effective limit as it is.
    void setStackLimit(uintptr_t address);
    // The calling thread's stack low end plus kNativeStackHeadroom.
    void setStackLimitForCallingThread();
    // Serves a pending interrupt, then the core's stack-overflow operation;
    // nothing for a null Toplevel.
    void handleStackOverflow(Toplevel* toplevel);
    void handleStackOverflowFromEnv(MethodEnv* env);

private:
    int32_t deliverInterrupt(Toplevel* toplevel, InterruptReason reason);

    OxmCore& m_core;
    uintptr_t m_realStackLimit = 0;
    SafepointHandshake m_safepointHandshake = nullptr;
    void* m_safepointContext = nullptr;
};

} // namespace qorex
