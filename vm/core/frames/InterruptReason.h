#pragma once
// Values of a VM core's interrupt word. Other threads write the word
// (CoreInterrupts::requestInterrupt, or the stopper's compare-and-swap); the core's
// own thread reads and clears it when it polls.

#include <cstdint>

namespace qorex {

enum InterruptReason : int32_t {
    kInterruptNone = 0,
    kInterruptScriptTimeout = 1,   // the embedding's script time limit
    kInterruptTermination = 2,     // the worker is being terminated
    kInterruptSafepoint = 3,       // another thread asks this one to park
};

// The safepoint handshake of the calling thread: with its registers spilled
// for the conservative scan, parks it while the stopper holds it. False when
// the thread takes no part in safepoints (it has no VM-thread record).
using SafepointHandshake = bool (*)(void* context);

} // namespace qorex
