/*
 * Wraps the native mutex and condition operations for scripts, turning a refused operation into a
 * script error. The shared data checks ownership itself and reports a refusal by its result, so
 * nothing is tested beforehand here. Timeouts are validated and converted to whole milliseconds
 * before a wait starts.
 */
#include "vm/exec/workers/SyncNativeChecks.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/exec/workers/InterruptibleWait.h"
#include "vm/exec/workers/MutexData.h"

#include <cmath>

namespace qorex {

void unlockMutex(OxmCore* core, MutexData& mutex)
{
    if (!mutex.unlock())
        CoreErrors::of(core).throwErrorV(BuiltinClassId::IllegalOperationError, kUnlockWithoutLock);
}

void notifyCondition(OxmCore* core, ConditionData& condition)
{
    if (!condition.notify())
        CoreErrors::of(core).throwErrorV(BuiltinClassId::IllegalOperationError, kNotifyWithoutMutex);
}

void notifyAllCondition(OxmCore* core, ConditionData& condition)
{
    if (!condition.notifyAll())
        CoreErrors::of(core).throwErrorV(BuiltinClassId::IllegalOperationError, kNotifyAllWithoutMutex);
}

int64_t conditionTimeoutMillis(OxmCore* core, double timeout)
{
    // Must come before the range test, which would reject -1 along with the other negatives.
    if (timeout == -1)
        return -1;
    // NaN needs its own test because comparing it with 0 is false.
    if (std::isnan(timeout) || timeout < 0)
        CoreErrors::of(core).throwErrorV(BuiltinClassId::ArgumentError, kInvalidConditionTimeout, CoreStrings::of(core).internDoubleString(timeout));
    double millis = std::ceil(timeout);
    // Compared as a double before the cast, so infinity or a huge value is clamped instead of
    // overflowing the integer. A timeout of 0.2 becomes 1, while 0 stays 0.
    return millis >= double(kMaxWaitMillis) ? kMaxWaitMillis : int64_t(millis);
}

ConditionData::WaitResult waitOnCondition(OxmCore* core, ConditionData& condition, double timeout,
                                          IsolateWaitState* isolate)
{
    // Converted first, so a bad timeout raises its ArgumentError even when the thread does not own
    // the mutex.
    int64_t millis = conditionTimeoutMillis(core, timeout);
    ConditionData::WaitResult result = condition.wait(millis, isolate);
    if (result == ConditionData::WaitResult::NotOwner)
        CoreErrors::of(core).throwErrorV(BuiltinClassId::IllegalOperationError, kWaitWithoutMutex);
    return result;
}

} // namespace qorex
