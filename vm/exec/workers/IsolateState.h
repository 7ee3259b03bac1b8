#pragma once
// The life of a worker. The values are the ones scripts and the player see
// through the names below; several internal states map to one visible name.

#include <cstdint>

namespace qorex {

enum class IsolateState : int32_t {
    None = 0,
    New = 1,
    CanStart = 2,     // its thread was started
    Starting = 3,     // its thread runs, the core is not made yet
    Running = 4,
    Finishing = 5,    // termination requested
    Terminated = 6,
    Failed = 7,       // its thread could not be started
    Aborted = 8,
    Exception = 9,    // start-up or the main script raised
};

// "none", "new", "canstart", ... as the core names them.
const char* isolateStateName(IsolateState state);
// The name scripts see: "new" for 1 to 3, "running" for 4 and 5, "terminated" for 6 to 9.
const char* scriptVisibleStateName(IsolateState state);

// States that have ended the worker (its active count was taken back).
constexpr bool isEndState(IsolateState state)
{
    return state == IsolateState::Terminated || state == IsolateState::Failed || state == IsolateState::Exception;
}

} // namespace qorex
