/*
 * Gives a worker state its text in two ways: a table lookup with a separate name for each state,
 * and a switch that folds the states into the coarser names shown to scripts.
 */
#include "vm/exec/workers/IsolateState.h"

namespace qorex {

namespace {

// Indexed by the numeric value of the state, so the order must follow the enumerators: value 7
// picks "failed".
constexpr const char* kStateNames[] = {
    "none", "new", "canstart", "starting", "running", "finishing", "terminated", "failed", "aborted", "exception",
};

constexpr int32_t kStateCount = int32_t(sizeof(kStateNames) / sizeof(kStateNames[0]));

} // namespace

const char* isolateStateName(IsolateState state)
{
    int32_t index = int32_t(state);
    // A value outside 0 to 9, possible through a cast, reads as "none" instead of running past the
    // table.
    return index >= 0 && index < kStateCount ? kStateNames[index] : "none";
}

const char* scriptVisibleStateName(IsolateState state)
{
    switch (state) {
    case IsolateState::New:
    case IsolateState::CanStart:
    case IsolateState::Starting:
        return "new";
    case IsolateState::Running:
    case IsolateState::Finishing:
        return "running";
    case IsolateState::Terminated:
    case IsolateState::Failed:
    case IsolateState::Aborted:
    case IsolateState::Exception:
        return "terminated";
    case IsolateState::None:
        break;
    }
    return "none";
}

} // namespace qorex
