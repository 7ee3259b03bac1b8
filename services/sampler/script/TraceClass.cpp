#include "services/sampler/script/TraceClass.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/debugger/Debugger.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

TraceClass::TraceClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
TraceClass::TraceClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }
TraceClass::~TraceClass() = default;

Atom TraceClass::setLevel(int32_t level, int32_t target)
{
    if (Debugger* debugger = core()->debugger()) {
        if (target < kListenerTarget)
            debugger->setOutputLevel(TraceLevel(level));
        else
            debugger->setListener(debugger->listener(), TraceLevel(level));
    }
    return kUndefinedAtom;
}

int32_t TraceClass::getLevel(int32_t target)
{
    Debugger* debugger = core()->debugger();
    if (!debugger)
        return 0;
    return int32_t(target < kListenerTarget ? debugger->outputLevel() : debugger->listenerLevel());
}

Atom TraceClass::setListener(Atom function)
{
    Debugger* debugger = core()->debugger();
    if (!debugger)
        return kUndefinedAtom;
    if (isNullOrUndefinedAtom(function)) {
        debugger->setListener(kNullObjectAtom, debugger->listenerLevel());
        return kUndefinedAtom;
    }
    if (!isObjectAtom(function) || !dynamic_cast<FunctionObject*>(atomPointer<OxmObject>(function)))
        toplevel()->throwArgumentError(kInvalidArgument, core()->strings().internConstantString("Function"));
    debugger->setListener(function, debugger->listenerLevel());
    return kUndefinedAtom;
}

OxmObject* TraceClass::getListener()
{
    Debugger* debugger = core()->debugger();
    if (!debugger || !isObjectAtom(debugger->listener()))
        return nullptr;
    return atomPointer<OxmObject>(debugger->listener());
}

} // namespace qorex
