#pragma once
// Values of a VM core's interrupt word. Other threads write the word
// (CoreInterrupts::requestInterrupt, or the stopper's compare-and-swap); the core's
// own thread reads and clears it when it polls.

#include <atomic>
#include <cstdint>

namespace qorex {

enum class InterruptReason : int32_t {
    None = 0,
    ScriptTimeout = 1,   // the embedding's script time limit
    Termination = 2,     // the worker is being terminated
    Safepoint = 3,       // another thread asks this one to park
};

// The word holds nothing but a reason; the inline polls load it on every
// backward branch and call, so it must stay a plain lock-free word.
using InterruptWord = std::atomic<InterruptReason>;
static_assert(InterruptWord::is_always_lock_free);

// The safepoint handshake of the calling thread: with its registers spilled
// for the conservative scan, parks it while the stopper holds it. False when
// the thread takes no part in safepoints (it has no VM-thread record).
using SafepointHandshake = bool (*)(void* context);

} // namespace qorex
