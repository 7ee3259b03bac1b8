#pragma once
// The steps of the Mutex and Condition natives that turn results of the
// shared data into script errors. Interrupted waits are returned, not raised:
// the caller leaves through the worker-terminated exception.

#include "vm/exec/workers/ConditionData.h"

#include <cstdint>

namespace qorex {

class IsolateWaitState;
class MutexData;
class OxmCore;

// IllegalOperationError 1514 when the calling thread does not own 'mutex'.
void unlockMutex(OxmCore* core, MutexData& mutex);

// notify / notifyAll: IllegalOperationError 1516 / 1517 unless the calling
// thread owns the condition's mutex.
void notifyCondition(OxmCore* core, ConditionData& condition);
void notifyAllCondition(OxmCore* core, ConditionData& condition);

// A script timeout as whole milliseconds: -1 stays -1 (no limit), others are
// rounded up and clamped to kMaxWaitMillis. ArgumentError 1515 for NaN and
// for negative values other than -1.
int64_t conditionTimeoutMillis(OxmCore* core, double timeout);

// ArgumentError 1515 as above; IllegalOperationError 1518 unless the calling
// thread owns the mutex. Never NotOwner.
ConditionData::WaitResult waitOnCondition(OxmCore* core, ConditionData& condition, double timeout,
                                          IsolateWaitState* isolate);

} // namespace qorex
