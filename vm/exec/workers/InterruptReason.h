#pragma once
// Values of a VM core's interrupt word. Other threads change the word only
// by compare-and-swap; the core's own thread reads and clears it when it polls.

#include <cstdint>

namespace qorex {

enum InterruptReason : int32_t {
    kInterruptNone = 0,
    kInterruptScriptTimeout = 1,   // the embedding's script time limit
    kInterruptTermination = 2,     // the worker is being terminated
    kInterruptSafepoint = 3,       // another thread asks this one to park
};

} // namespace qorex
