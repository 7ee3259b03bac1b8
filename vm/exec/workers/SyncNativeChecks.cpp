#include "vm/exec/workers/SyncNativeChecks.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/workers/InterruptibleWait.h"
#include "vm/exec/workers/MutexData.h"

#include <cmath>

namespace qorex {

void unlockMutex(OxmCore* core, MutexData& mutex)
{
    if (!mutex.unlock())
        core->errors().throwErrorV(BuiltinClassId::IllegalOperationError, kUnlockWithoutLock);
}

void notifyCondition(OxmCore* core, ConditionData& condition)
{
    if (!condition.notify())
        core->errors().throwErrorV(BuiltinClassId::IllegalOperationError, kNotifyWithoutMutex);
}

void notifyAllCondition(OxmCore* core, ConditionData& condition)
{
    if (!condition.notifyAll())
        core->errors().throwErrorV(BuiltinClassId::IllegalOperationError, kNotifyAllWithoutMutex);
}

int64_t conditionTimeoutMillis(OxmCore* core, double timeout)
{
    if (timeout == -1)
        return -1;
    if (std::isnan(timeout) || timeout < 0)
        core->errors().throwErrorV(BuiltinClassId::ArgumentError, kInvalidConditionTimeout, core->strings().internDoubleString(timeout));
    double millis = std::ceil(timeout);
    return millis >= double(kMaxWaitMillis) ? kMaxWaitMillis : int64_t(millis);
}

ConditionData::WaitResult waitOnCondition(OxmCore* core, ConditionData& condition, double timeout,
                                          IsolateWaitState* isolate)
{
    int64_t millis = conditionTimeoutMillis(core, timeout);
    ConditionData::WaitResult result = condition.wait(millis, isolate);
    if (result == ConditionData::WaitResult::NotOwner)
        core->errors().throwErrorV(BuiltinClassId::IllegalOperationError, kWaitWithoutMutex);
    return result;
}

} // namespace qorex
